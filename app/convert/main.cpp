// folharo-convert: CSV and TSV to .xls from the command line.

#include "console.hpp"
#include "converter.hpp"

int main(int argc, char** argv) {
  using namespace folharo::convert;
  std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  Streams streams;
  streams.err_is_terminal = IsTerminal(stderr);
  streams.out_is_terminal = IsTerminal(stdout);
  UseBinaryMode(stdout);
  return RunCommandLine(arguments, streams);
}
