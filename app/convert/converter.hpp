#pragma once
// folharo-convert as a function of its arguments and standard streams, so
// that tests run it in-process.

#include <cstdio>
#include <string>
#include <vector>

#include "options.hpp"

namespace folharo::convert {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // bad input or a failed write
inline constexpr int kExitUsage = 2;

struct Streams {
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool err_is_terminal = false;  // shows the progress line
  bool out_is_terminal = false;  // refuses to write a binary file there
};

// Converts as `options` say; the exit status.
int Convert(const Options& options, const Streams& streams);

// The whole program: `arguments` without the program name.
int RunCommandLine(const std::vector<std::string>& arguments, const Streams& streams);

}  // namespace folharo::convert
