#pragma once
// What the POSIX file layer's parts share: a descriptor that closes itself,
// the error number of an errno value, a write that finishes, and an output
// over a descriptor.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"

namespace folharo::posix {

// `opening`: the call named a path, so a missing name is a missing folder on the way.
inline std::int16_t ErrorNumber(int err, bool opening) {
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
    default: return error::kPathFileAccess;  // EISDIR, ENAMETOOLONG, ELOOP, ESPIPE, ...
  }
}

// A file descriptor, closed when released.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor, which is released even when close reports an error.
  int Reset() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// Writes all of `bytes` at the descriptor's position, adding to `written` what it
// wrote, also when a failure stops it part way.
inline std::int16_t WriteAll(int fd, std::span<const std::byte> bytes, std::uint64_t& written) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorNumber(errno, false);
    }
    written += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// An output written to a descriptor, front to back: a file opened where it
// is, a FIFO or a device.
class DescriptorOutput final : public OutputFile {
 public:
  explicit DescriptorOutput(UniqueFd fd) : fd_(std::move(fd)) {}
  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (!fd_.valid()) return error::kBadFileNumber;
    std::uint64_t written = 0;
    return WriteAll(fd_.get(), bytes, written);
  }
  std::int16_t Close() override {
    if (!fd_.valid()) return error::kBadFileNumber;
    return fd_.Reset() == 0 ? 0 : ErrorNumber(errno, false);
  }

 private:
  UniqueFd fd_;
};

// The folder part of a path: "." for a bare name, "/" for a file at the root.
inline std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace folharo::posix
