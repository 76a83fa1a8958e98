#include "biff8/workbook_writer.hpp"

#include <new>

#include "folharo/errors.hpp"

namespace folharo::biff8 {

template <typename Operation>
std::int16_t WorkbookWriter::OnWorkbook(Operation&& operation) noexcept {
  if (!workbook_) return error::kBadFileNumber;
  if (thrown_ != 0) return thrown_;
  try {
    return operation(*workbook_);
  } catch (const std::bad_alloc&) {
    return thrown_ = error::kOutOfMemory;
  } catch (...) {
    return thrown_ = error::kDeviceIo;
  }
}

// The workbook's cell operations trap their own exceptions.
template <typename Operation>
std::int16_t WorkbookWriter::OnCells(Operation&& operation) noexcept {
  if (!workbook_) return error::kBadFileNumber;
  if (thrown_ != 0) return thrown_;
  return operation(*workbook_);
}

std::int16_t WorkbookWriter::Open(FileSystem& files, const std::string& path) {
  workbook_.reset();
  thrown_ = 0;
  OpenResult output = files.OpenReplacing(path);
  if (output.error != 0 || !output.file) return output.error != 0 ? output.error : error::kPathFileAccess;
  return Open(std::move(output.file), files, path);
}

std::int16_t WorkbookWriter::Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near) {
  workbook_.reset();
  thrown_ = 0;
  OpenedWorkbook opened = Workbook::Open(std::move(output), files, scratch_near);
  workbook_ = std::move(opened.workbook);
  return opened.error;
}

std::int16_t WorkbookWriter::Close(std::span<const std::int16_t> page_breaks) noexcept {
  const std::int16_t closed = OnWorkbook([&](Workbook& w) { return w.Close(page_breaks); });
  if (closed == 0) workbook_.reset();
  return closed;
}

std::int16_t WorkbookWriter::Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                     std::int16_t value) noexcept {
  return OnCells([&](Workbook& w) { return w.Integer(row, column, attributes, value); });
}

std::int16_t WorkbookWriter::Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                    double value) noexcept {
  return OnCells([&](Workbook& w) { return w.Number(row, column, attributes, value); });
}

std::int16_t WorkbookWriter::Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                  std::string_view utf8) noexcept {
  return OnCells([&](Workbook& w) { return w.Text(row, column, attributes, utf8); });
}

std::int16_t WorkbookWriter::SetMargin(std::int16_t margin, double inches) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetMargin(margin, inches); });
}

std::int16_t WorkbookWriter::SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetColumnWidth(first, last, width_256ths); });
}

std::int16_t WorkbookWriter::SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetFont(name, height_twips, flags); });
}

std::int16_t WorkbookWriter::SetHeader(std::string_view utf8) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetHeader(utf8); });
}

std::int16_t WorkbookWriter::SetFooter(std::string_view utf8) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetFooter(utf8); });
}

std::int16_t WorkbookWriter::SetFilePassword(std::string_view utf8) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetFilePassword(utf8); });
}

std::int16_t WorkbookWriter::PrintGridLines(bool on) noexcept {
  return OnWorkbook([&](Workbook& w) {
    w.PrintGridLines(on);
    return std::int16_t{0};
  });
}

std::int16_t WorkbookWriter::ProtectSpreadsheet(bool on) noexcept {
  return OnWorkbook([&](Workbook& w) {
    w.ProtectSpreadsheet(on);
    return std::int16_t{0};
  });
}

std::int16_t WorkbookWriter::WriteDefaultFormats() noexcept { return 0; }

std::int16_t WorkbookWriter::SetDefaultRowHeight(std::int16_t height_twips) noexcept {
  return OnWorkbook([&](Workbook& w) { return w.SetDefaultRowHeight(height_twips); });
}

std::int16_t WorkbookWriter::SetRowHeight(std::uint16_t row, std::int16_t height_twips) noexcept {
  return OnCells([&](Workbook& w) { return w.SetRowHeight(row, height_twips); });
}

}  // namespace folharo::biff8
