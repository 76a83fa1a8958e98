#pragma once
// The file layer under the writer. Each platform supplies one; tests supply
// their own to inject faults. Paths are UTF-8. Every function returns 0 or an
// error number of errors.hpp; none should throw. (A Write or Close of a
// caller's layer that throws anyway fails like one that returns an error: 7 for
// std::bad_alloc, 57 for anything else, and it sticks to the file.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "folharo/errors.hpp"

namespace folharo {

// An open byte stream, written once, front to back: each Write appends, nothing is
// read back or moved, so a pipe or a device works as an output as well as a file.
// Destroying it releases the OS handle without reporting anything.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends at the current end.
  virtual std::int16_t Write(std::span<const std::byte> bytes) = 0;
  // Releases the handle; reports a failure the OS gives at close.
  virtual std::int16_t Close() = 0;
};

struct OpenResult {
  std::unique_ptr<OutputFile> file;  // null when error != 0
  std::int16_t error = 0;
};

// A temporary file for data a writer assembles at close: beside the output
// when it is a path (the same disk), else in the system's temporary folder.
// It leaves no name behind: it is deleted when released (where the platform allows,
// it never has a name at all, so not even a crash leaves it).
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  virtual std::int16_t Append(std::span<const std::byte> bytes) = 0;
  // Reads exactly bytes.size() bytes that were appended, from `offset`.
  virtual std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) = 0;
};

struct ScratchResult {
  std::unique_ptr<ScratchFile> file;  // null when error != 0
  std::int16_t error = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True only for an ordinary file: not a folder, and on Windows not a hidden or system file.
  virtual bool IsOrdinaryFile(const std::string& path) = 0;
  virtual std::int16_t Delete(const std::string& path) = 0;
  // Creates the file, or empties an existing one, with no sharing restriction.
  virtual OpenResult Open(const std::string& path) = 0;
  // An output that takes the place of `path` only when it is complete. The
  // platform's layer writes a new file beside the old one (unnamed where the
  // system allows, so that not even a killed process leaves it) and puts it in
  // place at a successful Close; released without one, it goes and the old
  // file stays as it was. A symbolic link at `path` stays: the file it leads
  // to is the one replaced (or created, for a dangling link). A FIFO or a
  // device is written directly, and never replaced or removed.
  // A layer that does not override this writes `path` in place (Open) and
  // removes it again when the output is released without a successful Close.
  virtual OpenResult OpenReplacing(const std::string& path);
  // A scratch file in the folder that holds `near_path` (the platform's layer puts
  // one for a device or a FIFO at `near_path` in the temporary folder instead).
  // A file layer written before scratch files existed refuses them with 75.
  virtual ScratchResult OpenScratch(const std::string& /*near_path*/) { return {nullptr, error::kPathFileAccess}; }
};

// A new file being written in a folder, which takes the place of a file there
// only once it is complete. Until then it has no name where the system allows
// (Linux's O_TMPFILE), or a hidden one marked for deletion (Windows) or removed
// when it is released (other POSIX file systems): released without a Commit,
// it goes, also when the process is killed (but for that last case).
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  virtual std::int16_t Write(std::span<const std::byte> bytes) = 0;
  // Puts the file in place of `path`, which must lie on the disk of the
  // folder it was opened in. A symbolic link at `path` stays: the file it
  // leads to is replaced, or created when the link dangles. The new file gets
  // the permissions of the file it replaces (and its owner and group, where
  // the process may give them), or those a new file gets. A folder or a
  // device at `path` is refused (75); a file that may not be written, 70.
  // Once it fails, the new file is gone: a second Commit gives 52.
  virtual std::int16_t Commit(const std::string& path) = 0;
};

struct PendingResult {
  std::unique_ptr<PendingFile> file;  // null when error != 0
  std::int16_t error = 0;
};

// A pending file in the folder of `near_path` (the folder of the file a
// symbolic link there leads to); its permissions allow only its owner until
// Commit.
PendingResult OpenPendingFile(const std::string& near_path);

// The file layer of the platform the library was built for.
std::shared_ptr<FileSystem> PlatformFileSystem();

// The system's folder for temporary files, ending in its separator: TMPDIR
// (else /tmp) on POSIX, GetTempPathW on Windows. Scratch files go there when
// the output is not a path: OpenScratch(TemporaryFolder()) opens one in it.
std::string TemporaryFolder();

}  // namespace folharo
