#pragma once
// The BIFF8 format as the call layer sees it: a Workbook while a file is open,
// nothing in between. With no open file every operation gives 52. An
// exception out of the workbook (from a caller's file layer, or no memory)
// becomes the file's failure, 7 or 57, which every later operation returns.

#include <memory>

#include "biff8/workbook.hpp"
#include "common/format_writer.hpp"

namespace folharo::biff8 {

class WorkbookWriter final : public FormatWriter {
 public:
  // A file at the path stays until a successful close replaces it (FileSystem::OpenReplacing).
  std::int16_t ClearPath(FileSystem&, const std::string&) override { return 0; }
  std::int16_t Open(FileSystem& files, const std::string& path) override;
  std::int16_t Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near) override;
  bool is_open() const noexcept override { return workbook_ != nullptr; }
  void Release() noexcept override { workbook_.reset(); }
  std::int16_t Close(std::span<const std::int16_t> page_breaks) noexcept override;

  std::int16_t Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                       std::int16_t value) noexcept override;
  std::int16_t Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes, double value) noexcept override;
  std::int16_t Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                    std::string_view utf8) noexcept override;

  std::int16_t SetMargin(std::int16_t margin, double inches) noexcept override;
  std::int16_t SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths) noexcept override;
  std::int16_t SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags) noexcept override;
  std::int16_t SetHeader(std::string_view utf8) noexcept override;
  std::int16_t SetFooter(std::string_view utf8) noexcept override;
  std::int16_t SetFilePassword(std::string_view utf8) noexcept override;
  std::int16_t PrintGridLines(bool on) noexcept override;
  std::int16_t ProtectSpreadsheet(bool on) noexcept override;
  // The workbook always carries the table in its globals.
  std::int16_t WriteDefaultFormats() noexcept override;
  std::int16_t SetDefaultRowHeight(std::int16_t height_twips) noexcept override;
  std::int16_t SetRowHeight(std::uint16_t row, std::int16_t height_twips) noexcept override;

 private:
  template <typename Operation>
  std::int16_t OnWorkbook(Operation&& operation) noexcept;
  template <typename Operation>
  std::int16_t OnCells(Operation&& operation) noexcept;

  std::unique_ptr<Workbook> workbook_;
  std::int16_t thrown_ = 0;
};

}  // namespace folharo::biff8
