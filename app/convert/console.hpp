#pragma once
// What the program needs from the console and the file system of its
// platform: UTF-8 arguments, binary standard streams, terminal detection,
// opening and creating files by UTF-8 names, and the system's own word for
// a failure.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace folharo::convert {

// The command-line arguments as UTF-8, argv[0] included.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Puts a standard stream into binary mode (no line-ending translation).
void UseBinaryMode(std::FILE* stream);

bool IsTerminal(std::FILE* stream);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

struct OpenedFile {
  UniqueFile file;  // null on failure
  std::error_code error;
};

// Opens a file by its UTF-8 name for binary reading.
OpenedFile OpenForReading(const std::string& utf8_path);

// Opens an existing FIFO or device by its UTF-8 name for writing, creating
// and truncating nothing.
OpenedFile OpenStreamForWriting(const std::string& utf8_path);

// What starts the name of a file that folders list only on request: "." on
// POSIX. Windows has no such names (Wine takes a leading dot for its hidden
// attribute, and the writer does not replace a hidden file): nothing there.
std::string_view HiddenNamePrefix();

// Creates a new, empty file; fails when the name exists (even as a dangling
// link). `owner_only` makes it readable and writable by its owner alone.
std::error_code CreateNewFile(const std::string& utf8_path, bool owner_only);

// The permissions a new file gets here: all read and write bits less the
// process's umask (on Windows, which keeps only a read-only bit: all).
std::filesystem::perms NewFilePermissions();

// Gives `file` the owner and group of `replaced` where the process may: as
// root, or as the owner of both (then the group only when the process is in
// it). Otherwise, and on Windows, whose files have no such pair, `file` keeps
// the process's own.
void KeepOwnerAndGroup(const std::filesystem::path& file, const std::filesystem::path& replaced);

// True when `stream` is open on the very file `path` leads to.
bool IsOpenOn(std::FILE* stream, const std::filesystem::path& path);

// The error the last failed system call left (errno, or GetLastError() on
// Windows), for a message in the system's words; none after ClearSystemError
// until a call fails.
std::error_code LastSystemError();
void ClearSystemError();

}  // namespace folharo::convert
