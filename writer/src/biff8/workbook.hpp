#pragma once
// An Excel 97-2003 workbook (BIFF8 in a compound file) with one worksheet,
// written from the calls of clsExcelFile after its shared validation.
//
// The output file is opened at once. Text cells' strings go to the shared
// strings as the calls come; everything else but the cells is small and held
// in memory, the last call winning. The Workbook stream is the globals (fonts,
// formats, XFs, the shared strings, padded with unreferenced strings so that
// their CONTINUE records and the cell table start on 512-byte boundaries of
// the stream), the worksheet (page setup, column widths, the cell table in row
// blocks, WINDOW2, EOF).
//
// Where the file layer reads back and truncates, the cell table and the shared
// strings' CONTINUE records go straight to the output during the calls
// (WriteDirectly), as runs of sectors at the file's end (SectorWriter): their
// final bytes, in the order they are complete. CloseFile writes what remains
// of the cell table, WINDOW2 and EOF, then the stream's start (globals and the
// SST record) and what lies between the CONTINUE records written and the cell
// table (the last CONTINUE records, EXTSST, the sheet's records up to
// DIMENSIONS), the allocation tables chaining the runs in stream order, and
// the container header at offset 0. With a file password, or once cells, row
// heights or the default height would change a block already complete, the
// cells and the strings go to scratch files instead, and CloseFile writes the
// whole file in one sequential pass: the header, the stream in order, the
// allocation tables. Both give the same stream for the same calls.
//
// Peak memory stays about the same whatever the number of cells. A failure is
// kept: every later call, and CloseFile, reports it. Releasing a workbook
// without Close leaves no scratch file behind.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "biff8/cell_table.hpp"
#include "biff8/rc4_encryption.hpp"
#include "biff8/shared_strings.hpp"
#include "biff8/string_forms.hpp"
#include "biff8/unicode_text.hpp"
#include "common/cell_styles.hpp"
#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

class Workbook;

struct OpenedWorkbook {
  std::unique_ptr<Workbook> workbook;  // null when error != 0
  std::int16_t error = 0;
};

class Workbook {
 public:
  static constexpr std::size_t kMaxCellText = 32767;  // UTF-16 code units
  static constexpr std::size_t kMaxShortText = 255;   // font names, header, footer
  static constexpr std::size_t kMaxFonts = 510;
  static constexpr std::size_t kMaxPageBreaks = 1026;

  // Opens `path` (which the caller has cleared) and the scratch files beside it.
  static OpenedWorkbook Open(FileSystem& files, const std::string& path);

  // Only Open makes one: the key can be made by nothing else.
  class OpenKey {
    friend class Workbook;
    OpenKey() = default;
  };
  Workbook(OpenKey, std::unique_ptr<OutputFile> output, std::unique_ptr<ScratchFile> cells,
           std::unique_ptr<ScratchFile> strings);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // Cells at 0-based row 0..65535 and column 0..255.
  std::int16_t Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::int16_t value);
  std::int16_t Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes, double value);
  std::int16_t Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::string_view utf8);

  // The common cells, at a checked row and column: the same attribute set as
  // the cell before (`attribute_key` is CellStyles::KeyOf of its bytes), a
  // healthy workbook and a cell table written directly whose cell before was
  // in the same row, to the left; for a text also SharedStrings::TryAdd's
  // conditions. Does what Integer, Number or Text does and returns true, or
  // does nothing and returns false; never throws.
  bool TryInteger(std::uint16_t row, std::uint16_t column, std::uint32_t attribute_key, std::int16_t value) {
    return attribute_key == last_key_ && failure_ == 0 && cells_.TryAdd(Rk{{row, column, last_xf_}, value});
  }
  bool TryNumber(std::uint16_t row, std::uint16_t column, std::uint32_t attribute_key, double value) {
    return attribute_key == last_key_ && failure_ == 0 && cells_.TryAdd(biff8::Number{{row, column, last_xf_}, value});
  }
  bool TryText(std::uint16_t row, std::uint16_t column, std::uint32_t attribute_key, std::string_view utf8) {
    // The cell's place is checked first: a string added for a cell that then
    // went the slow way would be added twice.
    std::uint32_t index;
    if (attribute_key != last_key_ || failure_ != 0 || !cells_.Takes(row, column) || !strings_.TryAdd(utf8, index)) {
      return false;
    }
    cells_.AddTaken(LabelSst{{row, column, last_xf_}, index});
    return true;
  }

  // 38..41 left, right, top, bottom; any other number sets nothing.
  std::int16_t SetMargin(std::int16_t margin, double inches);
  // 0-based columns; a first column past the last sets nothing.
  std::int16_t SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths);
  std::int16_t SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags);
  std::int16_t SetHeader(std::string_view utf8);
  std::int16_t SetFooter(std::string_view utf8);
  std::int16_t SetFilePassword(std::string_view utf8);
  void PrintGridLines(bool on);
  void ProtectSpreadsheet(bool on);
  std::int16_t SetDefaultRowHeight(std::int16_t height_twips);
  std::int16_t SetRowHeight(std::uint16_t row, std::int16_t height_twips);

  // Assembles and closes the file. `page_breaks` are 0-based rows, in any
  // order, repeats allowed; more than 1026 distinct ones give 6.
  std::int16_t Close(std::span<const std::int16_t> page_breaks);

 private:
  struct FontEntry {
    std::uint16_t height_twips;
    std::uint8_t flags;
    StoredString name;
  };

  // The XF of a cell, adding it to the table when new; nullopt when full.
  std::optional<std::uint16_t> CellXf(CellAttributes attributes);
  template <typename Cell>
  std::int16_t AddCell(const Cell& cell);
  std::int16_t SetShortText(std::optional<StoredString>& slot, std::string_view utf8);
  std::int16_t Assemble(std::span<const std::uint16_t> page_breaks);
  std::vector<std::uint8_t> GlobalsHead(std::size_t& boundsheet_at) const;
  std::vector<std::uint8_t> SheetSettings(std::span<const std::uint16_t> page_breaks) const;
  std::vector<std::uint8_t> ColumnRecords() const;
  // Leaves the direct way when the workbook goes it; 0 or the failure, kept.
  std::int16_t LeaveDirect();
  // After a call on the cell table (`e` its result), which may have left the
  // direct way: the strings follow it, and the file gives up its sectors.
  std::int16_t FollowCells(std::int16_t e);

  std::unique_ptr<OutputFile> output_;
  SectorWriter sectors_;
  CellTable cells_;
  SharedStrings strings_;
  std::unique_ptr<CellStyles> styles_;
  UnicodeText text_;
  std::int16_t failure_ = 0;
  // The attribute set of the last cell (CellStyles::KeyOf; none yet: a key no set has) and its XF.
  std::uint32_t last_key_ = ~std::uint32_t{0};
  std::uint16_t last_xf_ = 0;

  std::vector<FontEntry> fonts_;
  std::optional<StoredString> header_, footer_;
  std::array<std::optional<double>, 4> margins_;  // left, right, top, bottom
  bool print_grid_ = false;
  std::optional<bool> protect_;
  std::optional<std::uint16_t> default_row_height_;
  std::array<std::optional<std::uint16_t>, 256> column_widths_;
  std::optional<Rc4Encryption> cipher_;  // with a password: its key, never the password
  bool closed_ = false;
  bool left_direct_ = false;  // the file had sectors written during the calls, then gave them up
};

}  // namespace folharo::biff8
