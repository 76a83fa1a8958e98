// The file layer on Linux and other POSIX systems. A path with an embedded NUL
// is refused (error 52) before it reaches stat, unlink or open, which would cut
// it at the NUL and act on another file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "c_string.hpp"
#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"

namespace folharo {
namespace {

std::int16_t ErrorNumber(int err, bool opening) {
  switch (err) {
    case ENOMEM: return error::kOutOfMemory;
    case ENOENT: return opening ? error::kPathNotFound : error::kFileNotFound;
    case ENOTDIR: return error::kPathNotFound;
    case EIO: return error::kDeviceIo;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return error::kPermissionDenied;
    default: return error::kPathFileAccess;  // EISDIR, ENAMETOOLONG, ELOOP, ...
  }
}

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (fd_ < 0) return error::kBadFileNumber;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrorNumber(errno, false);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return 0;
  }

  std::int16_t Close() override {
    if (fd_ < 0) return error::kBadFileNumber;
    const int result = ::close(fd_);  // the descriptor is released even when close reports an error
    fd_ = -1;
    return result == 0 ? 0 : ErrorNumber(errno, false);
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool IsOrdinaryFile(const std::string& path) override {
    if (!FitsCString(path)) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  std::int16_t Delete(const std::string& path) override {
    if (!FitsCString(path)) return error::kBadFileNumber;
    return ::unlink(path.c_str()) == 0 ? 0 : ErrorNumber(errno, false);
  }

  OpenResult Open(const std::string& path) override {
    if (!FitsCString(path)) return {nullptr, error::kBadFileNumber};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return {nullptr, ErrorNumber(errno, true)};
    try {
      return {std::make_unique<PosixOutputFile>(fd), 0};
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
};

}  // namespace

std::shared_ptr<FileSystem> PlatformFileSystem() {
  static const auto files = std::make_shared<PosixFileSystem>();
  return files;
}

}  // namespace folharo
