#pragma once
// A spreadsheet read from a zip archive, by its content: an .xlsx or .xlsm
// workbook (Office Open XML) or an .ods one (OpenDocument), each converted
// into a folharo::Workbook sheet by sheet.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "folharo/Workbook.hpp"

namespace folharo::convert::xlsx {

struct ConversionSettings {
  std::vector<std::string> sheets;  // the names chosen; empty: every sheet
  bool truncate = false;
  bool continue_sheets = false;  // --sheets
  std::optional<std::string> title, footer;
  bool protect = false;
};

class SpreadsheetInput {
 public:
  virtual ~SpreadsheetInput() = default;
  // "an .xlsx workbook", as messages name the input.
  virtual std::string_view kind() const = 0;
  // Whether --sheets takes a sheet's rows past 65,536 on to further sheets.
  virtual bool continues_sheets() const = 0;
  // The names chosen that no sheet has, with the sheets there are, for a
  // usage message; empty when every name is found.
  virtual std::optional<std::string> UnknownSheet(const std::vector<std::string>& names) const = 0;
  // Writes the sheets into `book`, which is open; warnings go to
  // `diagnostics`. An InputError or OutputFailure stops it.
  virtual void WriteInto(Workbook& book, const ConversionSettings& settings, Diagnostics& diagnostics) const = 0;
};

// Reads the zip directory of `file` (which stays the caller's) and the
// structure of the spreadsheet in it; an InputError when it holds none.
std::unique_ptr<SpreadsheetInput> OpenSpreadsheet(std::FILE* file);

}  // namespace folharo::convert::xlsx
