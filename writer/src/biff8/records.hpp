#pragma once
// The BIFF8 record layouts, one small struct per record: its number, its body
// size and how its body is laid out. Frame() is the one place that puts the
// record head (number, body length) before a body.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "common/byte_writer.hpp"
#include "biff8/string_forms.hpp"

namespace folharo::biff8 {

inline constexpr std::size_t kHeadSize = 4;
inline constexpr std::size_t kMaxBody = 8224;  // longer data goes on in CONTINUE records

namespace number {
inline constexpr std::uint16_t kCalcCount = 0x000C, kCalcMode = 0x000D, kCalcPrecision = 0x000E,
                               kCalcRefMode = 0x000F, kCalcDelta = 0x0010, kCalcIter = 0x0011, kProtect = 0x0012,
                               kPassword = 0x0013, kHeader = 0x0014, kFooter = 0x0015, kWinProtect = 0x0019,
                               kHorizontalPageBreaks = 0x001B, kDate1904 = 0x0022, kLeftMargin = 0x0026,
                               kBottomMargin = 0x0029, kPrintRowCol = 0x002A, kPrintGrid = 0x002B,
                               kFilePass = 0x002F, kFont = 0x0031, kContinue = 0x003C, kWindow1 = 0x003D,
                               kBackup = 0x0040, kCodePage = 0x0042, kDefColWidth = 0x0055, kWriteAccess = 0x005C,
                               kSaveRecalc = 0x005F, kColInfo = 0x007D, kGuts = 0x0080, kWsBool = 0x0081,
                               kGridSet = 0x0082, kHCenter = 0x0083, kVCenter = 0x0084, kBoundSheet = 0x0085,
                               kCountry = 0x008C, kHideObj = 0x008D, kSetup = 0x00A1, kMms = 0x00C1,
                               kMulRk = 0x00BD, kDbCell = 0x00D7, kBookBool = 0x00DA, kXf = 0x00E0, kInterfaceHdr = 0x00E1,
                               kInterfaceEnd = 0x00E2, kSst = 0x00FC, kLabelSst = 0x00FD, kExtSst = 0x00FF,
                               kRrTabId = 0x013D, kUsesElfs = 0x0160, kDsf = 0x0161, kProt4Rev = 0x01AF,
                               kRefreshAll = 0x01B7, kProt4RevPass = 0x01BC, kDimensions = 0x0200,
                               kNumber = 0x0203, kRow = 0x0208, kIndex = 0x020B, kDefaultRowHeight = 0x0225,
                               kWindow2 = 0x023E, kRk = 0x027E, kStyle = 0x0293, kFormat = 0x041E, kBof = 0x0809,
                               kEof = 0x000A, kBlank = 0x0201, kBoolErr = 0x0205, kPane = 0x0041,
                               kMergedCells = 0x00E5, kVerticalPageBreaks = 0x001A, kExternSheet = 0x0017,
                               kName = 0x0018, kObjProtect = 0x0063, kAutoFilterInfo = 0x009D,
                               kScenProtect = 0x00DD, kSupBook = 0x01AE, kFormula = 0x0006, kString = 0x0207;
}  // namespace number

// Puts the head and body of `record` at `out`; returns the end.
template <typename Record>
std::uint8_t* Frame(const Record& record, std::uint8_t* out) {
  const std::size_t size = record.size();
  ByteWriter head(out);
  head.U16(record.number).U16(static_cast<std::uint16_t>(size));
  ByteWriter body(head.end());
  record.Put(body);
  return body.end();
}

template <typename Record>
constexpr std::size_t FramedSize(const Record& record) {
  return kHeadSize + record.size();
}

// ---- records of both substreams ----

struct Bof {
  static constexpr std::uint16_t number = number::kBof;
  static constexpr std::uint16_t kGlobals = 0x0005, kWorksheet = 0x0010;
  std::uint16_t type;
  std::size_t size() const { return 16; }
  void Put(ByteWriter& b) const { b.U16(0x0600).U16(type).U16(0x0DBB).U16(0x07CC).U32(0).U32(6); }
};

struct Eof {
  static constexpr std::uint16_t number = number::kEof;
  std::size_t size() const { return 0; }
  void Put(ByteWriter&) const {}
};

// A record whose body is one 16-bit value (CODEPAGE, PROTECT, PRINTGRID, ...).
struct Short {
  std::uint16_t number;
  std::uint16_t value;
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(value); }
};

struct Empty {
  std::uint16_t number;
  std::size_t size() const { return 0; }
  void Put(ByteWriter&) const {}
};

// ---- globals ----

// FILEPASS with a body prepared by the cipher (RC4: 54 bytes).
struct FilePass {
  static constexpr std::uint16_t number = number::kFilePass;
  std::span<const std::uint8_t> body;
  std::size_t size() const { return body.size(); }
  void Put(ByteWriter& b) const { b.Bytes(body); }
};

// WRITEACCESS: the user name, padded with spaces to 112 bytes.
struct WriteAccess {
  static constexpr std::uint16_t number = number::kWriteAccess;
  StringBytes user;  // at most 109 one-byte characters
  std::size_t size() const { return 112; }
  void Put(ByteWriter& b) const {
    user.PutLong(b);
    b.Fill(' ', 112 - user.LongSize());
  }
};

struct Window1 {
  static constexpr std::uint16_t number = number::kWindow1;
  std::uint16_t active_sheet = 0;
  std::size_t size() const { return 18; }
  void Put(ByteWriter& b) const {
    b.U16(0).U16(0).U16(0x4000).U16(0x2000)  // place and size in twips
        .U16(0x0038)                          // scroll bars and sheet tabs shown
        .U16(active_sheet).U16(0).U16(1)      // active sheet, first tab, selected tabs
        .U16(600);                            // tab bar width ratio
  }
};

// RRTABID: the sheets' revision ids, 1..N in tab order.
struct RrTabId {
  static constexpr std::uint16_t number = number::kRrTabId;
  std::uint16_t sheets;
  std::size_t size() const { return 2 * std::size_t{sheets}; }
  void Put(ByteWriter& b) const {
    for (std::uint16_t i = 1; i <= sheets; ++i) b.U16(i);
  }
};

struct Font {
  static constexpr std::uint16_t number = number::kFont;
  std::uint16_t height_twips;
  std::uint8_t flags;  // 1 bold, 2 italic, 4 underlined, 8 struck out, 16 outline, 32 shadow
  StringBytes name;
  std::uint16_t colour = 0x7FFF;  // a palette index, or automatic
  std::uint8_t underline = 1;     // when underlined: 1 single, 2 double
  std::size_t size() const { return 14 + name.ShortSize(); }
  void Put(ByteWriter& b) const {
    const bool bold = flags & 0x01, underlined = flags & 0x04;
    b.U16(height_twips)
        .U16(flags & 0x3F)
        .U16(colour)
        .U16(bold ? 700 : 400)
        .U16(0)                              // neither super- nor subscript
        .U8(underlined ? underline : 0)
        .U8(0).U8(0).U8(0);                  // family, character set, reserved
    name.PutShort(b);
  }
};

struct Format {
  static constexpr std::uint16_t number = number::kFormat;
  std::uint16_t index;
  StringBytes text;
  std::size_t size() const { return 2 + text.LongSize(); }
  void Put(ByteWriter& b) const {
    b.U16(index);
    text.PutLong(b);
  }
};

// XF: 20 bytes. The cell form is built from the attribute bytes; the style
// forms open the table.
struct Xf {
  static constexpr std::uint16_t number = number::kXf;
  std::uint16_t font = 0;
  std::uint16_t format = 0;
  std::uint16_t protection_and_parent = 0;  // bit 0 locked, 1 hidden, 2 style XF, 4-15 parent
  std::uint8_t alignment = 0x20;            // horizontal bits 0-2, vertical bits 4-6 (2: bottom)
  std::uint8_t used_groups = 0;             // bits 2-7 of byte 9
  std::uint32_t borders = 0;                // line styles and left/right colours
  std::uint32_t colours_and_fill = 0;       // top/bottom colours, fill pattern in bits 26-31
  std::uint16_t pattern_colours = 0x20C0;   // pattern colour bits 0-6, background bits 7-13
  std::uint8_t rotation = 0;                // 0-90 counterclockwise, 91-180 clockwise (90 + degrees)
  std::uint8_t indent = 0;                  // bits 0-3

  static constexpr std::uint16_t kFirstCellXf = 16;
  static constexpr std::uint16_t kDefaultCellXf = 15;

  // XF 0 (Normal), 1..14 (outline levels), 15 (the default cell XF).
  static Xf Style(std::uint16_t index);
  // A cell XF from the three attribute bytes.
  static Xf Cell(std::uint8_t hidden_locked, std::uint8_t format_and_font, std::uint8_t alignment,
                 std::uint16_t format_index);

  std::size_t size() const { return 20; }
  void Put(ByteWriter& b) const {
    b.U16(font).U16(format).U16(protection_and_parent).U8(alignment).U8(rotation).U8(indent).U8(used_groups);
    b.U32(borders).U32(colours_and_fill).U16(pattern_colours);
  }
};

inline Xf Xf::Style(std::uint16_t index) {
  Xf xf;
  if (index == kDefaultCellXf) {
    xf.protection_and_parent = 0x0001;  // locked, a cell XF, parent Normal
  } else {
    xf.protection_and_parent = 0xFFF5;  // locked, a style XF, no parent
    xf.used_groups = index == 0 ? 0x00 : 0xF4;
  }
  return xf;
}

inline Xf Xf::Cell(std::uint8_t hidden_locked, std::uint8_t format_and_font, std::uint8_t alignment,
                   std::uint16_t format_index) {
  constexpr std::uint32_t kThin = 1, kBlack = 8;
  Xf xf;
  xf.font = format_and_font >> 6;
  xf.format = format_index;
  xf.protection_and_parent = static_cast<std::uint16_t>((hidden_locked & 0x40 ? 1 : 0) | (hidden_locked & 0x80 ? 2 : 0));
  xf.alignment = static_cast<std::uint8_t>(0x20 | (alignment & 0x07));
  xf.used_groups = 0xFC;
  if (alignment & 0x08) xf.borders |= kThin | kBlack << 16;          // left
  if (alignment & 0x10) xf.borders |= kThin << 4 | kBlack << 23;     // right
  if (alignment & 0x20) xf.borders |= kThin << 8, xf.colours_and_fill |= kBlack;       // top
  if (alignment & 0x40) xf.borders |= kThin << 12, xf.colours_and_fill |= kBlack << 7;  // bottom
  if (alignment & 0x80) {
    xf.colours_and_fill |= std::uint32_t{0x11} << 26;  // 12.5 % grey dots
    xf.pattern_colours = 8 | 9 << 7;                   // black on white
  }
  return xf;
}

struct StyleRecord {
  static constexpr std::uint16_t number = number::kStyle;
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const { b.U16(0x8000).U8(0).U8(0xFF); }  // built-in Normal on XF 0
};

struct BoundSheet {
  static constexpr std::uint16_t number = number::kBoundSheet;
  std::uint32_t sheet_offset;
  StringBytes name;
  std::size_t size() const { return 6 + name.ShortSize(); }
  void Put(ByteWriter& b) const {
    b.U32(sheet_offset).U8(0).U8(0);  // visible worksheet
    name.PutShort(b);
  }
};

struct Country {
  static constexpr std::uint16_t number = number::kCountry;
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const { b.U16(1).U16(1); }
};

// SUPBOOK of the workbook itself, which EXTERNSHEET's references name.
struct SupBook {
  static constexpr std::uint16_t number = number::kSupBook;
  std::uint16_t sheets;
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const { b.U16(sheets).U16(0x0401); }  // 0x0401: this workbook
};

// One reference of EXTERNSHEET: sheets first..last of a SUPBOOK.
struct Xti {
  std::uint16_t supbook = 0;
  std::uint16_t first_sheet, last_sheet;
};

// EXTERNSHEET: the total count, then as many references as fit; the rest go in
// CONTINUE records (XtiContinue), whole references each.
struct ExternSheet {
  static constexpr std::uint16_t number = number::kExternSheet;
  static constexpr std::size_t kMaxFirst = (kMaxBody - 2) / 6, kMaxContinued = kMaxBody / 6;
  std::uint16_t total;
  std::span<const Xti> references;
  std::size_t size() const { return 2 + 6 * references.size(); }
  void Put(ByteWriter& b) const {
    b.U16(total);
    for (const Xti& x : references) b.U16(x.supbook).U16(x.first_sheet).U16(x.last_sheet);
  }
};

struct XtiContinue {
  static constexpr std::uint16_t number = number::kContinue;
  std::span<const Xti> references;
  std::size_t size() const { return 6 * references.size(); }
  void Put(ByteWriter& b) const {
    for (const Xti& x : references) b.U16(x.supbook).U16(x.first_sheet).U16(x.last_sheet);
  }
};

struct CellRange {
  std::uint16_t first_row, last_row;
  std::uint16_t first_column, last_column;
  constexpr bool operator==(const CellRange&) const = default;
};

// NAME of a built-in name local to one sheet, whose formula is one absolute
// area of that sheet (PtgArea3d).
struct BuiltInName {
  static constexpr std::uint16_t number = number::kName;
  static constexpr std::uint8_t kPrintTitles = 0x07, kFilterDatabase = 0x0D;
  std::uint8_t name;
  bool hidden;
  std::uint16_t sheet;      // 0-based; the record counts from 1
  std::uint16_t reference;  // into EXTERNSHEET
  CellRange area;
  std::size_t size() const { return 14 + 2 + 11; }
  void Put(ByteWriter& b) const {
    b.U16(static_cast<std::uint16_t>(0x0020 | (hidden ? 0x0001 : 0)))  // built-in, hidden
        .U8(0)                                      // no keyboard shortcut
        .U8(1)                                      // name length: one code
        .U16(11)                                    // formula size
        .U16(0)
        .U16(static_cast<std::uint16_t>(sheet + 1))
        .U8(0).U8(0).U8(0).U8(0)                    // no menu, description, help or status texts
        .U8(0).U8(name);                            // one-byte characters: the built-in code
    b.U8(0x3B).U16(reference).U16(area.first_row).U16(area.last_row).U16(area.first_column).U16(area.last_column);
  }
};

// EXTSST: per bucket of `strings_per_bucket` strings, where its first string stands.
struct ExtSstEntry {
  std::uint32_t stream_offset;  // of the string's count field
  std::uint16_t record_offset;  // of that field from the start of its record, head included
};

struct ExtSst {
  static constexpr std::uint16_t number = number::kExtSst;
  std::uint16_t strings_per_bucket;
  std::span<const ExtSstEntry> buckets;
  std::size_t size() const { return 2 + 8 * buckets.size(); }
  void Put(ByteWriter& b) const {
    b.U16(strings_per_bucket);
    for (const ExtSstEntry& e : buckets) b.U32(e.stream_offset).U16(e.record_offset).U16(0);
  }
};

// ---- worksheet ----

struct Index {
  static constexpr std::uint16_t number = number::kIndex;
  std::uint32_t first_row;
  std::uint32_t last_row_plus_1;
  std::uint32_t defcolwidth_offset;
  std::span<const std::uint32_t> dbcell_offsets;
  std::size_t size() const { return 16 + 4 * dbcell_offsets.size(); }
  void Put(ByteWriter& b) const {
    b.U32(0).U32(first_row).U32(last_row_plus_1).U32(defcolwidth_offset);
    for (std::uint32_t offset : dbcell_offsets) b.U32(offset);
  }
};

struct Double {
  std::uint16_t number;
  double value;
  std::size_t size() const { return 8; }
  void Put(ByteWriter& b) const { b.F64(value); }
};

struct Guts {
  static constexpr std::uint16_t number = number::kGuts;
  std::size_t size() const { return 8; }
  void Put(ByteWriter& b) const { b.Fill(0, 8); }
};

struct DefaultRowHeight {
  static constexpr std::uint16_t number = number::kDefaultRowHeight;
  bool set_by_hand;
  std::uint16_t height_twips;
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const { b.U16(set_by_hand ? 1 : 0).U16(height_twips); }
};

struct HorizontalPageBreaks {
  static constexpr std::uint16_t number = number::kHorizontalPageBreaks;
  std::span<const std::uint16_t> rows;  // 0-based, the first row below each break
  std::size_t size() const { return 2 + 6 * rows.size(); }
  void Put(ByteWriter& b) const {
    b.U16(static_cast<std::uint16_t>(rows.size()));
    for (std::uint16_t row : rows) b.U16(row).U16(0).U16(255);
  }
};

// HEADER and FOOTER: an empty body means none.
struct HeaderFooter {
  std::uint16_t number;
  StringBytes text;
  std::size_t size() const { return text.count == 0 ? 0 : text.LongSize(); }
  void Put(ByteWriter& b) const {
    if (text.count != 0) text.PutLong(b);
  }
};

// VERTICALPAGEBREAKS: per break the first column right of it, over every row.
struct VerticalPageBreaks {
  static constexpr std::uint16_t number = number::kVerticalPageBreaks;
  std::span<const std::uint16_t> columns;  // 0-based, sorted
  std::size_t size() const { return 2 + 6 * columns.size(); }
  void Put(ByteWriter& b) const {
    b.U16(static_cast<std::uint16_t>(columns.size()));
    for (std::uint16_t column : columns) b.U16(column).U16(0).U16(65535);
  }
};

// SETUP. Without printer data (the default) a reader ignores paper size,
// scale, orientation and copies and uses its own.
struct Setup {
  static constexpr std::uint16_t number = number::kSetup;
  std::uint16_t paper_size = 0;
  std::uint16_t scale = 100;  // percent
  std::uint16_t fit_width = 1, fit_height = 1;  // pages, when WSBOOL asks to fit
  bool portrait = true;
  bool printer_data = false;
  double header_margin = 0.5, footer_margin = 0.5;  // inches
  std::size_t size() const { return 34; }
  void Put(ByteWriter& b) const {
    b.U16(paper_size).U16(scale).U16(1).U16(fit_width).U16(fit_height)  // first page number 1
        .U16(static_cast<std::uint16_t>((portrait ? 0x0002 : 0) | (printer_data ? 0 : 0x0004)))
        .U16(printer_data ? 600 : 0).U16(printer_data ? 600 : 0)  // resolutions, dots per inch
        .F64(header_margin).F64(footer_margin)
        .U16(1);                                                    // copies
  }
};

struct ColInfo {
  static constexpr std::uint16_t number = number::kColInfo;
  std::uint16_t first_column;
  std::uint16_t last_column;
  std::uint16_t width;  // 1/256 of a character
  bool hidden = false;
  std::size_t size() const { return 12; }
  void Put(ByteWriter& b) const {
    b.U16(first_column).U16(last_column).U16(width).U16(Xf::kDefaultCellXf).U16(hidden ? 0x0003 : 0x0002).U16(0);
  }
};

// AUTOFILTERINFO: the number of columns of the sheet's autofilter, whose
// range is the sheet's _FilterDatabase name.
struct AutoFilterInfo {
  static constexpr std::uint16_t number = number::kAutoFilterInfo;
  std::uint16_t columns;
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(columns); }
};

struct Dimensions {
  static constexpr std::uint16_t number = number::kDimensions;
  std::uint32_t first_row = 0, last_row_plus_1 = 0;
  std::uint16_t first_column = 0, last_column_plus_1 = 0;
  std::size_t size() const { return 14; }
  void Put(ByteWriter& b) const { b.U32(first_row).U32(last_row_plus_1).U16(first_column).U16(last_column_plus_1).U16(0); }
};

struct Row {
  static constexpr std::uint16_t number = number::kRow;
  std::uint16_t row;
  std::uint16_t first_column;
  std::uint16_t last_column_plus_1;
  std::uint16_t height_twips;
  bool height_set_by_hand;
  bool hidden = false;
  std::size_t size() const { return 16; }
  void Put(ByteWriter& b) const {
    const std::uint32_t flags = 0x0100 | (height_set_by_hand ? 0x0040 : 0) | (hidden ? 0x0020 : 0) |
                                std::uint32_t{Xf::kDefaultCellXf} << 16;
    b.U16(row).U16(first_column).U16(last_column_plus_1).U16(height_twips).U16(0).U16(0).U32(flags);
  }
};

struct DbCell {
  static constexpr std::uint16_t number = number::kDbCell;
  std::uint32_t first_row_offset;          // back from this record to the block's first ROW
  std::span<const std::uint16_t> row_starts;  // per ROW, to its first cell (see the cell table)
  std::size_t size() const { return 4 + 2 * row_starts.size(); }
  void Put(ByteWriter& b) const {
    b.U32(first_row_offset);
    for (std::uint16_t offset : row_starts) b.U16(offset);
  }
};

struct Window2 {
  static constexpr std::uint16_t number = number::kWindow2;
  // Grid, headings, zeros, default grid colour, outline symbols, selected, shown.
  static constexpr std::uint16_t kShownFlags = 0x06B6;
  static constexpr std::uint16_t kFrozen = 0x0108;            // frozen panes, no split
  static constexpr std::uint16_t kSelectedAndShown = 0x0600;  // only the active sheet's
  std::uint16_t flags = kShownFlags;
  std::uint16_t top_row = 0;
  std::uint16_t left_column = 0;
  std::size_t size() const { return 18; }
  void Put(ByteWriter& b) const {
    b.U16(flags)
        .U16(top_row).U16(left_column)
        .U16(0x40)      // grid colour
        .Fill(0, 10);
  }
};

// PANE of frozen panes: the rows above and columns left of the split, the
// first row and column of the scrolling part, and the active pane (0 lower
// right, 1 upper right, 2 lower left, 3 upper left).
struct Pane {
  static constexpr std::uint16_t number = number::kPane;
  std::uint16_t columns;
  std::uint16_t rows;
  std::size_t size() const { return 10; }
  void Put(ByteWriter& b) const {
    const std::uint16_t active = rows != 0 && columns != 0 ? 0 : columns != 0 ? 1 : 2;
    b.U16(columns).U16(rows).U16(rows).U16(columns).U16(active);
  }
};

// MERGEDCELLS: up to 1,027 ranges a record.
struct MergedCells {
  static constexpr std::uint16_t number = number::kMergedCells;
  static constexpr std::size_t kMaxRanges = 1027;
  std::span<const CellRange> ranges;
  std::size_t size() const { return 2 + 8 * ranges.size(); }
  void Put(ByteWriter& b) const {
    b.U16(static_cast<std::uint16_t>(ranges.size()));
    for (const CellRange& r : ranges) b.U16(r.first_row).U16(r.last_row).U16(r.first_column).U16(r.last_column);
  }
};

// ---- cells ----

struct CellHead {
  std::uint16_t row;
  std::uint16_t column;
  std::uint16_t xf;
  void Put(ByteWriter& b) const { b.U16(row).U16(column).U16(xf); }
};

// RK: a number in 30 bits. Bit 1 set: a signed integer in bits 2-31; clear:
// the upper 30 bits of a double (its lower 34 bits zero). Bit 0 set: that
// value divided by 100.
inline double RkValue(std::uint32_t rk) {
  const double v = rk & 2 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                          : std::bit_cast<double>(std::uint64_t{rk & ~3u} << 32);
  return rk & 1 ? v / 100 : v;
}

// The RK form that gives back exactly `value` (the same bits), if one does.
// NaN and the infinities stay NUMBER records.
inline std::optional<std::uint32_t> RkOf(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (const std::uint32_t hundredths : {0u, 1u}) {
    const double scaled = hundredths ? value * 100 : value;
    if (scaled >= -536870912.0 && scaled < 536870912.0) {  // 30-bit integers
      const auto integer = static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) << 2 | 2 | hundredths;
      if (std::bit_cast<std::uint64_t>(RkValue(integer)) == bits) return integer;
    }
    const auto upper = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(scaled) >> 32) & ~3u;
    if (std::bit_cast<std::uint64_t>(RkValue(upper | hundredths)) == bits) return upper | hundredths;
  }
  return std::nullopt;
}

inline constexpr std::uint32_t RkInteger(std::int16_t value) {
  return static_cast<std::uint32_t>(std::int32_t{value}) << 2 | 2;
}

struct Rk {
  static constexpr std::uint16_t number = number::kRk;
  CellHead cell;
  std::uint32_t value;  // the RK form
  std::size_t size() const { return 10; }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.U32(value);
  }
};

// MULRK: RK cells of one row in neighbouring columns, each with its XF.
struct MulRk {
  static constexpr std::uint16_t number = number::kMulRk;
  static constexpr std::size_t kCellSize = 6;  // XF, RK
  struct Cell {
    std::uint16_t xf;
    std::uint32_t value;  // the RK form
  };
  std::uint16_t row;
  std::uint16_t first_column;
  std::span<const Cell> cells;
  std::size_t size() const { return 6 + kCellSize * cells.size(); }
  void Put(ByteWriter& b) const {
    b.U16(row).U16(first_column);
    for (const Cell& c : cells) b.U16(c.xf).U32(c.value);
    b.U16(static_cast<std::uint16_t>(first_column + cells.size() - 1));
  }
};

struct Number {
  static constexpr std::uint16_t number = number::kNumber;
  CellHead cell;
  double value;
  std::size_t size() const { return 14; }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.F64(value);
  }
};

struct LabelSst {
  static constexpr std::uint16_t number = number::kLabelSst;
  CellHead cell;
  std::uint32_t string_index;
  std::size_t size() const { return 10; }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.U32(string_index);
  }
};

// BOOLERR: a boolean (0 or 1) or an error code (#NULL! 0x00 ... #N/A 0x2A).
struct BoolErr {
  static constexpr std::uint16_t number = number::kBoolErr;
  CellHead cell;
  std::uint8_t value;
  bool is_error;
  std::size_t size() const { return 8; }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.U8(value).U8(is_error ? 1 : 0);
  }
};

// BLANK: a cell with a format and no value.
struct Blank {
  static constexpr std::uint16_t number = number::kBlank;
  CellHead cell;
  std::size_t size() const { return 6; }
  void Put(ByteWriter& b) const { cell.Put(b); }
};

// The cached result of a formula, 8 bytes: a number as a double, or with
// bytes 6-7 0xFFFF a string (held by the STRING record that follows the
// FORMULA), a boolean, an error code or an empty string, its kind in byte 0
// and its value in byte 2. A number must not be a NaN, whose bits may look
// like the other forms.
struct FormulaValue {
  std::uint64_t bits;
  static FormulaValue Number(double value) { return {std::bit_cast<std::uint64_t>(value)}; }
  static FormulaValue String() { return {kMarked | 0x00}; }
  static FormulaValue Boolean(bool value) { return {kMarked | 0x01 | std::uint64_t{value} << 16}; }
  static FormulaValue Error(std::uint8_t code) { return {kMarked | 0x02 | std::uint64_t{code} << 16}; }
  static FormulaValue Empty() { return {kMarked | 0x03}; }
  // Whether a STRING record must follow the FORMULA that holds these bytes.
  static bool IsString(std::uint64_t bits) { return (bits & kKindMask) == kMarked; }
  bool is_string() const { return IsString(bits); }

 private:
  static constexpr std::uint64_t kMarked = std::uint64_t{0xFFFF} << 48;
  static constexpr std::uint64_t kKindMask = kMarked | 0xFF;
};

// FORMULA: a cell's parsed formula (its tokens, rgce, as an encoder made
// them) with its cached result. A string result goes in a STRING record
// right after it.
struct Formula {
  static constexpr std::uint16_t number = number::kFormula;
  static constexpr std::uint16_t kAlwaysCalc = 0x0001, kFill = 0x0004, kSharedFormula = 0x0008,
                                 kClearErrors = 0x0020;
  static constexpr std::size_t kFixedSize = 22;  // cell, value, flags, chn, cce
  static constexpr std::size_t kMaxTokens = kMaxBody - kFixedSize;
  CellHead cell;
  FormulaValue value;
  std::uint16_t flags = 0;
  std::span<const std::uint8_t> tokens;  // at most kMaxTokens bytes
  std::size_t size() const { return kFixedSize + tokens.size(); }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.U64(value.bits).U16(flags).U32(0)  // chn: none
        .U16(static_cast<std::uint16_t>(tokens.size())).Bytes(tokens);
  }
};

// STRING: the text result of the FORMULA before it, in one record (at most
// kMaxBody - 3 bytes of characters).
struct String {
  static constexpr std::uint16_t number = number::kString;
  static constexpr std::size_t kMaxCharacterBytes = kMaxBody - 3;
  StringBytes text;
  std::size_t size() const { return text.LongSize(); }
  void Put(ByteWriter& b) const { text.PutLong(b); }
};

}  // namespace folharo::biff8
