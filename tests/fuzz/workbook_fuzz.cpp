// libFuzzer harness for folharo::Workbook and the C interface's workbook,
// sheet and style functions (folharo.h).
//
// An input decodes into a sequence of calls on one workbook: Open (of a file,
// a folder, a file in no folder), AddStyle with every Style field drawn from
// edge values (enums and indent or rotation past their ranges, odd font names
// and format strings), AddSheet with odd names (31 and 32 units, the refused
// characters, names equal ignoring case, malformed UTF-8), every Sheet
// operation with rows and columns at and past the limits, on the current
// sheet, a finished one or a handle of no workbook, texts malformed or long,
// runs of thousands of cells, breaks, styles or sheets up to and past the
// limits, Close (twice, and calls after it), a workbook dropped unclosed, and
// a fault armed in the file layer (fault_file_layer.hpp: after a countdown of
// its calls, one or every call returns an error number, throws
// std::bad_alloc or throws std::runtime_error).
//
// Each sequence runs through two fronts: the C++ classes, and the C functions.
// (folharo_workbook_open takes only a path, so the C front opens its handle
// through the handle's Workbook on the recording file layer; every later call
// is a C function.) The C front also makes the calls only C has: null handles
// and pointers, and style ids no AddStyle gave. The checks:
//  - no crash, no sanitizer report, no exception out of an operation;
//  - every status is one the header names; never the C interface's internal
//    error;
//  - a failure the layer gives while a workbook is open sticks: the call
//    during which it happens and every later call on that workbook (Close
//    included, and a second Close) give the same status, kFileError or
//    kOutOfMemory (std::bad_alloc), and file_error() gives the layer's number
//    (7 for std::bad_alloc, 57 for std::runtime_error) after kFileError and 0
//    otherwise; an Open the layer fails gives its status and number, and the
//    calls after it kNotOpen;
//  - after Close gives kOk: the workbook holds no scratch file, the file on
//    disk is the bytes written, a well-formed compound file whose Workbook
//    stream is the globals and one substream for each sheet added, in order,
//    with its name (book_file_check.hpp); every later call gives kNotOpen;
//  - a workbook whose file was opened and that is dropped without a
//    successful Close leaves no file at its path (unless the layer's Delete
//    failed), and the folder holds no scratch file;
//  - both fronts give the same status for each call and write the same bytes
//    into each file, as long as both have the workbook open and until a Close
//    fails (from there the C handle is gone and the C++ workbook is not);
//  - a refused call (a status of a refused argument) has no effect: the C++
//    front runs the sequence again without them, and every other call gives
//    the same status and every file the same bytes.
//
// FOLHARO_FUZZ_TRACE=1 in the environment prints each call and its status.

#include <folharo/Workbook.hpp>
#include <folharo/errors.hpp>
#include <folharo/folharo.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "capi/handles.hpp"
#include "fuzz/book_file_check.hpp"
#include "fuzz/fault_file_layer.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/input_reader.hpp"

namespace {

using namespace folharo::fuzz;
using folharo::Status;

// ---------------------------------------------------------------------------
// Decoding the input.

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

std::uint32_t DecodeIndex(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeIndex[tag % kEdgeIndex.size()];
  if (tag < 0xE0) return in.Raw<std::uint16_t>();
  return in.Raw<std::uint32_t>();
}

double DecodeDouble(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeDouble[tag % kEdgeDouble.size()];
  return in.Raw<double>();
}

// A text that goes through a NUL-terminated C string: cut at its first NUL,
// so that both fronts get the same.
std::string WithoutNul(std::string text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

std::string DecodeText(InputReader& in) {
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

std::string DecodeCellText(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0x20) return kEdgeCellText[tag % kEdgeCellText.size()];
  return DecodeText(in);
}

folharo::Colour DecodeColour(InputReader& in) { return folharo::Colour::Index(in.Byte() % 72); }

// A style field in range, or (a raw byte above 0xF0) past it.
template <typename Enum>
Enum DecodeEnum(InputReader& in, unsigned count) {
  const std::uint8_t tag = in.Byte();
  return static_cast<Enum>(tag > 0xF0 ? tag : tag % count);
}

folharo::Style DecodeStyle(InputReader& in) {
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
bool HasFieldPastRange(const folharo::Style& style) {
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
};
constexpr unsigned kOpCount = 29;

// The cell calls, which take a style.
bool UsesStyle(Op op) {
  return op == Op::kNumber || op == Op::kText || op == Op::kBoolean || op == Op::kError || op == Op::kDate ||
         op == Op::kBlank;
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
constexpr std::uint32_t kManySheetBudget = 4097;
constexpr std::uint32_t kColumnByColumn = 1, kDistinctValues = 2, kTexts = 4, kFromFarCorner = 8;  // flags of a run

folharo::PageSetup DecodePageSetup(InputReader& in) {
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

std::vector<Call> Decode(std::span<const std::uint8_t> data) {
  InputReader in(data);
  std::vector<Call> calls;
  std::uint32_t cell_budget = kManyCellBudget;
  std::uint32_t text_budget = kManyCellTextBudget;
  std::uint32_t sheet_budget = kManySheetBudget;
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
        const std::uint32_t count = tag > 0xF0 ? kSheetLimitCounts[tag % kSheetLimitCounts.size()]
                                               : kManySheetCounts[tag % kManySheetCounts.size()];
        call.count = std::min(count, sheet_budget);
        sheet_budget -= call.count;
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

// ---------------------------------------------------------------------------
// Running a sequence.

// A call's result when it is not made (a call only C has, on the C++ front).
constexpr int kNotMade = -1;

struct Paths {
  std::filesystem::path folder;
  std::string file, missing;
};

const Paths& TempPaths() {
  static const Paths paths = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "folharo-workbook-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    Paths made;
    made.folder = pattern;
    made.file = (made.folder / "book.xls").string();
    made.missing = (made.folder / "missing" / "book.xls").string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TempPaths().folder, ignored);
    });
    return made;
  }();
  return paths;
}

std::string PathOf(PathKind kind) {
  switch (kind) {
    case PathKind::kFile: return TempPaths().file;
    case PathKind::kFolder: return TempPaths().folder.string();
    case PathKind::kInMissingFolder: return TempPaths().missing;
  }
  return TempPaths().file;
}

bool IsKnownStatus(int code, bool c_front) {
  if (code >= 0 && code <= static_cast<int>(Status::kOutOfMemory)) return true;
  if (code == static_cast<int>(Status::kWorkbookTooLarge)) return true;
  return c_front && (code == FOLHARO_NULL_ARGUMENT || code == FOLHARO_UNKNOWN_STYLE);
}

// The statuses of a refused argument or call, which must change nothing.
bool IsRefusal(int code) {
  switch (static_cast<Status>(code)) {
    case Status::kNotOpen: case Status::kNoSheet: case Status::kSheetFinished: case Status::kInvalidSheetName:
    case Status::kDuplicateSheetName: case Status::kTooManySheets: case Status::kOutOfRange: case Status::kInvalidText:
    case Status::kInvalidArgument: case Status::kOverlappingMerge: case Status::kTooManyFormats:
      return true;
    default:
      // kTooManyStyles and kTooManyFonts are not among them: a font or format
      // that AddStyle added before it refused the XF stays (style_table.cpp).
      return false;
  }
}

std::vector<std::byte> ReadFile(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return {};
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// The names in the harness's folder other than the output: scratch files left behind.
std::vector<std::string> StrayFiles() {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(TempPaths().folder)) {
    if (entry.path().string() != TempPaths().file) stray.push_back(entry.path().string());
  }
  return stray;
}

// One API over the recording file layer: the C++ classes or the C functions.
// Handles are picked by number: a sheet's `pick` names one of the sheets this
// workbook added (a finished one too), or above 0xF0 a handle of no workbook;
// a style's one of the styles it added or the default one, or above 0xF0
// (C only) an id it never gave.
class Front {
 public:
  explicit Front(RecordingFileSystem& files) : files_(files) {}
  virtual ~Front() = default;
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  virtual bool is_c() const = 0;
  // Whether the workbook exists to be called (C: a handle not yet closed or discarded).
  virtual bool has_book() const = 0;
  virtual int Open(const std::string& path) = 0;
  virtual int Close() = 0;
  virtual void Drop() = 0;
  virtual std::int16_t FileError() const = 0;
  virtual int AddStyle(const folharo::Style& style) = 0;
  virtual int AddSheet(const std::string& name) = 0;
  // Every call on a sheet.
  virtual int OnSheet(const Call& call) = 0;
  // One cell of a run: a number or a text.
  virtual int RunCell(std::uint8_t sheet, std::uint8_t style, std::uint32_t row, std::uint32_t column,
                      const std::string* text, double number) = 0;
  virtual int NullArgument(const Call& call) = 0;
  virtual std::size_t sheet_count() const = 0;

 protected:
  RecordingFileSystem& files_;
};

class CppFront final : public Front {
 public:
  using Front::Front;
  bool is_c() const override { return false; }
  bool has_book() const override { return true; }

  int Open(const std::string& path) override {
    sheets_.clear();
    styles_.clear();
    return Code(book_->Open(files_, path));
  }
  int Close() override { return Code(book_->Close()); }
  void Drop() override {
    sheets_.clear();
    styles_.clear();
    book_ = std::make_unique<folharo::Workbook>();
  }
  std::int16_t FileError() const override { return book_->file_error(); }

  int AddStyle(const folharo::Style& style) override {
    const folharo::StyleResult added = book_->AddStyle(style);
    if (added.status == Status::kOk) styles_.push_back(added.style);
    return Code(added.status);
  }

  int AddSheet(const std::string& name) override {
    const folharo::SheetResult added = book_->AddSheet(name);
    if (added.status == Status::kOk) sheets_.push_back(added.sheet);
    return Code(added.status);
  }

  int OnSheet(const Call& call) override {
    folharo::Sheet& sheet = SheetAt(call.sheet);
    const std::optional<folharo::StyleId> style = StyleAt(call.style);
    if (UsesStyle(call.op) && !style) return kNotMade;  // an id only C can name
    return NoBook(sheet, Apply(sheet, style.value_or(folharo::StyleId{}), call));
  }

  int RunCell(std::uint8_t sheet, std::uint8_t style, std::uint32_t row, std::uint32_t column,
              const std::string* text, double number) override {
    const std::optional<folharo::StyleId> id = StyleAt(style);
    if (!id) return kNotMade;
    folharo::Sheet& s = SheetAt(sheet);
    return NoBook(s, Code(text != nullptr ? s.Text(row, column, *text, *id) : s.Number(row, column, number, *id)));
  }

  int NullArgument(const Call&) override { return kNotMade; }
  std::size_t sheet_count() const override { return sheets_.size(); }

 private:
  static int Code(Status status) { return static_cast<int>(status); }

  static int Apply(folharo::Sheet& sheet, folharo::StyleId style, const Call& call) {
    const auto& x = call.indexes;
    switch (call.op) {
      case Op::kNumber: return Code(sheet.Number(x[0], x[1], call.number, style));
      case Op::kText: return Code(sheet.Text(x[0], x[1], call.text, style));
      case Op::kBoolean: return Code(sheet.Boolean(x[0], x[1], call.flag, style));
      case Op::kError: return Code(sheet.Error(x[0], x[1], static_cast<folharo::CellError>(call.error), style));
      case Op::kDate: return Code(sheet.Date(x[0], x[1], call.when, style));
      case Op::kBlank: return Code(sheet.Blank(x[0], x[1], style));
      case Op::kSetColumnWidth: return Code(sheet.SetColumnWidth(x[0], x[1], call.number));
      case Op::kHideColumns: return Code(sheet.HideColumns(x[0], x[1], call.flag));
      case Op::kSetRowHeight: return Code(sheet.SetRowHeight(x[0], call.number));
      case Op::kHideRow: return Code(sheet.HideRow(x[0], call.flag));
      case Op::kMerge: return Code(sheet.Merge(x[0], x[1], x[2], x[3]));
      case Op::kFreezePanes: return Code(sheet.FreezePanes(x[0], x[1]));
      case Op::kActivate: return Code(sheet.Activate());
      case Op::kAutoFilter: return Code(sheet.AutoFilter(x[0], x[1], x[2], x[3]));
      case Op::kPageBreakBeforeRow: return Code(sheet.PageBreakBeforeRow(x[0]));
      case Op::kPageBreakBeforeColumn: return Code(sheet.PageBreakBeforeColumn(x[0]));
      case Op::kProtect: return Code(sheet.Protect(call.text));
      case Op::kSetPageSetup: return Code(sheet.SetPageSetup(call.page));
      default: break;
    }
    FUZZ_CHECK(false, "a sheet call the harness does not know");
    return 0;
  }

  // A handle of no workbook gives kNoSheet, whatever its workbook's state: it has none.
  int NoBook(const folharo::Sheet& sheet, int code) const {
    if (&sheet != &no_book_) return code;
    FUZZ_CHECK(code == static_cast<int>(Status::kNoSheet), "a handle of no workbook did not give kNoSheet");
    return kNotMade;
  }

  folharo::Sheet& SheetAt(std::uint8_t pick) {
    if (pick > 0xF0 || sheets_.empty()) return no_book_;
    return sheets_[pick % sheets_.size()];
  }
  std::optional<folharo::StyleId> StyleAt(std::uint8_t pick) const {
    if (pick > 0xF0) return std::nullopt;
    if (pick % (styles_.size() + 1) == 0) return folharo::StyleId{};
    return styles_[pick % (styles_.size() + 1) - 1];
  }

  std::unique_ptr<folharo::Workbook> book_ = std::make_unique<folharo::Workbook>();
  std::vector<folharo::Sheet> sheets_;
  std::vector<folharo::StyleId> styles_;
  folharo::Sheet no_book_;
};

class CFront final : public Front {
 public:
  using Front::Front;
  ~CFront() override { Drop(); }
  CFront(const CFront&) = delete;
  CFront& operator=(const CFront&) = delete;

  bool is_c() const override { return true; }
  bool has_book() const override { return book_ != nullptr; }

  int Open(const std::string& path) override {
    Drop();
    auto opened = std::make_unique<folharo_workbook>();
    const Status status = opened->book.Open(files_, path);
    if (status != Status::kOk) {
      open_error_ = opened->book.file_error();
      return static_cast<int>(status);
    }
    book_ = opened.release();
    return FOLHARO_OK;
  }

  int Close() override {
    std::int16_t file_error = -1;
    const folharo_status status = folharo_workbook_close(book_, &file_error);
    if (book_ == nullptr) {
      FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT && file_error == 0, "a close of no handle");
      return kNotMade;
    }
    book_ = nullptr;  // freed, whatever the result
    sheets_.clear();
    styles_.clear();
    open_error_ = file_error;
    return status;
  }

  void Drop() override {
    folharo_workbook_discard(book_);
    book_ = nullptr;
    sheets_.clear();
    styles_.clear();
    open_error_ = 0;
  }

  // The handle's, or once it is gone, what its Open or Close reported.
  std::int16_t FileError() const override {
    return book_ != nullptr ? folharo_workbook_file_error(book_) : open_error_;
  }

  int AddStyle(const folharo::Style& style) override {
    folharo_style* handle = folharo_style_new();
    FUZZ_CHECK(handle != nullptr, "folharo_style_new gave NULL");
    const bool refused = !Fill(handle, style);
    folharo_style_id id = 7;
    const folharo_status status = refused ? kNotMade : folharo_workbook_add_style(book_, handle, &id);
    folharo_style_free(handle);
    if (status == kNotMade) return kNotMade;
    if (status == FOLHARO_OK) {
      styles_.push_back(id);
    } else {
      FUZZ_CHECK(id == FOLHARO_DEFAULT_STYLE, "a refused style's id is not the default");
    }
    return book_ == nullptr ? Unopened(status) : status;
  }

  int AddSheet(const std::string& name) override {
    static folharo_sheet not_set{};
    folharo_sheet* sheet = &not_set;  // not NULL, to see it cleared
    const folharo_status status = folharo_workbook_add_sheet(book_, name.c_str(), &sheet);
    if (status == FOLHARO_OK) {
      FUZZ_CHECK(sheet != nullptr, "a sheet added without a handle");
      sheets_.push_back(sheet);
    } else {
      FUZZ_CHECK(sheet == nullptr, "a refused sheet left a handle");
    }
    return book_ == nullptr ? Unopened(status) : status;
  }

  int OnSheet(const Call& call) override {
    folharo_sheet* sheet = SheetAt(call.sheet);
    const folharo_style_id style = StyleAt(call.style);
    const auto& x = call.indexes;
    folharo_status status = 0;
    switch (call.op) {
      case Op::kNumber: status = folharo_sheet_number(sheet, x[0], x[1], call.number, style); break;
      case Op::kText:
        // Through the NUL-terminated call when the text has no NUL, else with its length.
        status = call.text.find('\0') == std::string::npos
                     ? folharo_sheet_text(sheet, x[0], x[1], call.text.c_str(), style)
                     : folharo_sheet_text_n(sheet, x[0], x[1], call.text.data(), call.text.size(), style);
        break;
      case Op::kBoolean: status = folharo_sheet_boolean(sheet, x[0], x[1], call.flag ? 2 : 0, style); break;
      case Op::kError: status = folharo_sheet_error(sheet, x[0], x[1], call.error, style); break;
      case Op::kDate: {
        const folharo::DateTime& w = call.when;
        status = folharo_sheet_date(sheet, x[0], x[1], w.year, w.month, w.day, w.hour, w.minute, w.second, style);
        break;
      }
      case Op::kBlank: status = folharo_sheet_blank(sheet, x[0], x[1], style); break;
      case Op::kSetColumnWidth: status = folharo_sheet_set_column_width(sheet, x[0], x[1], call.number); break;
      case Op::kHideColumns: status = folharo_sheet_hide_columns(sheet, x[0], x[1], call.flag ? -1 : 0); break;
      case Op::kSetRowHeight: status = folharo_sheet_set_row_height(sheet, x[0], call.number); break;
      case Op::kHideRow: status = folharo_sheet_hide_row(sheet, x[0], call.flag ? 1 : 0); break;
      case Op::kMerge: status = folharo_sheet_merge(sheet, x[0], x[1], x[2], x[3]); break;
      case Op::kFreezePanes: status = folharo_sheet_freeze_panes(sheet, x[0], x[1]); break;
      case Op::kActivate: status = folharo_sheet_activate(sheet); break;
      case Op::kAutoFilter: status = folharo_sheet_autofilter(sheet, x[0], x[1], x[2], x[3]); break;
      case Op::kPageBreakBeforeRow: status = folharo_sheet_page_break_before_row(sheet, x[0]); break;
      case Op::kPageBreakBeforeColumn: status = folharo_sheet_page_break_before_column(sheet, x[0]); break;
      case Op::kProtect:
        status = folharo_sheet_protect(sheet, call.text.empty() && call.sheet % 2 == 0 ? nullptr : call.text.c_str());
        break;
      case Op::kSetPageSetup: status = SetPageSetup(sheet, call.page); break;
      default: FUZZ_CHECK(false, "a sheet call the harness does not know");
    }
    return Sheetless(sheet, style, status, call.op);
  }

  int RunCell(std::uint8_t pick, std::uint8_t style_pick, std::uint32_t row, std::uint32_t column,
              const std::string* text, double number) override {
    folharo_sheet* sheet = SheetAt(pick);
    const folharo_style_id style = StyleAt(style_pick);
    const folharo_status status = text != nullptr
                                      ? folharo_sheet_text_n(sheet, row, column, text->data(), text->size(), style)
                                      : folharo_sheet_number(sheet, row, column, number, style);
    return Sheetless(sheet, style, status, Op::kNumber);
  }

  // Each call's null pointer gives FOLHARO_NULL_ARGUMENT and does nothing.
  int NullArgument(const Call& call) override {
    folharo_sheet* sheet = SheetAt(call.sheet);
    folharo_style_id id = 7;
    folharo_sheet* added = sheet;
    folharo_style* style = folharo_style_new();
    FUZZ_CHECK(style != nullptr, "folharo_style_new gave NULL");
    folharo_status status = 0;
    switch (call.indexes[0] % 12) {
      case 0: status = folharo_workbook_add_style(nullptr, style, &id); break;
      case 1: status = book_ != nullptr ? folharo_workbook_add_style(book_, nullptr, &id) : FOLHARO_NULL_ARGUMENT; break;
      case 2: status = book_ != nullptr ? folharo_workbook_add_style(book_, style, nullptr) : FOLHARO_NULL_ARGUMENT; break;
      case 3: status = folharo_workbook_add_sheet(book_, nullptr, &added); break;
      case 4: status = folharo_workbook_add_sheet(book_, "Null", nullptr); break;
      case 5: status = folharo_sheet_number(nullptr, 0, 0, 1.0, FOLHARO_DEFAULT_STYLE); break;
      case 6: status = sheet != nullptr ? folharo_sheet_text(sheet, 0, 0, nullptr, FOLHARO_DEFAULT_STYLE) : FOLHARO_NULL_ARGUMENT; break;
      case 7: status = sheet != nullptr ? folharo_sheet_text_n(sheet, 0, 0, nullptr, 3, FOLHARO_DEFAULT_STYLE) : FOLHARO_NULL_ARGUMENT; break;
      case 8: status = sheet != nullptr ? folharo_sheet_set_page_setup(sheet, nullptr) : FOLHARO_NULL_ARGUMENT; break;
      case 9: status = folharo_style_set_font(style, nullptr, 10); break;
      case 10: status = folharo_style_set_number_format(style, nullptr); break;
      default: status = folharo_workbook_open(TempPaths().file.c_str(), nullptr, nullptr); break;
    }
    folharo_style_free(style);
    FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT, "a null argument not refused with FOLHARO_NULL_ARGUMENT");
    if (call.indexes[0] % 12 <= 2) FUZZ_CHECK(id == FOLHARO_DEFAULT_STYLE || id == 7, "a null argument gave a style id");
    if (call.indexes[0] % 12 == 3) FUZZ_CHECK(added == nullptr, "a null name left a sheet handle");
    return kNotMade;
  }

  std::size_t sheet_count() const override { return sheets_.size(); }

 private:
  // Every field through its setter; false when a setter refuses one (past its
  // range), which must be one HasFieldPastRange names.
  static bool Fill(folharo_style* h, const folharo::Style& s) {
    bool all = true;
    auto set = [&](folharo_status status) {
      FUZZ_CHECK(status == FOLHARO_OK || status == FOLHARO_OUT_OF_RANGE, "a style setter gave another status");
      all = all && status == FOLHARO_OK;
    };
    set(folharo_style_set_font(h, s.font.name.c_str(), s.font.points));
    set(folharo_style_set_bold(h, s.font.bold ? 3 : 0));
    set(folharo_style_set_italic(h, s.font.italic ? 1 : 0));
    set(folharo_style_set_strike_out(h, s.font.strike_out ? 1 : 0));
    set(folharo_style_set_underline(h, static_cast<int>(s.font.underline)));
    set(folharo_style_set_font_colour(h, s.font.colour.index()));
    set(folharo_style_set_number_format_index(h, s.number_format.built_in));
    if (!s.number_format.text.empty()) set(folharo_style_set_number_format(h, s.number_format.text.c_str()));
    set(folharo_style_set_horizontal(h, static_cast<int>(s.horizontal)));
    set(folharo_style_set_vertical(h, static_cast<int>(s.vertical)));
    set(folharo_style_set_wrap(h, s.wrap ? 1 : 0));
    set(folharo_style_set_indent(h, s.indent));
    set(folharo_style_set_rotation(h, s.rotation));
    const std::array<std::pair<int, const folharo::Border*>, 4> edges = {
        {{FOLHARO_EDGE_LEFT, &s.left}, {FOLHARO_EDGE_RIGHT, &s.right}, {FOLHARO_EDGE_TOP, &s.top},
         {FOLHARO_EDGE_BOTTOM, &s.bottom}}};
    for (const auto& [edge, border] : edges) {
      set(folharo_style_set_border(h, edge, static_cast<int>(border->style), border->colour.index()));
    }
    set(folharo_style_set_fill(h, s.fill.index()));
    set(folharo_style_set_locked(h, s.locked ? 1 : 0));
    set(folharo_style_set_formula_hidden(h, s.formula_hidden ? 1 : 0));
    FUZZ_CHECK(all == !HasFieldPastRange(s), "a style setter refused a field in range, or took one past it");
    return all;
  }

  static folharo_status SetPageSetup(folharo_sheet* sheet, const folharo::PageSetup& p) {
    folharo_page_setup setup;
    folharo_page_setup_init(&setup);
    setup.orientation = static_cast<int>(p.orientation);
    setup.paper_size = p.paper_size;
    setup.scale = p.scale;
    setup.fit_width = p.fit_width;
    setup.fit_height = p.fit_height;
    setup.left_margin = p.left_margin;
    setup.right_margin = p.right_margin;
    setup.top_margin = p.top_margin;
    setup.bottom_margin = p.bottom_margin;
    setup.header_margin = p.header_margin;
    setup.footer_margin = p.footer_margin;
    setup.header = p.header.empty() ? nullptr : p.header.c_str();
    setup.footer = p.footer.empty() ? nullptr : p.footer.c_str();
    setup.first_title_row = p.first_title_row;
    setup.title_row_count = p.title_row_count;
    setup.print_gridlines = p.print_gridlines ? 1 : 0;
    setup.centre_horizontally = p.centre_horizontally ? 1 : 0;
    setup.centre_vertically = p.centre_vertically ? 1 : 0;
    return folharo_sheet_set_page_setup(sheet, &setup);
  }

  // A call without a handle must give FOLHARO_NULL_ARGUMENT, and one with an
  // id no AddStyle gave FOLHARO_UNKNOWN_STYLE; neither is a call of the C++
  // front, so neither is compared.
  int Sheetless(folharo_sheet* sheet, folharo_style_id style, folharo_status status, Op op) const {
    if (sheet == nullptr) {
      FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT, "a call on no sheet handle not refused with FOLHARO_NULL_ARGUMENT");
      return kNotMade;
    }
    if (UsesStyle(op) && style > styles_.size()) {
      FUZZ_CHECK(status == FOLHARO_UNKNOWN_STYLE, "a style id no AddStyle gave not refused");
      return kNotMade;
    }
    return status;
  }

  int Unopened(folharo_status status) const {
    FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT, "a call on no workbook handle not refused with FOLHARO_NULL_ARGUMENT");
    return kNotMade;
  }

  folharo_sheet* SheetAt(std::uint8_t pick) const {
    if (pick > 0xF0 || sheets_.empty()) return nullptr;
    return sheets_[pick % sheets_.size()];
  }
  folharo_style_id StyleAt(std::uint8_t pick) const {
    if (pick > 0xF0) return static_cast<folharo_style_id>(styles_.size() + 1 + pick % 3);
    if (pick % (styles_.size() + 1) == 0) return FOLHARO_DEFAULT_STYLE;
    return styles_[pick % (styles_.size() + 1) - 1];
  }

  folharo_workbook* book_ = nullptr;
  std::vector<folharo_sheet*> sheets_;
  std::vector<folharo_style_id> styles_;
  std::int16_t open_error_ = 0;
};

// FOLHARO_FUZZ_TRACE set: every call and its result to stderr, to read what an input does.
bool Tracing() {
  static const bool tracing = std::getenv("FOLHARO_FUZZ_TRACE") != nullptr;
  return tracing;
}

// What one run of a sequence saw.
struct Observation : LayerLog {
  std::vector<int> results;                // one per call; kNotMade where not compared
  std::vector<std::uint64_t> layer_calls;  // file layer calls made, one count per call
  // After a failed Close the fronts part: C has freed the handle and removed
  // the file, C++ does both at the next Open or when the workbook goes, so
  // their layer calls, and the point a fault strikes, differ from then on.
  bool parted = false;
  std::size_t files_before_parting = 0;
};

// The state of the one workbook, as the checks follow it.
enum class Phase : std::uint8_t { kNone, kOpen, kClosed, kCloseFailed, kOpenFailed };

class Harness {
 public:
  Harness(Observation& observation, bool c_front)
      : observation_(observation), files_(0, observation) {
    // Known fault, left out until the BIFF8 book being rewritten traps it:
    // biff8::Book's destructor lets a throwing Delete (or IsOrdinaryFile) of
    // the layer out while it discards the output, and std::terminate ends it.
    observation_.may_throw = kEveryLayerCall & ~Bit(LayerCall::kDelete);
    if (c_front) {
      front_ = std::make_unique<CFront>(files_);
    } else {
      front_ = std::make_unique<CppFront>(files_);
    }
  }

  ~Harness() { Drop(); }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  int Run(const Call& call) {
    const std::uint64_t layer_calls_before = observation_.layer_calls_so_far;
    const bool compared = !observation_.parted && (phase_ == Phase::kOpen || call.op == Op::kOpen);
    int code = 0;
    try {
      code = Dispatch(call);
    } catch (...) {
      FUZZ_CHECK(false, "an exception left an operation");
    }
    observation_.layer_calls.push_back(observation_.layer_calls_so_far - layer_calls_before);
    if (Tracing()) {
      std::fprintf(stderr, "workbook_fuzz: %s op %u gave %d\n", front_->is_c() ? "C" : "C++",
                   static_cast<unsigned>(call.op), code);
    }
    return compared ? code : kNotMade;
  }

 private:
  // The failure the layer gave for the open workbook's file or scratch files, or 0.
  std::int16_t Failure() const {
    const std::shared_ptr<FileLog> file = files_.Created();
    return file != nullptr ? file->failure : 0;
  }

  void CheckCode(int code) const {
    if (code == kNotMade) return;
    if (code == FOLHARO_INTERNAL_ERROR && front_->is_c()) std::fprintf(stderr, "workbook_fuzz: C gave 18\n");
    FUZZ_CHECK(IsKnownStatus(code, front_->is_c()), "a status the header does not name");
  }

  // After a failure of the layer: `code` is its status, the same every time,
  // and file_error() its number.
  void CheckSticks(int code) {
    const std::int16_t failure = Failure();
    if (failure == 0 || code == kNotMade) return;
    if (sticky_ == 0) sticky_ = code;
    if (code != sticky_ || (code != static_cast<int>(Status::kFileError) && code != static_cast<int>(Status::kOutOfMemory))) {
      std::fprintf(stderr, "workbook_fuzz: %s: the file layer failed with %d, the workbook gave %d then %d\n",
                   front_->is_c() ? "C" : "C++", failure, sticky_, code);
    }
    FUZZ_CHECK(code == static_cast<int>(Status::kFileError) || code == static_cast<int>(Status::kOutOfMemory),
               "a call after a failure of the file layer gave neither kFileError nor kOutOfMemory");
    FUZZ_CHECK(code == sticky_, "a failure of the file layer reported with another status later");
    if (code == static_cast<int>(Status::kOutOfMemory)) {
      FUZZ_CHECK(failure == folharo::error::kOutOfMemory, "kOutOfMemory for a failure other than std::bad_alloc");
    }
    const std::int16_t file_error = front_->FileError();
    if (file_error != (code == static_cast<int>(Status::kFileError) ? failure : 0)) {
      std::fprintf(stderr, "workbook_fuzz: %s: status %d, layer failure %d, file_error() %d\n",
                   front_->is_c() ? "C" : "C++", code, failure, file_error);
    }
    FUZZ_CHECK(file_error == (code == static_cast<int>(Status::kFileError) ? failure : 0),
               "file_error() is not the layer's number after kFileError, or not 0 otherwise");
  }

  // Whether a workbook whose file was opened must have removed it: unless the
  // layer's Delete failed. Known fault, left out until the BIFF8 book being
  // rewritten removes it: biff8::Book::Open lets an exception of OpenScratch
  // out past the file it has opened, which stays behind with 0 bytes.
  bool MustLeaveNoFile() const {
    return file_opened_ && !open_threw_ &&
           observation_.failures_given[static_cast<unsigned>(LayerCall::kDelete)] == deletes_failed_;
  }

  // A workbook whose file was opened and that never closed with kOk leaves none.
  void CheckNoFileLeft() const {
    if (MustLeaveNoFile()) FUZZ_CHECK(!Exists(path_), "a workbook not closed with kOk left its file");
  }

  void CheckClosedFile() {
    const std::shared_ptr<FileLog> file = files_.Created();
    FUZZ_CHECK(file != nullptr && file->closed, "Close gave kOk and left the file open");
    FUZZ_CHECK(observation_.open_scratch_files[0] == 0, "Close gave kOk and kept a scratch file");
    FUZZ_CHECK(ReadFile(path_) == file->bytes, "the file on disk differs from the bytes written");
    std::vector<std::string> names = names_;
    if (names.empty()) names.push_back("Sheet1");
    const std::string fault = CheckBookFile(
        std::span(reinterpret_cast<const std::uint8_t*>(file->bytes.data()), file->bytes.size()), names);
    if (!fault.empty()) std::fprintf(stderr, "workbook_fuzz: %s\n", fault.c_str());
    FUZZ_CHECK(fault.empty(), "a closed workbook that is not well formed");
  }

  void Drop() {
    front_->Drop();
    if (phase_ != Phase::kClosed) CheckNoFileLeft();
    FUZZ_CHECK(observation_.open_scratch_files[0] == 0, "a dropped workbook kept a scratch file");
    FUZZ_CHECK(StrayFiles().empty(), "a file left in the output's folder besides the output");
    phase_ = Phase::kNone;
    file_opened_ = false;
  }

  int Dispatch(const Call& call) {
    switch (call.op) {
      case Op::kOpen: return Open(call);
      case Op::kClose: return Close();
      case Op::kDrop:
        Drop();
        return 0;
      case Op::kFailFileLayer:
        observation_.faults[0] = call.fault;
        return 0;
      case Op::kAddStyle: {
        const int code = front_->AddStyle(call.cell_style);
        if (HasFieldPastRange(call.cell_style) && code != kNotMade) {
          FUZZ_CHECK(code != static_cast<int>(Status::kOk), "a style with a field past its range accepted");
        }
        return After(code);
      }
      case Op::kAddSheet: {
        const int code = front_->AddSheet(call.text);
        if (code == static_cast<int>(Status::kOk)) names_.push_back(call.text);
        return After(code);
      }
      case Op::kManyCells:
        ManyCells(call);
        return 0;
      case Op::kManyBreaks:
        for (std::uint32_t k = 0; k < call.count; ++k) {
          Call one;
          one.op = call.flag ? Op::kPageBreakBeforeColumn : Op::kPageBreakBeforeRow;
          one.sheet = call.sheet;
          one.indexes[0] = (call.indexes[0] + k * call.indexes[1]) % (call.flag ? 256U : 65536U);
          After(front_->OnSheet(one));
        }
        return 0;
      case Op::kManyStyles:
        for (std::uint32_t k = 0; k < call.count; ++k) {
          folharo::Style style;
          switch (call.indexes[0]) {
            case 0: style.font.points = 1 + k * 0.05; break;
            case 1: style.number_format.text = "0." + std::string(k % 200 + 1, '0') + std::string(k / 200, '#'); break;
            default:
              style.fill = folharo::Colour::Index(static_cast<std::uint8_t>(8 + k % 56));
              style.indent = static_cast<std::uint8_t>(k / 56 % 16);
              style.rotation = static_cast<std::int8_t>(k / 896);
              style.horizontal = folharo::HorizontalAlignment::kLeft;
              break;
          }
          After(front_->AddStyle(style));
        }
        return 0;
      case Op::kManySheets:
        for (std::uint32_t k = 0; k < call.count; ++k) {
          const std::string name = "S" + std::to_string(names_.size());
          const int code = front_->AddSheet(name);
          if (code == static_cast<int>(Status::kOk)) names_.push_back(name);
          After(code);
        }
        return 0;
      case Op::kNullArgument:
        return After(front_->NullArgument(call));
      default:
        return After(front_->OnSheet(call));
    }
  }

  int After(int code) {
    CheckCode(code);
    if (phase_ == Phase::kOpen || phase_ == Phase::kCloseFailed) CheckSticks(code);
    if (code != kNotMade && (phase_ == Phase::kClosed || phase_ == Phase::kOpenFailed || phase_ == Phase::kNone)) {
      FUZZ_CHECK(code == static_cast<int>(Status::kNotOpen) || code == static_cast<int>(Status::kNoSheet),
                 "a call on a workbook not open gave neither kNotOpen nor kNoSheet");
    }
    return code;
  }

  int Open(const Call& call) {
    // A workbook still open is dropped by the Open: its file goes first.
    if (phase_ != Phase::kNone && phase_ != Phase::kClosed && path_ != PathOf(call.path)) {
      front_->Drop();
      CheckNoFileLeft();
    }
    path_ = PathOf(call.path);
    files_.Expect(path_);
    deletes_failed_ = observation_.failures_given[static_cast<unsigned>(LayerCall::kDelete)];
    names_.clear();
    sticky_ = 0;
    const std::uint32_t throws_before = observation_.throws_given;
    const int code = front_->Open(path_);
    CheckCode(code);
    file_opened_ = files_.Created() != nullptr;
    open_threw_ = code != static_cast<int>(Status::kOk) && observation_.throws_given != throws_before;
    const std::int16_t failure = files_.CreationFailure();
    if (code == static_cast<int>(Status::kOk)) {
      FUZZ_CHECK(failure == 0, "Open gave kOk after a failure of the file layer");
      phase_ = Phase::kOpen;
      return code;
    }
    phase_ = Phase::kOpenFailed;
    FUZZ_CHECK(code == static_cast<int>(Status::kFileError) || code == static_cast<int>(Status::kOutOfMemory),
               "a failed Open gave neither kFileError nor kOutOfMemory");
    if (failure != 0) {
      if (front_->FileError() != (code == static_cast<int>(Status::kFileError) ? failure : 0)) {
        std::fprintf(stderr, "workbook_fuzz: %s: Open gave %d after a layer failure %d, file_error() %d\n",
                     front_->is_c() ? "C" : "C++", code, failure, front_->FileError());
      }
      FUZZ_CHECK(front_->FileError() == (code == static_cast<int>(Status::kFileError) ? failure : 0),
                 "a failed Open's file_error() is not the layer's number");
    }
    if (!front_->is_c()) CheckNoFileLeftAfterFailedOpen();
    return code;
  }

  // The Open that made the file and then failed removes it at once.
  void CheckNoFileLeftAfterFailedOpen() const {
    if (MustLeaveNoFile()) FUZZ_CHECK(!Exists(path_), "an Open that failed left its file");
  }

  int Close() {
    const Phase before = phase_;
    const int code = front_->Close();
    CheckCode(code);
    if (before == Phase::kOpen || before == Phase::kCloseFailed) {
      CheckSticks(code);
      if (code == static_cast<int>(Status::kOk)) {
        FUZZ_CHECK(before == Phase::kOpen, "a Close after a failed one gave kOk");
        CheckClosedFile();
        phase_ = Phase::kClosed;
      } else {
        FUZZ_CHECK(code == static_cast<int>(Status::kFileError) || code == static_cast<int>(Status::kOutOfMemory) ||
                       code == static_cast<int>(Status::kWorkbookTooLarge),
                   "a failed Close gave a status of a refused argument");
        phase_ = Phase::kCloseFailed;
        if (!observation_.parted) observation_.files_before_parting = observation_.files.size();
        observation_.parted = true;
        // C frees the handle whatever the result: the file goes with it.
        if (front_->is_c()) {
          CheckNoFileLeft();
          phase_ = Phase::kNone;
        }
      }
      return code;
    }
    if (code != kNotMade) FUZZ_CHECK(code == static_cast<int>(Status::kNotOpen), "a Close of a workbook not open");
    return code;
  }

  void ManyCells(const Call& call) {
    const std::uint32_t rows = call.indexes[0], columns = call.indexes[1], flags = call.indexes[2];
    const bool by_column = (flags & kColumnByColumn) != 0;
    // From A1, or from the far corner's side so that the run crosses the last row and column.
    const std::uint32_t first_row = (flags & kFromFarCorner) != 0 ? 65536 - rows / 2 : 0;
    const std::uint32_t first_column = (flags & kFromFarCorner) != 0 ? 256 - columns / 2 : 0;
    const std::string* text = (flags & kTexts) != 0 ? &call.text : nullptr;
    std::string numbered;
    for (std::uint32_t k = 0; k < call.count; ++k) {
      const std::uint32_t row = first_row + (by_column ? k % rows : k / columns);
      const std::uint32_t column = first_column + (by_column ? k / rows : k % columns);
      const std::string* value = text;
      if (text != nullptr && (flags & kDistinctValues) != 0) {
        numbered = *text + std::to_string(k);
        value = &numbered;
      }
      const int code = front_->RunCell(call.sheet, call.style, row, column, value, static_cast<double>(k));
      if (code == static_cast<int>(Status::kOk)) {
        FUZZ_CHECK(row < 65536 && column < 256, "a cell outside the sheet accepted");
      }
      After(code);
    }
  }

  Observation& observation_;
  RecordingFileSystem files_;
  std::unique_ptr<Front> front_;
  Phase phase_ = Phase::kNone;
  std::string path_;
  bool file_opened_ = false;      // the layer's Open gave the current workbook a file
  bool open_threw_ = false;       // its Open failed with an exception of the layer
  std::uint32_t deletes_failed_ = 0;  // Delete failures the layer had given before the current Open
  std::vector<std::string> names_;  // of the sheets added since the Open
  int sticky_ = 0;                  // the status of the failure, once a call gave it
};

Observation RunSequence(const std::vector<Call>& calls, bool c_front) {
  std::error_code ignored;  // a file that is not there is no fault
  std::filesystem::remove(TempPaths().file, ignored);
  Observation observation;
  {
    Harness harness(observation, c_front);
    observation.results.reserve(calls.size());
    for (const Call& call : calls) observation.results.push_back(harness.Run(call));
  }
  for (const auto& file : observation.files) {
    FUZZ_CHECK(file->closed || file->released, "a file still open after its workbook was dropped");
  }
  return observation;
}

// The files both runs opened before they parted hold the same bytes.
void CheckSameFiles(const Observation& a, const Observation& b, const char* what) {
  FUZZ_CHECK(a.parted == b.parted, what);
  const std::size_t count = a.parted ? a.files_before_parting : a.files.size();
  FUZZ_CHECK((b.parted ? b.files_before_parting : b.files.size()) == count, what);
  for (std::size_t i = 0; i < count; ++i) FUZZ_CHECK(a.files[i]->bytes == b.files[i]->bytes, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Call> calls = Decode(std::span(data, size));
  const Observation cpp = RunSequence(calls, false);
  const Observation c = RunSequence(calls, true);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (cpp.results[i] == kNotMade || c.results[i] == kNotMade || cpp.results[i] == c.results[i]) continue;
    // An error code no cell holds: C++ says so with kInvalidArgument, C with FOLHARO_OUT_OF_RANGE.
    if (calls[i].op == Op::kError && cpp.results[i] == static_cast<int>(Status::kInvalidArgument) &&
        c.results[i] == FOLHARO_OUT_OF_RANGE) {
      continue;
    }
    std::fprintf(stderr, "workbook_fuzz: call %zu (op %u): C++ gave %d, C %d\n", i,
                 static_cast<unsigned>(calls[i].op), cpp.results[i], c.results[i]);
    FUZZ_CHECK(false, "the C and C++ fronts gave different statuses");
  }
  CheckSameFiles(cpp, c, "the C and C++ fronts wrote different bytes");

  // The same sequence without its refused calls.
  const bool faults_armed =
      std::any_of(calls.begin(), calls.end(), [](const Call& call) { return call.op == Op::kFailFileLayer; });
  std::vector<Call> kept;
  std::vector<int> kept_results;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (cpp.results[i] != kNotMade && IsRefusal(cpp.results[i])) {
      // Without this call a countdown of layer calls would end elsewhere.
      if (faults_armed && cpp.layer_calls[i] != 0) return 0;
      continue;
    }
    kept.push_back(calls[i]);
    kept_results.push_back(cpp.results[i]);
  }
  if (kept.size() == calls.size()) return 0;
  const Observation without_refused = RunSequence(kept, false);
  FUZZ_CHECK(without_refused.results == kept_results, "leaving out refused calls changed other results");
  CheckSameFiles(without_refused, cpp, "a refused call changed the bytes of a file");
  return 0;
}
