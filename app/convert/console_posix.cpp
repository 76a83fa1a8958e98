#include <unistd.h>

#include "console.hpp"

namespace folharo::convert {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseBinaryMode(std::FILE*) {}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

UniqueFile OpenForReading(const std::string& utf8_path) { return UniqueFile(std::fopen(utf8_path.c_str(), "rb")); }

}  // namespace folharo::convert
