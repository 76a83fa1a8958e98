#pragma once
// Messages on standard error, as compilers and Unix tools print them:
// "folharo-convert: FILE:LINE:COLUMN: message". Warnings of one kind are
// shown a few times (a NUL byte once) and then counted.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "progress_line.hpp"
#include "text_position.hpp"

namespace folharo::convert {

inline constexpr std::string_view kProgramName = "folharo-convert";

enum class WarningKind { kNotInCodePage, kTruncated, kNulByte };

class Diagnostics {
 public:
  Diagnostics(std::FILE* stream, std::string input_name) : stream_(stream), input_name_(std::move(input_name)) {}

  void set_progress(ProgressLine* progress) { progress_ = progress; }

  // "folharo-convert: INPUT:LINE:COLUMN: message"
  void Error(TextPosition position, std::string_view message);
  // "folharo-convert: FILE: message"
  void FileError(std::string_view file, std::string_view message);
  // "folharo-convert: message"
  void Error(std::string_view message);
  // "folharo-convert: INPUT: message": what the input was found to be.
  void Note(std::string_view message);
  // "folharo-convert: INPUT: warning: message"
  void Warning(std::string_view message);
  // "folharo-convert: INPUT:LINE:COLUMN: warning: message"
  void Warning(WarningKind kind, TextPosition position, std::string_view message);
  // One line per kind of warning that was shown only in part.
  void SummarizeWarnings();

 private:
  void Print(std::string_view line);

  std::FILE* stream_;
  std::string input_name_;
  ProgressLine* progress_ = nullptr;
  std::array<std::uint64_t, 3> warnings_{};
};

}  // namespace folharo::convert
