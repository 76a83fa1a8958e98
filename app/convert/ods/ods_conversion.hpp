#pragma once
// An OpenDocument spreadsheet (.ods) converted into a folharo::Workbook: its
// tables in order with their names, streamed from content.xml (after the
// styles of styles.xml and its own automatic ones): values with their types,
// repeated rows and cells, spanned (merged) cells, column widths and hidden
// columns, row heights and hidden rows, cell styles and data styles, and the
// frozen panes of settings.xml. Formulas are written as their cached values.

#include <optional>
#include <string>
#include <vector>

#include "spreadsheet_input.hpp"
#include "zip_archive.hpp"

namespace folharo::convert::ods {

class OdsWorkbook final : public xlsx::SpreadsheetInput {
 public:
  explicit OdsWorkbook(xlsx::ZipArchive archive);

  std::string_view kind() const override { return "an .ods spreadsheet"; }
  bool continues_sheets() const override { return false; }
  std::optional<std::string> UnknownSheet(const std::vector<std::string>& names) const override;
  void WriteInto(Workbook& book, const xlsx::ConversionSettings& settings, Diagnostics& diagnostics) const override;

 private:
  xlsx::ZipArchive archive_;
  const xlsx::ZipMember* content_ = nullptr;
};

}  // namespace folharo::convert::ods
