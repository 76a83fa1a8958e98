#pragma once
// An Excel 97-2003 workbook (BIFF8 in a compound file) with one worksheet,
// written from the calls of clsExcelFile after its shared validation.
//
// The output file is opened at once and written only at close, front to back
// in one pass. During the calls the cells go to one scratch file (CellTable),
// the strings of text cells to another (SharedStrings); everything else is
// small and held in memory, the last call winning. CloseFile then writes the
// compound file's header, the Workbook stream and the container's tables:
//
//   globals    BOF, [FILEPASS], the workbook settings, FONT, FORMAT, XF, STYLE,
//              BOUNDSHEET (the sheet's offset), COUNTRY, SST + CONTINUE, EXTSST, EOF
//   worksheet  BOF, INDEX, the sheet settings and page setup, DEFCOLWIDTH,
//              COLINFO, DIMENSIONS, the cell table (per 32 rows: ROW records,
//              cells, DBCELL), WINDOW2, EOF
//   padding    zeros up to 4096 bytes, for a small stream (readers stop at the sheet's EOF)
//
// Every size is known before the first byte goes out, so BOUNDSHEET, INDEX and
// the header need no going back. Strings whose cells were all replaced are
// dropped and the others numbered anew, so that every string in the SST has a
// cell.
//
// Peak memory stays about the same whatever the number of cells. A failure is
// kept: every later call, and CloseFile, reports it; an exception out of the
// file layer (or out of memory) in a cell operation, SetRowHeight or Close
// leaves the workbook failed too, with 7 or 57, which the call returns.
// Releasing a workbook without Close leaves no scratch file behind.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "biff8/cell_table.hpp"
#include "biff8/column_table.hpp"
#include "biff8/record_bytes.hpp"
#include "biff8/referenced_strings.hpp"
#include "biff8/rc4_encryption.hpp"
#include "biff8/shared_strings.hpp"
#include "biff8/sheet_settings.hpp"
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
  static constexpr std::size_t kMaxPageBreaks = biff8::SheetSettings::kMaxPageBreaks;

  // Takes the opened `output` and opens the scratch files in the folder of
  // `scratch_near`; when they fail, the output is released.
  static OpenedWorkbook Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near);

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
  std::int16_t Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::int16_t value) noexcept;
  std::int16_t Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes, double value) noexcept;
  std::int16_t Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::string_view utf8) noexcept;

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
  std::int16_t SetRowHeight(std::uint16_t row, std::int16_t height_twips) noexcept;

  // Assembles and closes the file. `page_breaks` are 0-based rows, in any
  // order, repeats allowed; more than 1026 distinct ones give 6.
  std::int16_t Close(std::span<const std::int16_t> page_breaks) noexcept;

 private:
  struct FontEntry {
    std::uint16_t height_twips;
    std::uint8_t flags;
    StoredString name;
  };

  // Runs `operation` on a healthy workbook; an exception leaving it fails the
  // workbook for good: 7 (no memory) or 57 (anything else), which it returns.
  template <typename Operation>
  std::int16_t Kept(Operation&& operation) noexcept;
  // Sets `xf` to the XF of a cell, adding it to the table when new; false when full.
  bool CellXf(CellAttributes attributes, std::uint16_t& xf);
  template <typename Cell>
  [[gnu::always_inline]] std::int16_t AddCell(CellAttributes attributes, Cell cell);
  std::int16_t SetShortText(std::optional<StoredString>& slot, std::string_view utf8);
  std::int16_t Assemble(std::span<const std::uint16_t> page_breaks);
  // FONT, FORMAT and XF: the fonts set, the formats, an XF per attribute byte.
  void AddStyleRecords(RecordBytes& r) const;
  std::vector<std::uint8_t> SheetSettings(std::span<const std::uint16_t> page_breaks) const;
  std::vector<std::uint8_t> ColumnRecords() const;

  std::unique_ptr<OutputFile> output_;
  CellTable cells_;
  SharedStrings strings_;
  std::unique_ptr<CellStyles> styles_;
  UnicodeText text_;
  std::int16_t failure_ = 0;

  std::vector<FontEntry> fonts_;
  std::optional<StoredString> header_, footer_;
  std::array<std::optional<double>, 4> margins_;  // left, right, top, bottom
  bool print_grid_ = false;
  std::optional<bool> protect_;
  std::optional<std::uint16_t> default_row_height_;
  ColumnTable columns_;
  std::optional<Rc4Encryption> cipher_;  // with a password: its key, never the password
  // At close, when replaced cells left strings without a cell: those that keep one.
  std::optional<ReferencedStrings> referenced_;
  bool closed_ = false;
};

}  // namespace folharo::biff8
