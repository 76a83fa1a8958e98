#pragma once
// What the program needs from the console and the file system of its
// platform: UTF-8 arguments, binary standard streams, terminal detection and
// opening a file by a UTF-8 name.

#include <cstdio>
#include <memory>
#include <string>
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

// Opens a file by its UTF-8 name for binary reading; null when it cannot.
UniqueFile OpenForReading(const std::string& utf8_path);

}  // namespace folharo::convert
