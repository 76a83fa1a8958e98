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

// True when `stream` is open on the very file `path` leads to.
bool IsOpenOn(std::FILE* stream, const std::filesystem::path& path);

// The error the last failed system call left (errno, or GetLastError() on
// Windows), for a message in the system's words; none after ClearSystemError
// until a call fails.
std::error_code LastSystemError();
void ClearSystemError();

}  // namespace folharo::convert
