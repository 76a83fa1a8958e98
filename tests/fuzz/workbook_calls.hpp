#pragma once
// The workbook fuzzer's input: the calls it decodes into, and their arguments
// drawn from edge values or taken raw from the input.

#include <folharo/Workbook.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fault_file_layer.hpp"
#include "fuzz/input_reader.hpp"

namespace folharo::fuzz {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Rows, columns, counts and indexes at and past the format's limits.
constexpr std::array<std::uint32_t, 32> kEdgeIndex = {
    0,     1,     2,     3,     7,     15,    16,    30,    31,    254,         255,         256,
    257,   1025,  1026,  1027,  4095,  4096,  4097,  32767, 32768, 65534,       65535,       65536,
    65537, 100,   10,    5,     1,     0,     kU32Max,     kU32Max - 1};

const std::array<double, 24> kEdgeDouble = {
    0.0, -0.0, 0.05, 0.1, 0.5, 1.0, 8.43, 10.0, 12.75, 48.99, 49.0, 49.01, 255.0, 255.01, 409.0, 409.5,
    409.6, 409.7, -1.0, 1e308, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};

const std::array<std::string, 26> kEdgeText = {
    "",
    "Arial",
    "Sheet1",
    "SHEET1",
    "sheet1",
    "Sales",
    std::string(31, 'n'),
    std::string(32, 'n'),
    "a[b", "a]b", "a:b", "a*b", "a?b", "a/b", "a\\b", "'quoted", "quoted'", "it's",
    "\xCE\xA3\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1",  // Greek, upper and lower case
    "\xCF\x83\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1",
    "\xC3",                  // truncated sequence
    "\xED\xA0\x80",          // surrogate
    "\xF0\x9D\x84\x9E",      // one character, two UTF-16 units
    [] { std::string s; for (int i = 0; i < 16; ++i) s += "\xF0\x9D\x84\x9E"; return s; }(),  // 32 units
    "&L&P of &N&R&D &A &&",
    std::string(256, 'h')};

// Cell texts: the edge texts and some that only cells take.
const std::array<std::string, 8> kEdgeCellText = {
    std::string(1, '\0'),
    std::string("a\0b", 3),
    "\xC0\x80",          // overlong NUL
    "\xF4\x90\x80\x80",  // above U+10FFFF
    std::string(32767, 'x'),
    std::string(32768, 'x'),
    [] { std::string s; for (int i = 0; i < 16383; ++i) s += "\xF0\x9D\x84\x9E"; return s; }() + "x",  // 32767 units
    [] { std::string s; for (int i = 0; i < 16384; ++i) s += "\xF0\x9D\x84\x9E"; return s; }()};

const std::array<std::string, 12> kEdgeFormat = {
    "",        "0.0%", "yyyy-mm-dd hh:mm", "#,##0.00 \"\xE2\x82\xAC\"", "[Red]-0.00", "0",  // "0" is built-in 1
    "General", "@",    "\xC3",             std::string(255, '0'),     std::string(256, '0'), "0.00E+00"};

inline std::uint32_t DecodeIndex(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeIndex[tag % kEdgeIndex.size()];
  if (tag < 0xE0) return in.Raw<std::uint16_t>();
  return in.Raw<std::uint32_t>();
}

inline double DecodeDouble(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeDouble[tag % kEdgeDouble.size()];
  return in.Raw<double>();
}

// A text that goes through a NUL-terminated C string: cut at its first NUL,
// so that both fronts get the same.
inline std::string WithoutNul(std::string text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

inline std::string DecodeText(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0x80) return kEdgeText[tag % kEdgeText.size()];
  if (tag < 0xC0) return in.RawText(in.Byte());  // raw bytes, malformed or not
  // A run of one character, near the limits of names (31), passwords and headers (255).
  const std::size_t count = std::size_t{in.Byte()} + (tag & 0x0F);
  const std::string unit = (tag & 0x10) != 0 ? "\xC3\xA9" : (tag & 0x20) != 0 ? "\xF0\x9D\x84\x9E" : "x";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// Formulas that encode (over the sheets the edge texts name, or any) and some that are refused.
const std::array<std::string, 12> kEdgeFormula = {
    "=1+2", "=SUM(A1:B3)*2", "=Sales!A1", "='it''s'!A1:B2", "=\"x\"&A1", "=IF(A1>0,\"p\",1/0)",
    "=Sales!A1+Sheet1!B2+sales!C3", "=SUM(", "=Nope!A1", "=Total", "=NOSUCH(1)", "",
};

inline std::string DecodeFormula(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  return WithoutNul(tag < 0x80 ? kEdgeFormula[tag % kEdgeFormula.size()] : DecodeText(in));
}

inline std::string DecodeCellText(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0x20) return kEdgeCellText[tag % kEdgeCellText.size()];
  return DecodeText(in);
}

inline folharo::Colour DecodeColour(InputReader& in) { return folharo::Colour::Index(in.Byte() % 72); }

// A style field in range, or (a raw byte above 0xF0) past it.
template <typename Enum>
inline Enum DecodeEnum(InputReader& in, unsigned count) {
  const std::uint8_t tag = in.Byte();
  return static_cast<Enum>(tag > 0xF0 ? tag : tag % count);
}

inline folharo::Style DecodeStyle(InputReader& in) {
  folharo::Style style;
  const std::uint8_t fields = in.Byte();  // which groups of fields differ from the default
  if ((fields & 0x01) != 0) {
    style.font.name = WithoutNul(DecodeText(in));
    style.font.points = DecodeDouble(in);
  }
  if ((fields & 0x02) != 0) {
    const std::uint8_t flags = in.Byte();
    style.font.bold = (flags & 1) != 0;
    style.font.italic = (flags & 2) != 0;
    style.font.strike_out = (flags & 4) != 0;
    style.font.underline = DecodeEnum<folharo::Underline>(in, 3);
    style.font.colour = DecodeColour(in);
  }
  if ((fields & 0x04) != 0) {
    const std::uint8_t tag = in.Byte();
    if (tag < 0x80) {
      style.number_format.built_in = static_cast<std::uint16_t>(tag % 52);
    } else if (tag < 0xC0) {
      style.number_format.text = WithoutNul(kEdgeFormat[tag % kEdgeFormat.size()]);
    } else {
      style.number_format.text = WithoutNul(DecodeText(in));
    }
  }
  if ((fields & 0x08) != 0) {
    style.horizontal = DecodeEnum<folharo::HorizontalAlignment>(in, 8);
    style.vertical = DecodeEnum<folharo::VerticalAlignment>(in, 5);
    style.wrap = (in.Byte() & 1) != 0;
    const std::uint8_t indent = in.Byte();
    style.indent = indent > 0xF0 ? indent : indent % 16;
    const std::uint8_t rotation = in.Byte();
    style.rotation = static_cast<std::int8_t>(rotation > 0xF0 ? rotation : rotation % 181 - 90);
  }
  if ((fields & 0x10) != 0) {
    for (folharo::Border* border : {&style.left, &style.right, &style.top, &style.bottom}) {
      border->style = DecodeEnum<folharo::LineStyle>(in, 8);
      border->colour = DecodeColour(in);
    }
  }
  if ((fields & 0x20) != 0) style.fill = DecodeColour(in);
  if ((fields & 0x40) != 0) {
    const std::uint8_t flags = in.Byte();
    style.locked = (flags & 1) != 0;
    style.formula_hidden = (flags & 2) != 0;
  }
  return style;
}

// Whether a C setter refuses a field of `style`: C++ holds values there that
// the C types let through only to be refused.
inline bool HasFieldPastRange(const folharo::Style& style) {
  bool past = style.font.underline > folharo::Underline::kDouble ||
              style.horizontal > folharo::HorizontalAlignment::kDistributed ||
              style.vertical > folharo::VerticalAlignment::kDistributed || style.indent > 15 ||
              style.rotation < -90 || style.rotation > 90;
  for (const folharo::Border* border : {&style.left, &style.right, &style.top, &style.bottom}) {
    past = past || border->style > folharo::LineStyle::kHair;
  }
  return past;
}

enum class Op : std::uint8_t {
  kOpen,
  kAddStyle,
  kAddSheet,
  kNumber,
  kText,
  kBoolean,
  kError,
  kDate,
  kBlank,
  kSetColumnWidth,
  kHideColumns,
  kSetRowHeight,
  kHideRow,
  kMerge,
  kFreezePanes,
  kActivate,
  kAutoFilter,
  kPageBreakBeforeRow,
  kPageBreakBeforeColumn,
  kProtect,
  kSetPageSetup,
  kClose,
  kDrop,            // destroys the workbook unclosed (C: folharo_workbook_discard) and makes a new one
  kFailFileLayer,   // arms a fault in the file layer
  kManyCells,       // a grid of cells from a corner, row by row or column by column
  kManyBreaks,      // page breaks up to and past the 1,026 of each direction
  kManyStyles,      // distinct styles, fonts or formats up to and past their limits
  kManySheets,      // sheets up to and past 4,096
  kNullArgument,    // a C call with a null handle or pointer (nothing in C++)
  kFormula,         // a formula with a cached result of the kind `count` names (0 none .. 4 error)
};
constexpr unsigned kOpCount = 30;

// The cell calls, which take a style.
inline bool UsesStyle(Op op) {
  return op == Op::kNumber || op == Op::kText || op == Op::kBoolean || op == Op::kError || op == Op::kDate ||
         op == Op::kBlank || op == Op::kFormula;
}

enum class PathKind : std::uint8_t { kFile, kFolder, kInMissingFolder };

struct Call {
  Op op{};
  PathKind path = PathKind::kFile;
  std::uint8_t sheet = 0;  // which handle: see Front::SheetAt
  std::uint8_t style = 0;  // which style: see Front::StyleAt
  std::array<std::uint32_t, 4> indexes{};
  double number = 0;
  bool flag = false;
  std::string text;
  folharo::Style cell_style;
  folharo::DateTime when;
  std::uint8_t error = 0;
  folharo::PageSetup page;
  FaultPlan fault;
  std::uint32_t count = 0;  // of a run
};

constexpr std::size_t kMaxCalls = 2'048;
constexpr std::array<std::uint32_t, 8> kManyCellRows = {1, 2, 12, 255, 256, 400, 4096, 65536};
constexpr std::array<std::uint32_t, 6> kManyCellColumns = {1, 2, 12, 255, 256, 257};
constexpr std::array<std::uint32_t, 4> kManyBreakCounts = {100, 1026, 1027, 1100};
constexpr std::array<std::uint32_t, 7> kManyStyleCounts = {100, 210, 211, 506, 507, 4000, 4001};
// A run up to the 4,096-sheet limit takes seconds: only a tag above 0xF0 asks for one.
constexpr std::array<std::uint32_t, 3> kManySheetCounts = {2, 30, 255};
constexpr std::array<std::uint32_t, 2> kSheetLimitCounts = {4096, 4097};
// The cells of all runs of one input and the bytes of their texts, and the
// sheets of all runs, so that an input stays quick to run.
constexpr std::uint32_t kManyCellBudget = 1 << 16;
constexpr std::uint32_t kManyCellTextBudget = 1 << 22;
// A sheet costs about half a millisecond in the fuzzing build (a scratch file
// and its name checked against the others): the shorter runs of one input
// share 512 sheets, and one run at most goes to the limit.
constexpr std::uint32_t kManySheetBudget = 512;
constexpr std::uint32_t kColumnByColumn = 1, kDistinctValues = 2, kTexts = 4, kFromFarCorner = 8;  // flags of a run

inline folharo::PageSetup DecodePageSetup(InputReader& in) {
  folharo::PageSetup page;
  const std::uint8_t fields = in.Byte();
  if ((fields & 0x01) != 0) page.orientation = static_cast<folharo::Orientation>(in.Byte() % 3);
  if ((fields & 0x02) != 0) {
    page.paper_size = static_cast<std::uint16_t>(DecodeIndex(in));
    page.scale = static_cast<std::uint16_t>(DecodeIndex(in));
    page.fit_width = static_cast<std::uint16_t>(DecodeIndex(in));
    page.fit_height = static_cast<std::uint16_t>(DecodeIndex(in));
  }
  if ((fields & 0x04) != 0) {
    for (double* margin : {&page.left_margin, &page.right_margin, &page.top_margin, &page.bottom_margin,
                           &page.header_margin, &page.footer_margin}) {
      *margin = DecodeDouble(in);
    }
  }
  if ((fields & 0x08) != 0) page.header = WithoutNul(DecodeText(in));
  if ((fields & 0x10) != 0) page.footer = WithoutNul(DecodeText(in));
  if ((fields & 0x20) != 0) {
    page.first_title_row = DecodeIndex(in);
    page.title_row_count = DecodeIndex(in);
  }
  if ((fields & 0x40) != 0) {
    const std::uint8_t flags = in.Byte();
    page.print_gridlines = (flags & 1) != 0;
    page.centre_horizontally = (flags & 2) != 0;
    page.centre_vertically = (flags & 4) != 0;
  }
  return page;
}

inline std::vector<Call> Decode(std::span<const std::uint8_t> data) {
  InputReader in(data);
  std::vector<Call> calls;
  std::uint32_t cell_budget = kManyCellBudget;
  std::uint32_t text_budget = kManyCellTextBudget;
  std::uint32_t sheet_budget = kManySheetBudget;
  bool limit_run_left = true;
  while (!in.AtEnd() && calls.size() < kMaxCalls) {
    Call call;
    call.op = static_cast<Op>(in.Byte() % kOpCount);
    auto& x = call.indexes;
    switch (call.op) {
      case Op::kOpen: {
        const std::uint8_t tag = in.Byte();
        call.path = tag % 8 == 7 ? PathKind::kFolder : tag % 8 == 6 ? PathKind::kInMissingFolder : PathKind::kFile;
        break;
      }
      case Op::kAddStyle:
        call.cell_style = DecodeStyle(in);
        break;
      case Op::kAddSheet:
        call.text = WithoutNul(DecodeText(in));
        break;
      case Op::kNumber:
      case Op::kBoolean:
      case Op::kBlank:
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.style = in.Byte();
        call.number = in.Byte() < 0x80 ? DecodeDouble(in) : in.Raw<double>();
        call.flag = (in.Byte() & 1) != 0;
        break;
      case Op::kText:
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.style = in.Byte();
        call.text = DecodeCellText(in);
        break;
      case Op::kFormula: {
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.style = in.Byte();
        call.text = DecodeFormula(in);
        call.count = in.Byte() % 5;
        call.number = in.Byte() < 0x80 ? DecodeDouble(in) : in.Raw<double>();
        call.flag = (in.Byte() & 1) != 0;
        constexpr std::array<std::uint8_t, 9> kCodes = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x01, 0xFF};
        call.error = kCodes[in.Byte() % kCodes.size()];
        break;
      }
      case Op::kError: {
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.style = in.Byte();
        constexpr std::array<std::uint8_t, 9> kCodes = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x01, 0xFF};
        call.error = kCodes[in.Byte() % kCodes.size()];
        break;
      }
      case Op::kDate: {
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.style = in.Byte();
        constexpr std::array<int, 12> kYears = {1899, 1900, 1901, 1999, 2000, 2024, 9999, 10000, 0, -1, 1904, 2100};
        call.when.year = kYears[in.Byte() % kYears.size()];
        call.when.month = static_cast<int>(in.Byte() % 15) - 1;
        call.when.day = static_cast<int>(in.Byte() % 34) - 1;
        call.when.hour = static_cast<int>(in.Byte() % 26) - 1;
        call.when.minute = static_cast<int>(in.Byte() % 62) - 1;
        call.when.second = DecodeDouble(in);
        break;
      }
      case Op::kSetColumnWidth:
      case Op::kSetRowHeight:
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.number = DecodeDouble(in);
        break;
      case Op::kHideColumns:
      case Op::kHideRow:
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        call.flag = (in.Byte() & 1) != 0;
        break;
      case Op::kMerge:
      case Op::kAutoFilter:
        call.sheet = in.Byte();
        for (auto& index : x) index = DecodeIndex(in);
        break;
      case Op::kFreezePanes:
      case Op::kPageBreakBeforeRow:
      case Op::kPageBreakBeforeColumn:
        call.sheet = in.Byte();
        x[0] = DecodeIndex(in);
        x[1] = DecodeIndex(in);
        break;
      case Op::kActivate:
        call.sheet = in.Byte();
        break;
      case Op::kProtect:
        call.sheet = in.Byte();
        call.text = WithoutNul(DecodeText(in));
        break;
      case Op::kSetPageSetup:
        call.sheet = in.Byte();
        call.page = DecodePageSetup(in);
        break;
      case Op::kClose:
        break;
      case Op::kDrop:
        break;
      case Op::kFailFileLayer:
        call.fault = DecodeFault(in);
        break;
      case Op::kManyCells: {
        call.sheet = in.Byte();
        x[0] = kManyCellRows[in.Byte() % kManyCellRows.size()];
        x[1] = kManyCellColumns[in.Byte() % kManyCellColumns.size()];
        x[2] = in.Byte();  // flags
        call.style = in.Byte();
        call.text = (x[2] & kTexts) != 0 ? DecodeCellText(in) : std::string();
        const std::uint32_t text_bytes = (x[2] & kTexts) != 0 ? static_cast<std::uint32_t>(call.text.size()) + 8 : 0;
        const std::uint32_t count = std::min(x[0] * x[1], cell_budget);
        call.count = text_bytes == 0 ? count : std::min(count, text_budget / text_bytes);
        cell_budget -= call.count;
        text_budget -= call.count * text_bytes;
        break;
      }
      case Op::kManyBreaks:
        call.sheet = in.Byte();
        call.count = kManyBreakCounts[in.Byte() % kManyBreakCounts.size()];
        call.flag = (in.Byte() & 1) != 0;  // columns
        x[0] = in.Raw<std::uint16_t>();    // first
        x[1] = in.Raw<std::uint16_t>();    // step
        break;
      case Op::kManyStyles:
        call.count = kManyStyleCounts[in.Byte() % kManyStyleCounts.size()];
        x[0] = in.Byte() % 3;  // distinct fonts, formats or fills
        break;
      case Op::kManySheets:
      {
        const std::uint8_t tag = in.Byte();
        if (tag > 0xF0 && limit_run_left) {
          call.count = kSheetLimitCounts[tag % kSheetLimitCounts.size()];
          limit_run_left = false;
        } else {
          call.count = std::min(kManySheetCounts[tag % kManySheetCounts.size()], sheet_budget);
          sheet_budget -= call.count;
        }
        break;
      }
      case Op::kNullArgument:
        call.sheet = in.Byte();
        x[0] = in.Byte();  // which call
        break;
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace folharo::fuzz
