// The file layer on Linux and other POSIX systems. A path with an embedded NUL
// is refused (error 52) before it reaches stat, unlink or open, which would cut
// it at the NUL and act on another file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "common/c_string.hpp"
#include "platform/posix_io.hpp"
#include "platform/posix_replacing_file.hpp"
#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"

namespace folharo {
namespace {

using posix::ErrorNumber;
using posix::FolderOf;
using posix::UniqueFd;
using posix::WriteAll;

// The largest offset + length that off_t holds; past it the file would be too large.
bool FitsOffset(std::uint64_t offset, std::size_t length) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= kMax && length <= kMax - offset;
}

// Reads all of `bytes` from `offset` on; a file that ends first lost bytes written to it.
std::int16_t ReadAllAt(int fd, std::uint64_t offset, std::span<std::byte> bytes) {
  if (!FitsOffset(offset, bytes.size())) return error::kInternal;
  while (!bytes.empty()) {
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorNumber(errno, false);
    }
    if (n == 0) return error::kDeviceIo;
    offset += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

class PosixScratchFile final : public ScratchFile {
 public:
  explicit PosixScratchFile(UniqueFd fd) : fd_(std::move(fd)) {}

  std::int16_t Append(std::span<const std::byte> bytes) override {
    if (!FitsOffset(size_, bytes.size())) return error::kDiskFull;
    return WriteAll(fd_.get(), bytes, size_);
  }

  std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) override {
    if (offset > size_ || bytes.size() > size_ - offset) return error::kInternal;  // never appended
    return ReadAllAt(fd_.get(), offset, bytes);
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_ = 0;  // bytes appended
};

// An unnamed file in `folder`: O_TMPFILE where the kernel and file system have
// it, else a unique name removed at once, so only the descriptor holds the file.
std::pair<UniqueFd, int> OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.valid()) return {std::move(fd), 0};
  // Older kernels take O_TMPFILE for O_DIRECTORY (EISDIR); some file systems lack it.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {UniqueFd(-1), errno};
#endif
  std::string pattern = folder + "/.folharo-XXXXXX";
  UniqueFd named(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!named.valid()) return {UniqueFd(-1), errno};
  if (::unlink(pattern.c_str()) != 0) return {UniqueFd(-1), errno};  // closing the descriptor would leave the name
  return {std::move(named), 0};
}

class PosixFileSystem final : public FileSystem {
 public:
  // A symbolic link counts as the file it names, dangling or not, unless it
  // names a folder: clsExcelFile's BIFF2, which deletes an ordinary file
  // before it writes one in place, then deletes the link itself and never
  // writes through it.
  bool IsOrdinaryFile(const std::string& path) override {
    if (!FitsCString(path)) return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode)) return true;
    if (!S_ISLNK(info.st_mode)) return false;
    // A link to an ordinary file, or to nothing, is one; a link to a device or
    // a FIFO (/dev/stdout to a pipe) is the device's, and is never removed.
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
  }

  std::int16_t Delete(const std::string& path) override {
    if (!FitsCString(path)) return error::kBadFileNumber;
    return ::unlink(path.c_str()) == 0 ? 0 : ErrorNumber(errno, false);
  }

  OpenResult Open(const std::string& path) override {
    if (!FitsCString(path)) return {nullptr, error::kBadFileNumber};
    // Nothing is read, but read access keeps Open from waiting: a FIFO opened
    // for writing only waits for a program that reads it. A file that may only
    // be written is opened for writing. A link that appeared since the name was
    // cleared is refused, not followed.
    constexpr int kFlags = O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | kFlags, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | kFlags, 0666);
    if (fd < 0) return {nullptr, ErrorNumber(errno, true)};
    return {std::make_unique<posix::DescriptorOutput>(UniqueFd(fd)), 0};  // the descriptor's owner from here on
  }

  OpenResult OpenReplacing(const std::string& path) override { return posix::OpenReplacing(path); }

  ScratchResult OpenScratch(const std::string& near_path) override try {
    // The system calls would cut a path at an embedded NUL and name another folder.
    if (near_path.find('\0') != std::string::npos) return {nullptr, error::kBadFileNumber};
    // Beside a file, on its disk; a device or a FIFO (/dev/full, /dev/stdout)
    // has no disk of its own, and its folder takes no file from most users.
    struct stat info {};
    const bool special = ::stat(near_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    auto [fd, err] = OpenUnnamed(special ? TemporaryFolder() : FolderOf(near_path));
    if (!fd.valid()) return {nullptr, ErrorNumber(err, true)};
    return {std::make_unique<PosixScratchFile>(std::move(fd)), 0};
  } catch (const std::bad_alloc&) {
    return {nullptr, error::kOutOfMemory};
  }
};

}  // namespace

std::shared_ptr<FileSystem> PlatformFileSystem() {
  static const auto files = std::make_shared<PosixFileSystem>();
  return files;
}

PendingResult OpenPendingFile(const std::string& near_path) { return posix::OpenPending(near_path); }

std::string TemporaryFolder() {
  const char* named = std::getenv("TMPDIR");
  std::string folder = named != nullptr && *named != '\0' ? named : "/tmp";
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace folharo
