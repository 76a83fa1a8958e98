#include "biff8/workbook_writer.hpp"

#include "folharo/errors.hpp"

namespace folharo::biff8 {

std::int16_t WorkbookWriter::Open(FileSystem& files, const std::string& path) {
  OpenedWorkbook opened = Workbook::Open(files, path);
  workbook_ = std::move(opened.workbook);
  return opened.error;
}

std::int16_t WorkbookWriter::Close(std::span<const std::int16_t> page_breaks) {
  if (!workbook_) return error::kBadFileNumber;
  const std::int16_t closed = workbook_->Close(page_breaks);
  if (closed == 0) workbook_.reset();
  return closed;
}

std::int16_t WorkbookWriter::Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                     std::int16_t value) {
  return workbook_ ? workbook_->Integer(row, column, attributes, value) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                    double value) {
  return workbook_ ? workbook_->Number(row, column, attributes, value) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                  std::string_view utf8) {
  return workbook_ ? workbook_->Text(row, column, attributes, utf8) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetMargin(std::int16_t margin, double inches) {
  return workbook_ ? workbook_->SetMargin(margin, inches) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths) {
  return workbook_ ? workbook_->SetColumnWidth(first, last, width_256ths) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags) {
  return workbook_ ? workbook_->SetFont(name, height_twips, flags) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetHeader(std::string_view utf8) {
  return workbook_ ? workbook_->SetHeader(utf8) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetFooter(std::string_view utf8) {
  return workbook_ ? workbook_->SetFooter(utf8) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetFilePassword(std::string_view utf8) {
  return workbook_ ? workbook_->SetFilePassword(utf8) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::PrintGridLines(bool on) {
  if (!workbook_) return error::kBadFileNumber;
  workbook_->PrintGridLines(on);
  return 0;
}

std::int16_t WorkbookWriter::ProtectSpreadsheet(bool on) {
  if (!workbook_) return error::kBadFileNumber;
  workbook_->ProtectSpreadsheet(on);
  return 0;
}

std::int16_t WorkbookWriter::WriteDefaultFormats() { return 0; }

std::int16_t WorkbookWriter::SetDefaultRowHeight(std::int16_t height_twips) {
  return workbook_ ? workbook_->SetDefaultRowHeight(height_twips) : error::kBadFileNumber;
}

std::int16_t WorkbookWriter::SetRowHeight(std::uint16_t row, std::int16_t height_twips) {
  return workbook_ ? workbook_->SetRowHeight(row, height_twips) : error::kBadFileNumber;
}

}  // namespace folharo::biff8
