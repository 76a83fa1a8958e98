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
#include "spreadsheet_input.hpp"
#include "xlsx_package.hpp"
#include "zip_archive.hpp"

namespace folharo::convert::xlsx {

class XlsxWorkbook final : public SpreadsheetInput {
 public:
  // Reads the package's structure; an InputError when it is no workbook.
  explicit XlsxWorkbook(ZipArchive archive);

  std::string_view kind() const override { return "an .xlsx workbook"; }
  bool continues_sheets() const override { return true; }
  std::optional<std::string> UnknownSheet(const std::vector<std::string>& names) const override;
  void WriteInto(Workbook& book, const ConversionSettings& settings, Diagnostics& diagnostics) const override;

 private:
  ZipArchive archive_;
  Package package_;
};

}  // namespace folharo::convert::xlsx
