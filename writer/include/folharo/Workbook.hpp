#pragma once
// folharo::Workbook: an Excel 97-2003 workbook (BIFF8) of one or more sheets,
// with styles, written beside clsExcelFile over the same format code.
//
//   folharo::Workbook book;
//   if (book.Open("report.xls") != folharo::Status::kOk) ...
//   const auto [s1, bold] = book.AddStyle({.font = {.bold = true}});
//   auto [s2, sheet] = book.AddSheet("Sales");
//   sheet.Text(0, 0, "Region", bold);
//   sheet.Number(1, 0, 1234.5);
//   book.Close();
//
// Rows and columns count from 0 (row 0..65,535, column 0..255). Sheets are
// written one after another: AddSheet finishes the sheet before it, whose
// records go to a scratch file at once, so memory stays about the same
// whatever the number of sheets and cells. The cells of the current sheet may
// come in any order; a cell written twice keeps the last value.
//
// Every operation returns a Status and throws nothing. A refused argument
// changes nothing and the workbook goes on. A failure of the file layer or of
// memory sticks: every later operation, and Close, return it (as clsExcelFile
// does); file_error() then gives the file layer's error number (errors.hpp).
//
// Size: the Workbook stream of an Excel 97-2003 file holds at most
// 2,147,483,647 bytes (the compound file's 2 GiB, less the one byte that keeps
// it within the signed 32-bit sizes of its readers; LibreOffice, xlrd, POI and
// olefile read a 2.06 GB one). That is about 20 full sheets of numbers (65,536 x
// 256 as RK cells, 103 MB each), 7 of the benchmark's mixed cells, or 65,490
// distinct texts of 32,767 characters. The text cell that takes the strings
// past it, the AddSheet that finishes a sheet past it, or else Close, before a
// byte of the file is written, returns kWorkbookTooLarge; it sticks like a
// failure of the file layer, and no file is left.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "folharo/FileSystem.hpp"

namespace folharo {

enum class [[nodiscard]] Status : std::int16_t {
  kOk = 0,
  kNotOpen,             // no Open yet, Open failed, or the workbook is closed
  kNoSheet,             // a cell or sheet setting with no current sheet
  kSheetFinished,       // the handle's sheet was finished by a later AddSheet
  kInvalidSheetName,    // 1..31 characters, none of [ ] : * ? / \, no ' at either end
  kDuplicateSheetName,  // equal to an earlier sheet's name, ignoring case
  kTooManySheets,       // more than 4,096
  kOutOfRange,          // a row, column, size or index outside what the format holds
  kInvalidText,         // malformed UTF-8, or longer than the field holds
  kInvalidArgument,     // a combination the format cannot express (see each operation)
  kOverlappingMerge,    // a merged range that shares a cell with an earlier one
  kTooManyStyles,       // past 4,000 distinct cell formats
  kTooManyFonts,        // past 506 distinct fonts (510 FONT records)
  kTooManyFormats,      // past 210 custom number formats
  kFileError,           // the file layer failed: see file_error()
  kOutOfMemory,
  // The Workbook stream would pass 2,147,483,647 bytes (below 2 GiB), the most an
  // Excel 97-2003 file holds and its readers take. (16..18 are the C interface's own.)
  kWorkbookTooLarge = 19,
  kAlreadyOpen = 20,  // Open on a workbook that is open: the open file stays as it is
  kInvalidFormula = 21,  // a formula that cannot be encoded: see Workbook::last_formula_error()
};

// A short English description of a status, e.g. "the sheet name is in use".
std::string_view Message(Status status);

// A colour of the workbook's standard 56-entry palette (indexes 8..63), or
// automatic (the reader's default: black text, no border colour of its own).
// Rgb maps a colour to the nearest palette entry by squared distance in RGB
// space, (dr^2 + dg^2 + db^2); of equally near entries, the lowest index wins.
class Colour {
 public:
  constexpr Colour() = default;  // automatic
  static constexpr Colour Automatic() { return Colour(); }
  // 8..63; any other index gives automatic.
  static constexpr Colour Index(std::uint8_t index) { return Colour(index >= 8 && index <= 63 ? index : 0); }
  static Colour Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  static Colour Rgb(std::uint32_t rgb) {
    return Rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
  }
  constexpr bool automatic() const { return index_ == 0; }
  constexpr std::uint8_t index() const { return index_; }  // 0 when automatic
  constexpr bool operator==(const Colour&) const = default;

  // Some entries of the standard palette by name.
  static constexpr std::uint8_t kBlack = 8, kWhite = 9, kRed = 10, kBrightGreen = 11, kBlue = 12, kYellow = 13,
                                kMagenta = 14, kCyan = 15, kDarkRed = 16, kGreen = 17, kNavy = 18, kOlive = 19,
                                kPurple = 20, kTeal = 21, kSilver = 22, kGrey = 23, kLightYellow = 43,
                                kPaleBlue = 44, kOrange = 52, kDarkGrey = 63;

 private:
  explicit constexpr Colour(std::uint8_t index) : index_(index) {}
  std::uint8_t index_ = 0;
};

enum class Underline : std::uint8_t { kNone, kSingle, kDouble };

struct Font {
  std::string name = "Arial";  // 1 to 31 characters
  double points = 10;          // 1 to 409
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::kNone;
  bool strike_out = false;
  Colour colour{};  // automatic: black
  bool operator==(const Font&) const = default;
};

// A built-in format by its index (0 General, 1 "0", 2 "0.00", 3 "#,##0",
// 4 "#,##0.00", 9 "0%", 10 "0.00%", 11 "0.00E+00", 12 "# ?/?", 14 the reader's
// short date, 18-21 times, 22 date and time, 49 "@", ...: 0-22 and 37-49), or
// a format string of your own ("0.0%", "yyyy-mm-dd hh:mm", "#,##0.00 \"€\"",
// "[Red]-0.00"), which wins when not empty. A string equal to a built-in
// format's text uses that built-in.
struct NumberFormat {
  std::uint16_t built_in = 0;
  std::string text{};
  bool operator==(const NumberFormat&) const = default;
};

enum class HorizontalAlignment : std::uint8_t {
  kGeneral,  // text left, numbers right
  kLeft,
  kCentre,
  kRight,
  kFill,
  kJustify,
  kCentreAcrossSelection,
  kDistributed,
};
enum class VerticalAlignment : std::uint8_t { kTop, kCentre, kBottom, kJustify, kDistributed };

enum class LineStyle : std::uint8_t { kNone, kThin, kMedium, kDashed, kDotted, kThick, kDouble, kHair };

struct Border {
  LineStyle style = LineStyle::kNone;
  Colour colour{};  // automatic: black
  bool operator==(const Border&) const = default;
};

// Everything a cell's format holds. The default Style is the workbook's
// default cell format (Arial 10, General, bottom-aligned).
struct Style {
  Font font{};
  NumberFormat number_format{};
  HorizontalAlignment horizontal = HorizontalAlignment::kGeneral;
  VerticalAlignment vertical = VerticalAlignment::kBottom;
  bool wrap = false;
  std::uint8_t indent = 0;   // 0..15 levels, with left or right alignment
  std::int8_t rotation = 0;  // -90..90 degrees, positive counterclockwise
  Border left{}, right{}, top{}, bottom{};
  Colour fill{};  // a solid fill of this colour; automatic: none
  bool locked = true;         // takes effect when the sheet is protected
  bool formula_hidden = false;
  bool operator==(const Style&) const = default;
};

// A style added to a workbook; the default one is the default cell format.
class StyleId {
 public:
  constexpr StyleId() = default;
  constexpr bool operator==(const StyleId&) const = default;

 private:
  friend class Workbook;
  friend class Sheet;
  explicit constexpr StyleId(std::uint16_t xf) : xf_(xf) {}
  std::uint16_t xf_ = 15;  // the default cell XF
};

enum class CellError : std::uint8_t {
  kNull = 0x00,      // #NULL!
  kDivByZero = 0x07, // #DIV/0!
  kValue = 0x0F,     // #VALUE!
  kRef = 0x17,       // #REF!
  kName = 0x1D,      // #NAME?
  kNum = 0x24,       // #NUM!
  kNA = 0x2A,        // #N/A
};

// The result a formula cell holds until a reader calculates it: none, a
// number, a text (UTF-8, at most 8,221 bytes in its stored form: 8,221
// Latin-1 characters or 4,110 others), a boolean or an error. With none,
// readers that calculate (LibreOffice, Excel) compute the cell when they open
// the file; readers that do not read an empty text (xlrd; pandas: NaN).
using CachedResult = std::variant<std::monostate, double, std::string, bool, CellError>;

// Why the last refused formula was refused: its cell, the character (from 1,
// UTF-8 code points of the formula's text) where the fault lies, and the
// reason in plain English.
struct FormulaError {
  std::uint32_t row = 0, column = 0;
  std::size_t position = 0;
  std::string reason;
  bool operator==(const FormulaError&) const = default;
};

// A date and time of the 1900 date system (the default of Excel for Windows):
// 1900-01-01 to 9999-12-31.
struct DateTime {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0;
  double second = 0;
};

enum class Orientation : std::uint8_t { kPortrait, kLandscape };

// How a sheet prints. A sheet given none prints as the reader's defaults
// say; one given a PageSetup prints with every field of it (its defaults are
// Excel's own).
struct PageSetup {
  Orientation orientation = Orientation::kPortrait;
  // The format's paper code: 0 the printer's default, 1 Letter, 5 Legal,
  // 8 A3, 9 A4, 11 A5, ...
  std::uint16_t paper_size = 0;
  // Percent, 10..400, when fit_width and fit_height are both 0.
  std::uint16_t scale = 100;
  // Shrinks the print to at most this many pages across and down (0..32,767;
  // 0 on one side: as many as it takes that way). Both 0: print at `scale`.
  std::uint16_t fit_width = 0, fit_height = 0;
  // Inches, 0..49. The header and footer margins are from the paper's edge.
  double left_margin = 0.75, right_margin = 0.75, top_margin = 1, bottom_margin = 1;
  double header_margin = 0.5, footer_margin = 0.5;
  // UTF-8, at most 255 UTF-16 code units, with the format's codes: &L, &C, &R
  // start the left, centre and right parts, &P is the page number, &N the page
  // count, &D the date, &A the sheet's name, && an ampersand.
  std::string header{}, footer{};
  // title_row_count rows from first_title_row print at the top of every
  // page; a count of 0: none.
  std::uint32_t first_title_row = 0, title_row_count = 0;
  bool print_gridlines = false;
  bool centre_horizontally = false, centre_vertically = false;
  bool operator==(const PageSetup&) const = default;
};

class Workbook;

// A handle of one sheet of a workbook; it stays usable until the next
// AddSheet finishes its sheet (Activate works until Close). A default one
// belongs to no workbook: its operations give kNoSheet.
class Sheet {
 public:
  Sheet() = default;

  Status Number(std::uint32_t row, std::uint32_t column, double value, StyleId style = {});
  // UTF-8, at most 32,767 UTF-16 code units. Texts are shared across sheets.
  Status Text(std::uint32_t row, std::uint32_t column, std::string_view utf8, StyleId style = {});
  Status Boolean(std::uint32_t row, std::uint32_t column, bool value, StyleId style = {});
  Status Error(std::uint32_t row, std::uint32_t column, CellError error, StyleId style = {});
  // A number with a date format: with a style of General format, the cell
  // shows the reader's short date (built-in 14), or date and time (22) when
  // the time is not midnight.
  Status Date(std::uint32_t row, std::uint32_t column, const DateTime& when, StyleId style = {});
  // A formula as a user types it (`=SUM(A1:A3)*2`, the `=` optional; the
  // functions of Excel 97-2003, references to this and the other sheets added
  // before it, `Data!A1`, `'My Sheet'!A1:B2`). A formula that cannot be
  // encoded gives kInvalidFormula and writes nothing (the cell keeps what it
  // had); Workbook::last_formula_error() says why. A cached number must be
  // finite (kOutOfRange), a cached text UTF-8 and short enough (kInvalidText).
  // Defined names are not known yet: a name is refused as unknown.
  Status Formula(std::uint32_t row, std::uint32_t column, std::string_view text, StyleId style = {},
                 const CachedResult& cached = {});
  // A cell with a style and no value (for borders or fill over empty cells).
  Status Blank(std::uint32_t row, std::uint32_t column, StyleId style);

  // Width in characters of the default font's digit (0..255), for columns
  // first..last; hidden columns keep their width for when they are shown.
  Status SetColumnWidth(std::uint32_t first, std::uint32_t last, double characters);
  Status HideColumns(std::uint32_t first, std::uint32_t last, bool hidden = true);
  // Height in points (0.1..409.6).
  Status SetRowHeight(std::uint32_t row, double points);
  Status HideRow(std::uint32_t row, bool hidden = true);
  // Rows first_row..last_row, columns first_column..last_column shown as one
  // cell: at least two cells; a range sharing a cell with an earlier one
  // gives kOverlappingMerge. Write the value into the top left cell.
  Status Merge(std::uint32_t first_row, std::uint32_t first_column, std::uint32_t last_row, std::uint32_t last_column);
  // Keeps the top `rows` rows and left `columns` columns in view; 0, 0 unfreezes.
  Status FreezePanes(std::uint32_t rows, std::uint32_t columns);
  // The sheet shown and selected when the file opens (the first one unless set).
  Status Activate();

  // Drop-down filter buttons on row first_row over columns
  // first_column..last_column; the rows below it, to last_row, are what they
  // filter. One autofilter a sheet: a second call replaces the first.
  Status AutoFilter(std::uint32_t first_row, std::uint32_t first_column, std::uint32_t last_row, std::uint32_t last_column);
  // A printed page ends above `row` (1..65,535) or left of `column` (1..255);
  // a break set twice counts once; at most 1,026 breaks each way (kOutOfRange
  // for row or column 0, or past the limit).
  Status PageBreakBeforeRow(std::uint32_t row);
  Status PageBreakBeforeColumn(std::uint32_t column);
  // Protects the sheet's cells (except those of unlocked styles), objects and
  // scenarios. The password, when not empty, is stored as the format's 16-bit
  // hash of its Windows-1252 bytes: at most 255 characters, each one
  // Windows-1252 has (kInvalidText otherwise). A second call replaces it.
  Status Protect(std::string_view password = {});
  // Replaces the sheet's page setup: kOutOfRange for a scale, fit, margin or
  // title row outside its range (nothing changes), kInvalidText for a header
  // or footer that is not UTF-8 or too long.
  Status SetPageSetup(const PageSetup& setup);

 private:
  friend class Workbook;
  Sheet(Workbook* book, std::uint16_t index) : book_(book), index_(index) {}
  template <typename Operation>
  Status On(Operation&& operation);
  Workbook* book_ = nullptr;
  std::uint16_t index_ = 0;
};

struct StyleResult {
  Status status;
  StyleId style;  // the default style when status is not kOk
};

struct SheetResult {
  Status status;
  Sheet sheet;  // belongs to no workbook when status is not kOk
};

class Workbook {
 public:
  Workbook();
  // Without a successful Close, nothing is written: a file at the path stays
  // as it was, a new one is never made.
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  // Writes the file at `path` (UTF-8), opening the scratch files beside it.
  // The new file is written beside any old one and takes its place only at a
  // successful Close (FileSystem::OpenReplacing: a symbolic link stays and
  // the file it leads to is replaced; a FIFO or a device such as /dev/stdout
  // is written directly). `files` must outlive the workbook.
  Status Open(const std::string& path);
  Status Open(FileSystem& files, const std::string& path);
  // Writes to `output`: a caller's stream, or a MemoryOutput for the bytes in
  // memory. Close writes it front to back and then closes it; a workbook that
  // fails or is released never closes it. Scratch files go to the system's
  // temporary folder (TemporaryFolder()), through `files` when given.
  // `output` (and `files`) must outlive the workbook.
  Status Open(OutputFile& output);
  Status Open(FileSystem& files, OutputFile& output);

  // Enciphers the file (RC4, as Excel 97-2003 does) so that readers ask for
  // `password` to open it: 1 to 15 characters (kInvalidText past them); an
  // empty one sets nothing. Any time between Open and Close, once
  // (kInvalidArgument for a second). The password itself is never stored in
  // the file, only what the format derives from it.
  Status SetFilePassword(std::string_view password);

  // The cell format of `style`, added when new: equal styles share one.
  // kTooManyStyles/Fonts/Formats past the format's limits, kOutOfRange for a
  // font size, indent or rotation outside its range, kInvalidText for a font
  // name or format string that is not UTF-8 or too long.
  StyleResult AddStyle(const Style& style);

  // Finishes the current sheet (if any) and starts the next. The name is
  // refused (nothing written, the current sheet stays current) when it is
  // empty or longer than 31 UTF-16 code units, holds one of [ ] : * ? / \,
  // starts or ends with an apostrophe, or equals an earlier name ignoring case
  // (case is folded for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic).
  SheetResult AddSheet(std::string_view name);

  // Writes the file. A workbook of no sheet gets one empty "Sheet1".
  Status Close();

  // After kFileError: the file layer's error number (errors.hpp); 0 otherwise.
  std::int16_t file_error() const;

  // The last formula this workbook refused (kInvalidFormula), until another
  // is refused; none before the first.
  std::optional<FormulaError> last_formula_error() const;

 private:
  friend class Sheet;
  class Impl;
  // Opens the output `opening` gives, and the scratch files in the folder of `scratch_near`.
  template <typename Opening>
  Status OpenBook(FileSystem& files, const std::string& scratch_near, Opening&& opening);
  std::unique_ptr<Impl> impl_;
};

}  // namespace folharo
