#pragma once
// Runs folharo-convert in-process on files of a test folder and on given
// standard input, and collects its exit status and standard streams.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "converter.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert::testing {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline std::string Drain(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  return text;
}

inline RunResult RunConvert(const std::vector<std::string>& arguments, const std::string& standard_input = "",
                            bool out_is_terminal = false) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fwrite(standard_input.data(), 1, standard_input.size(), in);
  std::rewind(in);
  Streams streams{in, out, err, false, out_is_terminal};
  RunResult result;
  result.status = RunCommandLine(arguments, streams);
  result.out = Drain(out);
  result.err = Drain(err);
  std::fclose(in);
  std::fclose(out);
  std::fclose(err);
  return result;
}

// The same with the standard input and output given, which stay the caller's.
inline RunResult RunConvertOn(const std::vector<std::string>& arguments, std::FILE* in, std::FILE* out) {
  std::FILE* err = std::tmpfile();
  Streams streams{in, out, err, false, false};
  RunResult result;
  result.status = RunCommandLine(arguments, streams);
  result.err = Drain(err);
  std::fclose(err);
  return result;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, hidden ones (temporary files) included.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A CSV of a header and `rows` data rows of `columns` columns.
inline std::string Table(int rows, int columns) {
  std::string csv;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      if (c > 1) csv += ',';
      csv += r == 0 ? "h" + std::to_string(c) : std::to_string(r);
    }
    csv += '\n';
  }
  return csv;
}

}  // namespace folharo::convert::testing
