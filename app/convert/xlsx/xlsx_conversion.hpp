#pragma once
// An .xlsx or .xlsm workbook converted into a folharo::Workbook: its sheets
// (all of them, or those chosen by name) in order with their names, and the
// shared strings, styles and theme they use. The package is read before the
// output is made, so that a workbook that is no workbook writes nothing.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "folharo/Workbook.hpp"
#include "xlsx_package.hpp"
#include "zip_archive.hpp"

namespace folharo::convert::xlsx {

struct ConversionSettings {
  std::vector<std::string> sheets;  // the names chosen; empty: every sheet
  bool truncate = false;
  bool continue_sheets = false;  // --sheets
  std::optional<std::string> title, footer;
  bool protect = false;
};

class XlsxWorkbook {
 public:
  // Reads the zip directory and the package's structure from `file`, which
  // stays the caller's. An InputError when it is no workbook.
  explicit XlsxWorkbook(std::FILE* file);

  // The names chosen that no sheet has, with the sheets there are, for a
  // usage message; empty when every name is found.
  std::optional<std::string> UnknownSheet(const std::vector<std::string>& names) const;

  // Writes the sheets into `book`, which is open; warnings go to
  // `diagnostics`. An InputError or OutputFailure stops it.
  void WriteInto(Workbook& book, const ConversionSettings& settings, Diagnostics& diagnostics) const;

 private:
  ZipArchive archive_;
  Package package_;
};

}  // namespace folharo::convert::xlsx
