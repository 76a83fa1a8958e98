#pragma once
// The Excel 97-2003 workbook: one or more sheets with their cell formats, the
// one BIFF8 writer under every API. folharo::Workbook drives it directly;
// clsExcelFile's BIFF8 format (WorkbookWriter) drives a workbook of one sheet.
//
// The sheets are written one after another. The current sheet keeps its cells
// in a CellTable (a scratch file of its own); AddSheet and Close finish it:
// its records from the settings after INDEX to its EOF go to the sheets'
// scratch file, with every stream offset counted from the sheet's BOF, and
// its CellTable goes. What a finished sheet leaves in memory is small: its
// name, the INDEX values and where its records lie. Its WINDOW2 is written at
// close, when the active sheet is known:
//
//   scratch   per sheet: settings, DEFCOLWIDTH, COLINFO, DIMENSIONS, cell table | [PANE], MERGEDCELLS..., EOF
//   file      globals (BOF ... FONT, FORMAT, XF, STYLE, BOUNDSHEET x N, COUNTRY, SST, EXTSST, EOF),
//             then per sheet BOF, INDEX, its first scratch part, WINDOW2, its second part
//
// The strings of all sheets share one SST. A text cell that a later cell of
// its sheet replaced may leave a string without a cell: when the sheet is
// finished such strings are marked dropped (they can only be strings that
// sheet added), the index of the texts forgets them, and from then on
// every sheet's string numbers are written as they will be once the dropped
// strings are gone, which is known at that point.
//
// With a file password every record body after FILEPASS is enciphered (RC4)
// on its way to the file; the finished sheets wait in the clear.
//
// A failure of the file layer sticks: every later call returns it. An
// operation may throw (no memory, or a caller's file layer that throws); the
// layer above traps it (Trapped) and marks the workbook failed with Fail.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biff8/cell_table.hpp"
#include "biff8/column_table.hpp"
#include "biff8/formula/formula_error.hpp"
#include "biff8/rc4_encryption.hpp"
#include "biff8/record_bytes.hpp"
#include "biff8/records.hpp"
#include "biff8/shared_strings.hpp"
#include "biff8/sheet_settings.hpp"
#include "biff8/string_forms.hpp"
#include "biff8/style_table.hpp"
#include "biff8/unicode_text.hpp"
#include "folharo/FileSystem.hpp"
#include "folharo/Workbook.hpp"

namespace folharo::biff8 {

class Book {
 public:
  static constexpr std::size_t kMaxSheets = 4096;
  static constexpr std::uint32_t kRows = 65536, kColumns = 256;
  // The most bytes of the Workbook stream. The compound file holds 2 GiB; readers
  // keep the stream's size in a signed 32-bit number (POI) and its offsets in one too.
  static constexpr std::uint64_t kMaxStreamBytes = (std::uint64_t{1} << 31) - 1;

  // Takes the opened `output` and opens the scratch file of the strings in the
  // folder of `scratch_near`; 0 or the file layer's error (the output is then
  // released, which leaves no file).
  static std::int16_t Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near,
                           std::unique_ptr<Book>& book);

  Book(FileSystem& files, std::string scratch_near, std::unique_ptr<OutputFile> output,
       std::unique_ptr<ScratchFile> strings);
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  Status AddStyle(const Style& style, std::uint16_t& xf);
  // The cell formats as clsExcelFile gives them: its fonts, its formats, and
  // XF records it built.
  StyleTable& styles() { return styles_; }
  // Enciphers the file with RC4 under `utf8`, at most 15 UTF-16 units
  // (kInvalidText past them); an empty one sets nothing. One password a file:
  // a second gives kInvalidArgument.
  Status SetFilePassword(std::string_view utf8);
  bool has_password() const { return cipher_.has_value(); }

  Status AddSheet(std::string_view name);
  std::size_t sheet_count() const { return finished_.size() + (current_ ? 1 : 0); }
  // The number of the current sheet; only with one.
  std::size_t current_sheet() const { return finished_.size(); }
  bool has_sheet() const { return current_ != nullptr; }

  // Cells and settings of the current sheet; rows and columns 0-based.
  // A number becomes an RK cell where one of the RK forms gives back its very bits.
  Status Number(std::uint32_t row, std::uint32_t column, double value, std::uint16_t xf);
  // A 16-bit integer: always an RK cell.
  Status Integer(std::uint32_t row, std::uint32_t column, std::int16_t value, std::uint16_t xf);
  Status Text(std::uint32_t row, std::uint32_t column, std::string_view utf8, std::uint16_t xf);
  // Text in two steps, for a caller that must know the text is good before it
  // picks the cell's XF: CheckText, then CheckedText with the same text.
  Status CheckText(std::string_view utf8);
  Status CheckedText(std::uint32_t row, std::uint32_t column, std::string_view utf8, std::uint16_t xf);
  Status BoolErr(std::uint32_t row, std::uint32_t column, std::uint8_t value, bool is_error, std::uint16_t xf);
  // A date's serial number: a General style gets `date_format` instead.
  Status Date(std::uint32_t row, std::uint32_t column, double serial, std::uint16_t date_format, std::uint16_t xf);
  Status Blank(std::uint32_t row, std::uint32_t column, std::uint16_t xf);
  // A formula cell, its text encoded against the sheets added so far; a
  // formula that cannot be encoded gives kInvalidFormula, writes nothing and
  // says why in `refused`. Without a cached result the cell is marked to be
  // calculated when the file opens.
  Status Formula(std::uint32_t row, std::uint32_t column, std::string_view text, const CachedResult& cached,
                 std::uint16_t xf, formula::FormulaError& refused);
  Status SetColumnWidth(std::uint32_t first, std::uint32_t last, std::uint16_t width_256ths);
  Status HideColumns(std::uint32_t first, std::uint32_t last, bool hidden);
  // A height in twips, or none: the sheet's default height.
  Status SetRowHeight(std::uint32_t row, std::optional<std::uint16_t> twips);
  Status HideRow(std::uint32_t row, bool hidden);
  Status Merge(std::uint32_t first_row, std::uint32_t first_column, std::uint32_t last_row, std::uint32_t last_column);
  Status FreezePanes(std::uint32_t rows, std::uint32_t columns);
  Status AutoFilter(std::uint32_t first_row, std::uint32_t first_column, std::uint32_t last_row, std::uint32_t last_column);
  Status PageBreakBeforeRow(std::uint32_t row);
  Status PageBreakBeforeColumn(std::uint32_t column);
  // Protects the sheet's cells, objects and scenarios, with a password's hash when given one.
  Status Protect(std::optional<std::uint16_t> password_hash);
  // PROTECT alone, on or off (clsExcelFile's ProtectSpreadsheet).
  Status ProtectCells(bool on);
  // Numbers already checked; title rows, header and footer checked here.
  Status SetPageSetup(const PageSetup& setup);
  // The settings one at a time, as clsExcelFile sets them. `side`: 0 left,
  // 1 right, 2 top, 3 bottom. Header and footer: at most 255 UTF-16 units.
  Status SetMargin(std::size_t side, double inches);
  Status SetHeader(std::string_view utf8);
  Status SetFooter(std::string_view utf8);
  Status PrintGridLines(bool on);
  // Twips, or none: the reader's default.
  Status SetDefaultRowHeight(std::optional<std::uint16_t> twips);
  void Activate(std::size_t sheet) { active_ = sheet; }

  Status Close();
  // The workbook's sticky failure: kOk, kFileError, kOutOfMemory or kWorkbookTooLarge.
  Status failure() const { return failure_; }
  // The file layer's error number after kFileError; 0 otherwise.
  std::int16_t file_error() const { return failure_ == Status::kFileError ? file_error_ : 0; }
  // Marks the workbook failed for good (an exception left an operation):
  // kOutOfMemory for 7, kFileError with `code` otherwise.
  void Fail(std::int16_t code);

 private:
  struct CurrentSheet {
    explicit CurrentSheet(std::unique_ptr<ScratchFile> scratch) : cells(std::move(scratch)) {}
    CellTable cells;
    ColumnTable columns;
    std::vector<CellRange> merges;
    std::uint16_t frozen_rows = 0, frozen_columns = 0;
    std::uint32_t first_string = 0;  // the strings it added are numbered from here
    std::optional<CellRange> filter;
    std::vector<std::uint16_t> row_breaks, column_breaks;  // sorted
    // Its settings records; the breaks, header and footer are filled in from
    // the members here when the records are written.
    SheetSettings settings;
    StoredString header, footer;
    std::optional<CellRange> title_rows;
  };
  struct FinishedSheet {
    StoredString name;
    std::uint64_t scratch_at;      // of its first part in the sheets' scratch file
    std::uint64_t opening;         // bytes of its BOF and INDEX
    std::uint64_t first_part;      // bytes before WINDOW2
    std::uint64_t second_part;     // bytes after it
    std::uint32_t first_row, last_row_plus_1;
    std::uint32_t defcolwidth;     // offsets from the sheet's BOF
    std::vector<std::uint32_t> dbcells;
    bool frozen;
    std::optional<CellRange> filter, title_rows;  // the areas of its built-in names
  };

  Status Kept(std::int16_t file_error);
  void Fail(Status status, std::int16_t file_error);
  Status CheckSheet() const;
  Status CheckCell(std::uint32_t row, std::uint32_t column) const;
  template <typename Cell>
  Status AddCell(const Cell& cell);
  // Prepares the current sheet's cells and builds its records up to DIMENSIONS.
  Status PrepareSheet(std::vector<std::uint8_t>& head, std::size_t& defcolwidth_at);
  // The current sheet's entry, once prepared with a head of `head_size` bytes; takes its name.
  FinishedSheet Describe(const CurrentSheet& sheet, std::size_t head_size, std::size_t defcolwidth_at);
  // BOF and INDEX of a sheet that starts at stream position `base`, and its
  // WINDOW2, into a StreamOutput or a RecordCounter; the sheet's bytes in the stream.
  template <typename Output>
  static std::int16_t WriteOpening(Output& out, const FinishedSheet& sheet, std::uint32_t base);
  template <typename Output>
  static std::int16_t WriteWindow(Output& out, const FinishedSheet& sheet, bool active);
  static std::uint64_t SheetSize(const FinishedSheet& sheet);
  // The records before WINDOW2 (head and cell table) and after it (PANE,
  // MERGEDCELLS, EOF), into a StreamOutput or a RecordCounter.
  static std::int16_t WriteFirstPart(StreamOutput& out, CurrentSheet& sheet, std::span<const std::uint8_t> head,
                              const ReferencedStrings* renumbered);
  template <typename Output>
  static std::int16_t WriteSecondPart(Output& out, const CurrentSheet& sheet);
  std::optional<StoredString> HeaderFooterText(std::string_view utf8);
  // The current sheet's header or footer.
  Status SetPageText(StoredString CurrentSheet::*text, std::string_view utf8);
  // Writes the current sheet to the sheets' scratch file.
  Status FinishSheet();
  Status TooLarge();
  // Strings the finished sheet's replaced cells left without a cell become dropped.
  std::int16_t DropUnreferenced(CurrentSheet& sheet);
  // Every string not dropped, numbered in order.
  std::optional<ReferencedStrings> KeptStrings() const;
  // The records from CALCMODE to DIMENSIONS; `defcolwidth_at` gets where DEFCOLWIDTH starts.
  std::vector<std::uint8_t> SheetHead(const CurrentSheet& sheet, std::size_t& defcolwidth_at) const;
  // SUPBOOK, EXTERNSHEET and the NAME records of the sheets' autofilters and title rows.
  void AddNames(RecordBytes& r) const;
  // Writes the file: the globals, the finished sheets from the scratch file, the current one from its cells.
  Status Assemble();
  std::int16_t CopyScratch(StreamOutput& out, std::uint64_t at, std::uint64_t size);

  FileSystem& files_;
  std::string scratch_near_;
  std::unique_ptr<OutputFile> output_;   // released unclosed, it leaves no file
  std::unique_ptr<ScratchFile> sheets_;  // the finished sheets' records, opened with the second sheet
  std::uint64_t sheets_size_ = 0;
  std::uint64_t finished_bytes_ = 0;  // of the finished sheets in the stream
  SharedStrings strings_;
  StyleTable styles_;
  UnicodeText text_;
  bool text_is_ascii_ = false;  // of the text CheckText took last
  std::unique_ptr<CurrentSheet> current_;
  std::optional<StoredString> current_name_;
  std::vector<FinishedSheet> finished_;
  std::vector<std::u16string> folded_names_;
  // The sheets that formulas refer to, in the order of their EXTERNSHEET
  // references (the formulas' tokens hold those numbers); the built-in names'
  // references follow them.
  std::vector<std::uint16_t> formula_sheets_;
  std::optional<Rc4Encryption> cipher_;  // with a password: its key, never the password
  std::size_t active_ = 0;
  std::uint32_t labels_ = 0;                // LABELSST cells of the finished sheets
  std::vector<std::uint64_t> dropped_;      // a bit per string
  bool any_dropped_ = false;
  Status failure_ = Status::kOk;
  std::int16_t file_error_ = 0;
  bool closed_ = false;
};

// The cells' common path is inline: a number costs a few nanoseconds, a call more.

inline Status Book::Kept(std::int16_t file_error) {
  if (file_error == 0) return Status::kOk;
  Fail(Status::kFileError, file_error);
  return failure_;
}

inline Status Book::CheckSheet() const {
  if (failure_ != Status::kOk) return failure_;
  if (!current_) return Status::kNoSheet;
  return Status::kOk;
}

inline Status Book::CheckCell(std::uint32_t row, std::uint32_t column) const {
  if (const Status s = CheckSheet(); s != Status::kOk) return s;
  if (row >= kRows || column >= kColumns) return Status::kOutOfRange;
  return Status::kOk;
}

template <typename Cell>
Status Book::AddCell(const Cell& cell) {
  return Kept(current_->cells.Add(cell));
}

inline Status Book::Number(std::uint32_t row, std::uint32_t column, double value, std::uint16_t xf) {
  if (const Status s = CheckCell(row, column); s != Status::kOk) return s;
  const CellHead head{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), xf};
  // RK where one of its forms gives back the very number: four bytes shorter.
  if (const std::optional<std::uint32_t> rk = RkOf(value)) return AddCell(Rk{head, *rk});
  return AddCell(biff8::Number{head, value});
}

inline Status Book::Integer(std::uint32_t row, std::uint32_t column, std::int16_t value, std::uint16_t xf) {
  if (const Status s = CheckCell(row, column); s != Status::kOk) return s;
  return AddCell(Rk{{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), xf}, RkInteger(value)});
}

}  // namespace folharo::biff8
