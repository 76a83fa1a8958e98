/*
 * Implements the console and file calls over POSIX descriptors: what fails hands back an error
 * code taken from errno, and what opens hands back a stream that closes itself.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console.hpp"

namespace folharo::convert {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseBinaryMode(std::FILE*) {}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

OpenedFile OpenForReading(const std::string& utf8_path) {
  UniqueFile file(std::fopen(utf8_path.c_str(), "rb"));
  const std::error_code error = file ? std::error_code() : LastSystemError();
  return {std::move(file), error};
}

OpenedFile OpenStreamForWriting(const std::string& utf8_path) {
  // Without O_NOCTTY, opening a terminal device could make it the controlling terminal of the
  // process.
  const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {nullptr, LastSystemError()};
  UniqueFile file(::fdopen(fd, "wb"));
  if (!file) {
    // errno is kept before close, which may overwrite it.
    const std::error_code error = LastSystemError();
    ::close(fd);
    return {nullptr, error};
  }
  return {std::move(file), {}};
}

bool IsOpenOn(std::FILE* stream, const std::filesystem::path& path) {
  struct stat open_file {};
  struct stat named {};
  if (::fstat(::fileno(stream), &open_file) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  // Device and inode together identify a file, so a hard link or a followed symbolic link counts
  // as the same one.
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void ClearSystemError() { errno = 0; }

std::error_code LastSystemError() { return {errno, std::generic_category()}; }

}  // namespace folharo::convert
