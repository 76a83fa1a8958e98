#pragma once
// The command line of folharo-convert: what it asks for, and the parser that
// turns the arguments into it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folharo/FileFormat.hpp"
#include "input_decoder.hpp"
#include "type_inference.hpp"

namespace folharo::convert {

inline constexpr std::string_view kStandardStream = "-";

struct Options {
  std::string input;   // a path, or "-" for standard input
  std::string output;  // a path, or "-" for standard output
  FileFormat format = FileFormat::kBiff8;
  std::optional<char> delimiter;  // detected when not given
  Encoding encoding = Encoding::kUtf8;
  bool header = true;
  InferenceRules inference;
  bool infer = true;
  std::set<std::int32_t> text_columns;         // 1-based
  std::vector<std::string> text_column_names;  // header names, resolved once the header is read
  std::optional<std::string> title;
  std::optional<std::string> footer;
  bool protect = false;
  std::optional<std::string> password;
  bool split = false;
  bool sheets = false;                    // rows past one sheet go on to the next sheet
  std::optional<std::string> sheet_name;  // the first sheet's, numbered for the next ones
  bool freeze_header = false;
  bool autofilter = false;
  std::vector<std::string> sheet_names;  // --sheet: the sheets of an .xlsx input to convert; empty: all
  bool truncate = false;
  bool quiet = false;
  bool verbose = false;
};

// Whether the options ask for a workbook of named sheets, which only
// folharo::Workbook writes.
bool NamesItsSheets(const Options& options);

// Whether the output is written through folharo::Workbook rather than
// clsExcelFile: every BIFF8 file, with a file password or not. The workbook
// takes number formats of its own, so its dates show four-digit years;
// clsExcelFile's table, which BIFF2 files use, has two-digit ones.
bool WritesAWorkbook(const Options& options);

// The first option given that only CSV input takes (--delimiter, -t, --split,
// --freeze-header, ...; of the sheet options an .xlsx takes --sheets only), as
// written; nothing when there is none.
std::optional<std::string> CsvOnlyOption(const Options& options);

struct ParsedCommandLine {
  enum class Action { kConvert, kHelp, kVersion, kUsageError };
  Action action = Action::kUsageError;
  Options options;
  std::string error;  // for kUsageError: what is wrong, without the program name
};

// Parses the arguments after the program name. Options come as --name=value or
// --name value, in any order around the two file names; "--" ends the options.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();

}  // namespace folharo::convert
