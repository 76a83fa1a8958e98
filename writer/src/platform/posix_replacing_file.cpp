// A file replaced safely on POSIX. A pending file is made in the folder of
// the one it will replace (the same file system, so that it can take its place
// in one step) and is written there without a name: Linux's O_TMPFILE, only
// its owner's. Commit gives it the old file's mode (and owner and group, where
// the process may give them), or what the umask leaves of rw-rw-rw- for a new
// name, and puts it in place: linked under the target's name when there is
// none, else linked under a hidden name and renamed over the target. A process
// killed before then leaves nothing; one killed in the instant between the
// link and the rename leaves the hidden name. Where the file system has no
// O_TMPFILE (NFS, FUSE, FAT, other systems), the file has the hidden name from
// the start, removed when it is released.
//
// A symbolic link at the target stays a link: the names are followed to the
// file it leads to, which is replaced, or created when the link dangles, as
// editors do. OpenReplacing writes a name that leads to anything but an
// ordinary file (a FIFO, a device, /dev/stdout on a pipe) directly.
//
// The old file is kept only as long as the new one is not complete: the data
// is not forced to the disk (no fsync), so a power cut soon after a Commit may
// still lose both, as it would lose a file written in place.

#include "platform/posix_replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <new>
#include <optional>

#include "common/c_string.hpp"
#include "folharo/errors.hpp"
#include "platform/posix_io.hpp"
#include "platform/replacing_output.hpp"

namespace folharo::posix {
namespace {

constexpr int kMostLinksFollowed = 40;  // Linux's own limit for a path

// The last part of a path.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside `target` that no other writer is using: the process,
// a count within it and the time. Callers create it exclusively and try
// another when it exists.
std::string HiddenNameBeside(const std::string& target) {
  static std::atomic<std::uint32_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return FolderOf(target) + "/." + NameOf(target) + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(now.tv_nsec) + ".tmp";
}

// Where `path` leads: the first name along its symbolic links that is not a
// link, which may not exist (a dangling link). `info` gets its status when it does.
struct LinkEnd {
  std::string path;
  std::optional<struct stat> info;
  int err = 0;  // errno of a name that cannot be examined, ELOOP for a loop
};

LinkEnd FollowLinks(std::string path) {
  for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {path, std::nullopt, errno == ENOENT ? 0 : errno};
    if (!S_ISLNK(info.st_mode)) return {path, info, 0};
    std::string led_to(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), led_to.data(), led_to.size());
    if (n <= 0) return {path, std::nullopt, n < 0 ? errno : ENOENT};
    if (static_cast<std::size_t>(n) == led_to.size()) return {path, std::nullopt, ENAMETOOLONG};
    led_to.resize(static_cast<std::size_t>(n));
    path = led_to.front() == '/' ? led_to : FolderOf(path) + "/" + led_to;
  }
  return {path, std::nullopt, ELOOP};
}

// Links the unnamed file `fd` in under `name`; an errno, or 0.
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int err = errno;
  if (err != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return err;
  // Without /proc: the direct form, which needs CAP_DAC_READ_SEARCH.
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
#else
  return err;
#endif
}

// The process's umask, read without changing it where Linux tells it.
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(0);  // elsewhere the only way to read it is to set it
  ::umask(mask);
  return mask;
}

class PosixPendingFile final : public PendingFile {
 public:
  // `hidden_name`: empty for an unnamed file.
  PosixPendingFile(UniqueFd fd, std::string hidden_name) : fd_(std::move(fd)), hidden_name_(std::move(hidden_name)) {}

  ~PosixPendingFile() override {
    if (!hidden_name_.empty()) ::unlink(hidden_name_.c_str());
  }
  PosixPendingFile(const PosixPendingFile&) = delete;
  PosixPendingFile& operator=(const PosixPendingFile&) = delete;

  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (!fd_.valid()) return error::kBadFileNumber;
    std::uint64_t written = 0;
    return WriteAll(fd_.get(), bytes, written);
  }

  std::int16_t Commit(const std::string& path) override try {
    if (!fd_.valid()) return error::kBadFileNumber;
    if (!FitsCString(path)) return Dropped(error::kBadFileNumber);
    const LinkEnd end = FollowLinks(path);
    if (end.err != 0) return Dropped(ErrorNumber(end.err, true));
    if (end.info && !S_ISREG(end.info->st_mode)) return Dropped(error::kPathFileAccess);
    // Replacing needs only the folder's permission: a file that may not be written is refused as opening it would be.
    if (end.info && ::access(end.path.c_str(), W_OK) != 0) return Dropped(ErrorNumber(errno, true));
    if (end.info) {
      // The owner first: a change of owner clears the set-user and set-group bits.
      const uid_t process = ::geteuid();
      if (process == 0 || process == end.info->st_uid) {
        // Refused only for a group the process is not in: the file then keeps the process's group.
        [[maybe_unused]] const int refused = ::fchown(fd_.get(), end.info->st_uid, end.info->st_gid);
      }
    }
    const mode_t mode = end.info ? end.info->st_mode & 07777 : 0666 & ~CurrentUmask();
    if (::fchmod(fd_.get(), mode) != 0) return Dropped(ErrorNumber(errno, false));
    if (hidden_name_.empty()) {
      if (const int err = PutUnnamedInPlace(end.path, end.info.has_value())) return Dropped(ErrorNumber(err, true));
      return fd_.Reset() == 0 ? 0 : ErrorNumber(errno, false);
    }
    // A file system that reports a write's failure at close does so before the rename.
    if (fd_.Reset() != 0) return Dropped(ErrorNumber(errno, false));
    if (::rename(hidden_name_.c_str(), end.path.c_str()) != 0) return Dropped(ErrorNumber(errno, true));
    hidden_name_.clear();
    return 0;
  } catch (const std::bad_alloc&) {
    return Dropped(error::kOutOfMemory);
  }

 private:
  // A failed Commit: the new file goes (the descriptor's release drops an unnamed one).
  std::int16_t Dropped(std::int16_t e) {
    if (fd_.valid()) fd_.Reset();
    if (!hidden_name_.empty()) ::unlink(hidden_name_.c_str());
    hidden_name_.clear();
    return e;
  }

  int PutUnnamedInPlace(const std::string& target, bool replaces) {
    if (!replaces) {
      const int err = LinkUnnamed(fd_.get(), target);
      if (err != EEXIST) return err;  // 0 when linked; EEXIST: a file appeared there meanwhile
    }
    for (int attempt = 0;; ++attempt) {
      const std::string hidden = HiddenNameBeside(target);
      const int err = LinkUnnamed(fd_.get(), hidden);
      if (err == EEXIST && attempt < 100) continue;
      if (err != 0) return err;
      if (::rename(hidden.c_str(), target.c_str()) == 0) return 0;
      const int renaming = errno;
      ::unlink(hidden.c_str());
      return renaming;
    }
  }

  UniqueFd fd_;
  std::string hidden_name_;
};

OpenResult OpenDirectly(const std::string& path) {
  // Read access keeps the open from waiting for a reader of a FIFO; a device
  // that may only be written is opened for writing.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, ErrorNumber(errno, true)};
  UniqueFd owned(fd);
  return {std::make_unique<posix::DescriptorOutput>(std::move(owned)), 0};
}

// A new file in `folder`, unnamed where the file system allows, only its
// owner's. The hidden name it has otherwise goes to `hidden_name`.
std::pair<UniqueFd, int> OpenInFolder(const std::string& folder, const std::string& beside, std::string& hidden_name) {
#ifdef O_TMPFILE
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (fd.valid()) return {std::move(fd), 0};
  // Older kernels take O_TMPFILE for O_DIRECTORY (EISDIR); some file systems lack it.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {UniqueFd(-1), errno};
#endif
  for (int attempt = 0;; ++attempt) {
    hidden_name = HiddenNameBeside(beside);
    UniqueFd named(::open(hidden_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (named.valid()) return {std::move(named), 0};
    if (errno != EEXIST || attempt == 100) {
      hidden_name.clear();
      return {UniqueFd(-1), errno};
    }
  }
}

}  // namespace

PendingResult OpenPending(const std::string& near_path) try {
  if (!FitsCString(near_path)) return {nullptr, error::kBadFileNumber};
  if (near_path.empty()) return {nullptr, ErrorNumber(ENOENT, true)};  // as open("") fails
  const LinkEnd end = FollowLinks(near_path);
  if (end.err != 0) return {nullptr, ErrorNumber(end.err, true)};
  std::string hidden_name;
  auto [fd, err] = OpenInFolder(FolderOf(end.path), end.path, hidden_name);
  if (!fd.valid()) return {nullptr, ErrorNumber(err, true)};
  return {std::make_unique<PosixPendingFile>(std::move(fd), std::move(hidden_name)), 0};
} catch (const std::bad_alloc&) {
  return {nullptr, error::kOutOfMemory};
}

OpenResult OpenReplacing(const std::string& path) try {
  if (!FitsCString(path)) return {nullptr, error::kBadFileNumber};
  struct stat led_to {};
  if (::stat(path.c_str(), &led_to) == 0 && !S_ISREG(led_to.st_mode)) {
    if (S_ISDIR(led_to.st_mode)) return {nullptr, error::kPathFileAccess};
    return OpenDirectly(path);
  }
  // Refused at once rather than at Close: a file there that may not be written.
  const LinkEnd end = FollowLinks(path);
  if (end.info && ::access(end.path.c_str(), W_OK) != 0) return {nullptr, ErrorNumber(errno, true)};
  return OpenReplacingPath(path);
} catch (const std::bad_alloc&) {
  return {nullptr, error::kOutOfMemory};
}

}  // namespace folharo::posix
