/*
 * Meets the console and file needs of the program with POSIX calls. Failures travel as error codes
 * taken from errno, so each is read before another call can overwrite it. The functions share no
 * state of their own, only errno and the process's umask.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console.hpp"

namespace folharo::convert {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// POSIX streams do not translate line endings, so there is nothing to switch.
void UseBinaryMode(std::FILE*) {}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

OpenedFile OpenForReading(const std::string& utf8_path) {
  UniqueFile file(std::fopen(utf8_path.c_str(), "rb"));
  const std::error_code error = file ? std::error_code() : LastSystemError();
  return {std::move(file), error};
}

OpenedFile OpenStreamForWriting(const std::string& utf8_path) {
  // Without O_CREAT a missing name fails instead of becoming a regular file, and O_NOCTTY keeps a
  // terminal device from becoming the process's controlling terminal.
  const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {nullptr, LastSystemError()};
  UniqueFile file(::fdopen(fd, "wb"));
  if (!file) {
    // Saved before the close, which may set errno itself.
    const std::error_code error = LastSystemError();
    ::close(fd);
    return {nullptr, error};
  }
  return {std::move(file), {}};
}

std::string_view HiddenNamePrefix() { return "."; }

std::error_code CreateNewFile(const std::string& utf8_path, bool owner_only) {
  // O_EXCL makes the existence test and the creation one step, so two processes cannot both create
  // the name. The umask still applies to either mode.
  const int fd = ::open(utf8_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
  if (fd < 0) return LastSystemError();
  return ::close(fd) == 0 ? std::error_code() : LastSystemError();
}

std::filesystem::perms NewFilePermissions() {
  const mode_t mask = ::umask(0);  // the only way to read it is to set it
  ::umask(mask);
  // With a umask of 022, 0666 becomes 0644.
  return static_cast<std::filesystem::perms>(0666 & ~mask);
}

void KeepOwnerAndGroup(const std::filesystem::path& file, const std::filesystem::path& replaced) {
  struct stat old {};
  // lstat looks at the name itself: a symbolic link is not a regular file, so its owner is not
  // copied.
  if (::lstat(replaced.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  const uid_t process = ::geteuid();
  if (process != 0 && process != old.st_uid) return;
  // Changing the owner through a descriptor opened with O_NOFOLLOW keeps the change off the target
  // of a link at this name.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // Refused only for a group the process is not in: the file then keeps the process's group.
  [[maybe_unused]] const int refused = ::fchown(fd, old.st_uid, old.st_gid);
  ::close(fd);
}

bool IsOpenOn(std::FILE* stream, const std::filesystem::path& path) {
  struct stat open_file {};
  struct stat named {};
  if (::fstat(::fileno(stream), &open_file) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  // An inode number is unique only within its device, so both must match; hard links to one file
  // compare equal.
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void ClearSystemError() { errno = 0; }

std::error_code LastSystemError() { return {errno, std::generic_category()}; }

}  // namespace folharo::convert
