#pragma once
// The BIFF8 format as clsExcelFile sees it: a Book of one sheet, "Sheet1",
// while a file is open, nothing in between. It keeps clsExcelFile's rules:
// its result codes (6 for what the format cannot hold, 52 with no open file,
// the file layer's number for its failures), its clamped heights, and its
// attribute bytes, each distinct set of which becomes one XF of the book's
// table. An exception out of the book (from a caller's file layer, or no
// memory) becomes the file's failure, 7 or 57, which every later operation
// returns.

#include <array>
#include <cstdint>
#include <memory>

#include "biff8/book.hpp"
#include "common/cell_styles.hpp"
#include "common/format_writer.hpp"

namespace folharo::biff8 {

class WorkbookWriter final : public FormatWriter {
 public:
  // A file at the path stays until a successful close replaces it (FileSystem::OpenReplacing).
  std::int16_t ClearPath(FileSystem&, const std::string&) override { return 0; }
  std::int16_t Open(FileSystem& files, const std::string& path) override;
  std::int16_t Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near) override;
  bool is_open() const noexcept override { return book_ != nullptr; }
  const SheetLimits& limits() const noexcept override { return kBiff8Limits; }
  void Release() noexcept override { book_.reset(); }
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
  // Runs `operation` (which returns a Status) on the open book; its result as
  // clsExcelFile's code.
  template <typename Operation>
  std::int16_t OnBook(Operation&& operation) noexcept;
  std::int16_t CodeOf(Status status) const { return status == Status::kOk ? 0 : CodeOfFailure(status); }
  std::int16_t CodeOfFailure(Status status) const;
  // The XF of a cell's attribute set, added to the book's table when new.
  // Most cells have the attributes of the cell before.
  Status CellXf(CellAttributes attributes, std::uint16_t& xf) {
    if (attributes == last_attributes_) {
      xf = last_xf_;
      return Status::kOk;
    }
    return NewCellXf(attributes, xf);
  }
  Status NewCellXf(CellAttributes attributes, std::uint16_t& xf);

  std::unique_ptr<Book> book_;
  CellStyles attribute_sets_;
  std::array<std::uint16_t, CellStyles::kMaxStyles> xf_of_set_{};
  // The last set looked up; `unused` 1 marks none, as no caller's set has it.
  CellAttributes last_attributes_{0, 0, 0, 1};
  std::uint16_t last_xf_ = 0;
};

}  // namespace folharo::biff8
