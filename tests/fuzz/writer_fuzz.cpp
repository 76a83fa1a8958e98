// libFuzzer harness for clsExcelFile, and the C interface's functions over it
// (folharo_excel_file_*, folharo.h).
//
// An input decodes into a sequence of calls on two writers: every operation of
// the class, with arguments drawn from edge values (range limits, extreme and
// non-finite doubles, 255- and 256-character and malformed UTF-8 texts) or
// taken raw from the input. Calls come in any order: before CreateFile, after
// CloseFile, a second CreateFile, a writer destroyed with its file open, runs
// of thousands of cells. Every sequence runs twice, with writers of each file
// format: BIFF2 and BIFF8, and in each a second time with every call through
// its C function on the writer's handle (a text holding a NUL, which a C string
// cannot carry, goes to the class).
//
// Each writer gets the recording file layer of fault_file_layer.hpp; a call of
// the input arms a fault in a writer's layer. The checks:
//  - no crash, no sanitizer report, no exception out of a writer operation;
//  - result codes are 0 or error numbers of errors.hpp; a DynamicValue result
//    is the 16-bit 0 or a non-zero 32-bit error number; MKI gives 2 bytes;
//  - a writer writes only into files it opened itself, never after closing one,
//    and never leaves one open once it is destroyed or opens the next;
//  - a writer asks for scratch files only beside the file it creates, reads
//    only bytes it appended, and holds none once destroyed or closed with 0;
//    the folder holds no file but the outputs at the end;
//  - after a CloseFile that returns 0 on an open file, that file is closed, the
//    bytes on disk are the bytes written, and they form a file of the format:
//    BIFF2: BOF 09 00 04 00 02 00 10 00 first, record heads whose lengths
//    match their bodies, and EOF 0A 00 00 00 last and nowhere else;
//    BIFF8: a well-formed compound file whose Workbook stream is a well-formed
//    record sequence (support/biff8_file_check.hpp); with a password, FILEPASS
//    verifies it;
//  - a failure the layer gives for a file sticks: the writing call during
//    which it happens (CreateFile for Delete, Open and OpenScratch), every
//    later writing call on that file and every CloseFile until the next
//    CreateFile give a code other than 0, and that failure's number unless
//    they are refused: the error number, 7 for std::bad_alloc, 57 for
//    std::runtime_error;
//  - each C function gives its class's result and writes the same bytes;
//  - a refused call (5, 6, 13 or 52) has no effect at all. Writes are buffered,
//    so a refused call's bytes could sit in the buffer unseen at the time of
//    the call. The sequence is therefore run a second time with the refused
//    calls left out: every file must receive exactly the same bytes, and every
//    remaining call must return the same result. (An encrypted BIFF8 file has
//    a random salt: its stream is compared deciphered.) Faults are counted
//    in calls of the file layer, so with a fault armed the second run is made
//    only when no refused call reached the layer: then both runs reach the
//    fault at the same point.

#include <folharo/clsExcelFile.hpp>
#include <folharo/errors.hpp>
#include <folharo/folharo.h>

#include "biff8/md5.hpp"
#include "biff8/rc4_encryption.hpp"
#include "capi/handles.hpp"
#include "fuzz/fault_file_layer.hpp"
#include "fuzz/file_bytes.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/input_reader.hpp"
#include "support/biff8_file_check.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace {

using folharo::DynamicValue;
using folharo::FileFormat;
using namespace folharo::fuzz;

// ---------------------------------------------------------------------------
// Decoding the input.

constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

constexpr std::array<std::int32_t, 53> kEdgeInt32 = {
    0,     1,     2,     3,      4,      -1,     -2,     5,      6,      7,     10,    12,     23,
    24,    38,    39,    40,     41,     63,     64,     127,    128,    129,   192,   193,    195,
    255,   256,   257,   1000,   16382,  16383,  16384,  32766,  32767,  32768, 32769, -32767, -32768,
    -32769, 65535, 65536, 65537, 98304, 98305, -65536, 1 << 24, kInt32Max, kInt32Min, kInt32Max - 1,
    kInt32Min + 1, 20, 16385};

constexpr std::array<std::int16_t, 24> kEdgeInt16 = {
    0, 1, -1, 2, 10, 14, 16, 18, 30, 127, 128, -128, -129, 255, 256, 1638, 1639, -1638, -1639, 4660,
    32767, -32768, -32767, 5};

const std::array<double, 38> kEdgeDouble = {
    0.0, -0.0, 1.0, 1.5, -1.5, 0.5, 2.5, -2.5, 32767.0, 32767.5, 32767.49, -32768.0, -32768.5,
    -32768.51, 65536.0, 12123.456, 36906.0, 36906.75, -1.0, 1e15, 1e-5, 1e20, -1e20, 1e308, -1e308,
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(), std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    2958465.999988426,  // 31 December 9999, 23:59:59
    2958466.0, -657434.0, -657435.0, 0.1, 1e-300, 0.999999999999};

const std::array<std::string, 27> kEdgeText = {
    "",
    "Arial",
    "secret",
    "abcdefghijklmno",   // 15 characters: the longest password
    "abcdefghijklmnop",  // 16
    "12,345.6",
    " -1e5 ",
    "1e400",
    "1,5",
    "abc",
    "\xE2\x82\xAC",              // euro sign: one Windows-1252 byte
    "\xE6\x97\xA5\xE6\x9C\xAC",  // two characters Windows-1252 lacks
    "\xC3",                      // truncated sequence
    "\x80",                      // stray continuation byte
    "\xC0\x80",                  // overlong NUL
    "\xED\xA0\x80",              // surrogate
    "\xF4\x90\x80\x80",          // above U+10FFFF
    std::string(1, '\0'),
    std::string(255, 'a'),
    std::string(256, 'a'),
    [] { std::string s; for (int i = 0; i < 255; ++i) s += "\xC3\xA9"; return s; }(),  // 255 x e-acute
    [] { std::string s; for (int i = 0; i < 256; ++i) s += "\xC3\xA9"; return s; }(),
    "15/01/2001",
    "32767.5",
    std::string(32767, 'x'),  // the longest BIFF8 cell text
    std::string(32768, 'x'),
    [] { std::string s; for (int i = 0; i < 16384; ++i) s += "\xF0\x9D\x84\x9E"; return s; }()};  // 32768 UTF-16 units

std::int32_t DecodeInt32(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeInt32[tag % kEdgeInt32.size()];
  return in.Raw<std::int32_t>();
}

std::int16_t DecodeInt16(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeInt16[tag % kEdgeInt16.size()];
  return in.Raw<std::int16_t>();
}

double DecodeDouble(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xC0) return kEdgeDouble[tag % kEdgeDouble.size()];
  return in.Raw<double>();
}

std::string DecodeText(InputReader& in) {
  const std::uint8_t tag = in.Byte();
  if (tag < 0xA0) return kEdgeText[tag % kEdgeText.size()];
  if (tag < 0xE0) return in.RawText(in.Byte());  // raw bytes, malformed or not
  // A run of one character, its length near the 255 limit or anywhere below it.
  const std::size_t count = std::size_t{in.Byte()} + (tag & 0x0F);
  const std::string unit = (tag & 0x10) != 0 ? "\xC3\xA9" : "x";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

DynamicValue DecodeValue(InputReader& in) {
  switch (in.Byte() % 6) {
    case 0: return DynamicValue();
    case 1: return DynamicValue(DecodeInt16(in));
    case 2: return DynamicValue(DecodeInt32(in));
    case 3: return DynamicValue(DecodeDouble(in));
    case 4: return DynamicValue::FromDate(DecodeDouble(in));
    default: return DynamicValue(DecodeText(in));
  }
}

enum class Op : std::uint8_t {
  kCreateFile,
  kCloseFile,
  kInsertHorizPageBreak,
  kWriteValue,
  kSetMargin,
  kSetColumnWidth,
  kSetFont,
  kSetHeader,
  kSetFooter,
  kSetFilePassword,
  kPrintGridLines,
  kProtectSpreadsheet,
  kWriteDefaultFormats,
  kMKI,
  kSetDefaultRowHeight,
  kSetRowHeight,
  kReplaceWriter,   // destroys the writer, open file and all, and makes a new one
  kManyPageBreaks,  // thousands of InsertHorizPageBreak, up to and past the limits
  kFailFileLayer,   // arms a fault in the writer's file layer
  kManyCells,       // a grid of WriteValue, row by row or column by column
};
constexpr unsigned kOpCount = 20;

struct Call {
  Op op{};
  unsigned writer = 0;          // 0 or 1
  bool folder_as_file = false;  // CreateFile: the name of an existing folder
  std::array<std::int32_t, 7> ints{};
  std::int16_t int16 = 0;
  std::uint8_t column_low = 0;
  std::uint8_t column_high = 0;
  double number = 0.0;
  std::string text;
  DynamicValue value;
  FaultPlan fault;
};

constexpr std::array<std::int32_t, 8> kManyBreakCounts = {100, 16381, 16382, 16383, 16384, 32766, 32767, 32768};
constexpr std::size_t kMaxCalls = 4'096;
// Rows and columns of a run of cells: the 65,536 rows in row order, the
// 400 x 12 column by column, the edges of both formats.
constexpr std::array<std::int32_t, 10> kManyCellRows = {1, 2, 12, 255, 256, 400, 4096, 16384, 16385, 65536};
constexpr std::array<std::int32_t, 6> kManyCellColumns = {1, 2, 12, 255, 256, 257};
// The cells of all runs of one input and the bytes of their texts, so that an
// input stays quick to run.
constexpr std::int32_t kManyCellBudget = 1 << 16;
constexpr std::int32_t kManyCellTextBudget = 1 << 22;
constexpr std::int32_t kColumnByColumn = 1, kDistinctValues = 2;  // flags of a run

struct Scenario {
  folharo::LocaleRules locale;
  std::vector<Call> calls;
};

folharo::LocaleRules DecodeLocale(std::uint8_t tag) {
  using folharo::DateOrder;
  switch (tag % 6) {
    case 0: return {};
    case 1: return {",", ".", DateOrder::DayMonthYear, "/"};
    case 2: return {".", ",", DateOrder::MonthDayYear, "/"};
    case 3: return {".", " ", DateOrder::YearMonthDay, "-"};
    case 4: return {",", "\xC2\xA0", DateOrder::DayMonthYear, "."};  // no-break space
    default: return {"", "", DateOrder::DayMonthYear, ""};
  }
}

Scenario Decode(std::span<const std::uint8_t> data) {
  InputReader in(data);
  Scenario scenario;
  scenario.locale = DecodeLocale(in.Byte());
  std::int32_t cell_budget = kManyCellBudget;
  std::int32_t text_budget = kManyCellTextBudget;
  while (!in.AtEnd() && scenario.calls.size() < kMaxCalls) {
    const std::uint8_t head = in.Byte();
    Call call;
    call.writer = head & 1U;
    call.op = static_cast<Op>((head >> 1) % kOpCount);
    switch (call.op) {
      case Op::kCreateFile:
        call.folder_as_file = in.Byte() % 8 == 7;
        break;
      case Op::kCloseFile:
      case Op::kWriteDefaultFormats:
      case Op::kReplaceWriter:
        break;
      case Op::kInsertHorizPageBreak:
        call.ints[0] = DecodeInt32(in);
        break;
      case Op::kWriteValue:
        // ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, CellFormat; then value.
        for (auto& argument : call.ints) argument = DecodeInt32(in);
        call.value = DecodeValue(in);
        break;
      case Op::kSetMargin:
        call.ints[0] = DecodeInt32(in);
        call.number = DecodeDouble(in);
        break;
      case Op::kSetColumnWidth:
        call.column_low = in.Byte();
        call.column_high = in.Byte();
        call.int16 = DecodeInt16(in);
        break;
      case Op::kSetFont:
        call.text = DecodeText(in);
        call.int16 = DecodeInt16(in);
        call.ints[0] = DecodeInt32(in);
        break;
      case Op::kSetHeader:
      case Op::kSetFooter:
      case Op::kSetFilePassword:
        call.text = DecodeText(in);
        break;
      case Op::kPrintGridLines:
      case Op::kProtectSpreadsheet:
      case Op::kMKI:
      case Op::kSetDefaultRowHeight:
        call.int16 = DecodeInt16(in);
        break;
      case Op::kSetRowHeight:
        call.ints[0] = DecodeInt32(in);
        call.int16 = DecodeInt16(in);
        break;
      case Op::kManyPageBreaks:
        // Count, first row offset and step between rows.
        call.ints[0] = kManyBreakCounts[in.Byte() % kManyBreakCounts.size()];
        call.ints[1] = in.Raw<std::uint16_t>();
        call.ints[2] = in.Raw<std::uint16_t>();
        break;
      case Op::kFailFileLayer:
        call.fault = DecodeFault(in);
        break;
      case Op::kManyCells: {
        // Rows, columns, flags, ValueType, the value; the cells are those the budgets leave.
        call.ints[0] = kManyCellRows[in.Byte() % kManyCellRows.size()];
        call.ints[1] = kManyCellColumns[in.Byte() % kManyCellColumns.size()];
        call.ints[2] = in.Byte();
        call.ints[3] = in.Byte() % 3;
        call.value = DecodeValue(in);
        const auto* text = std::get_if<std::string>(&call.value.storage());
        const std::int32_t text_bytes = text != nullptr ? static_cast<std::int32_t>(text->size()) + 8 : 0;  // 8: a number added
        const std::int32_t count = std::min(call.ints[0] * call.ints[1], cell_budget);
        call.ints[4] = text_bytes == 0 ? count : std::min(count, text_budget / text_bytes);
        cell_budget -= call.ints[4];
        text_budget -= call.ints[4] * text_bytes;
        break;
      }
    }
    scenario.calls.push_back(std::move(call));
  }
  return scenario;
}


// What one run of a scenario saw.
struct Observation : LayerLog {
  FileFormat format = FileFormat::kBiff2;
  bool through_c = false;  // each call through its C function (folharo.h) on the writer's handle
  std::vector<std::int32_t> results;       // one per call
  std::vector<std::uint64_t> layer_calls;  // file layer calls made, one count per call
};

// ---------------------------------------------------------------------------
// Running a scenario.

struct Paths {
  std::filesystem::path folder;
  std::array<std::string, 2> files;
};

const Paths& TempPaths() {
  static const Paths paths = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "folharo-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    Paths made;
    made.folder = pattern;
    made.files = {(made.folder / "writer0.xls").string(), (made.folder / "writer1.xls").string()};
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TempPaths().folder, ignored);
    });
    return made;
  }();
  return paths;
}

bool IsKnownCode(std::int32_t code) {
  namespace e = folharo::error;
  constexpr std::array<std::int16_t, 13> kKnown = {
      e::kNone,          e::kInvalidCall,   e::kOverflow,  e::kOutOfMemory,  e::kTypeMismatch,
      e::kBadFileNumber, e::kFileNotFound,  e::kDeviceIo,  e::kDiskFull,     e::kTooManyFiles,
      e::kPermissionDenied, e::kPathFileAccess, e::kPathNotFound};
  return std::find(kKnown.begin(), kKnown.end(), code) != kKnown.end();
}

bool IsRefusal(std::int32_t code) {
  namespace e = folharo::error;
  return code == e::kInvalidCall || code == e::kOverflow || code == e::kTypeMismatch ||
         code == e::kBadFileNumber;
}

const char* FormatName(FileFormat format) { return format == FileFormat::kBiff8 ? "BIFF8" : "BIFF2"; }

// The sheet's rows and columns, numbered from 1.
std::int32_t RowCount(FileFormat format) { return format == FileFormat::kBiff8 ? 65536 : 16384; }
bool IsRow(FileFormat format, std::int32_t n) { return n >= 1 && n <= RowCount(format); }
bool IsColumn(std::int32_t n) { return n >= 1 && n <= 256; }

// The result code a DynamicValue carries: the 16-bit 0 or a 32-bit error number.
std::int32_t CodeOf(const DynamicValue& result) {
  if (result.kind() == DynamicValue::Kind::Integer16) {
    FUZZ_CHECK(std::get<std::int16_t>(result.storage()) == 0, "a 16-bit result other than 0");
    return 0;
  }
  FUZZ_CHECK(result.kind() == DynamicValue::Kind::Integer32, "a result that is neither 16- nor 32-bit");
  const std::int32_t code = std::get<std::int32_t>(result.storage());
  FUZZ_CHECK(code != 0, "a failure result holding 0");
  return code;
}

std::uint16_t Word(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                    (std::to_integer<unsigned>(bytes[at + 1]) << 8));
}

std::span<const std::uint8_t> AsUint8(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The Workbook stream of a BIFF8 file deciphered with `password`, its FILEPASS
// body blanked (it holds the random salt); the stream as it is without one.
// Empty when the file is no well-formed compound file.
std::vector<std::uint8_t> ClearStream(std::span<const std::byte> file, const std::string& password) {
  namespace check = folharo::testing::biff8_check;
  check::Container container = check::ReadContainer(AsUint8(file));
  if (!container.error.empty()) return {};
  std::vector<std::uint8_t>& stream = container.stream;
  if (password.empty()) return stream;
  std::optional<folharo::biff8::Rc4Encryption> cipher;
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t number = check::U16(stream, at);
    const std::size_t length = check::U16(stream, at + 2);
    if (at + 4 + length > stream.size()) break;
    const std::span<std::uint8_t> body = std::span(stream).subspan(at + 4, length);
    if (number == 0x002F && length == 54 && !cipher) {
      folharo::biff8::Salt salt{};
      std::copy_n(body.begin() + 6, salt.size(), salt.begin());
      cipher = folharo::biff8::Rc4Encryption::FromPassword(password, salt, salt);
      FUZZ_CHECK(cipher.has_value(), "a file encrypted with a password the encryption refuses");
      // The verifier and its MD5, deciphered with the block-0 key stream, agree.
      std::array<std::uint8_t, 32> verifier{};
      std::copy_n(body.begin() + 22, verifier.size(), verifier.begin());
      folharo::biff8::Rc4Encryption(*cipher).Apply(0, verifier);
      const folharo::biff8::Md5Digest hash = folharo::biff8::Md5Of(std::span(verifier).first(16));
      FUZZ_CHECK(std::equal(hash.begin(), hash.end(), verifier.begin() + 16), "FILEPASS does not verify the password");
      std::fill(body.begin(), body.end(), 0);
    } else if (cipher) {
      cipher->ApplyToRecordBody(at + 4, number, body);
    }
    if (number == 0 && length == 0) break;  // the zero padding after the sheet's EOF
    at += 4 + length;
  }
  FUZZ_CHECK(cipher.has_value(), "a password accepted but no FILEPASS written");
  return stream;
}

void CheckWorkbook(std::span<const std::byte> bytes, const std::string& password) {
  const std::string fault = folharo::testing::biff8_check::CheckBiff8File(AsUint8(bytes));
  if (!fault.empty()) {
    std::fprintf(stderr, "writer_fuzz: %s\n", fault.c_str());
    FUZZ_CHECK(false, "a closed BIFF8 file that is not well formed");
  }
  FUZZ_CHECK(!ClearStream(bytes, password).empty(), "a closed BIFF8 file whose stream cannot be read");
}

void CheckWorksheet(std::span<const std::byte> bytes) {
  constexpr std::array<unsigned, 8> kBof = {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00};
  FUZZ_CHECK(bytes.size() >= kBof.size() + 4, "a closed file shorter than BOF and EOF");
  for (std::size_t i = 0; i < kBof.size(); ++i) {
    FUZZ_CHECK(std::to_integer<unsigned>(bytes[i]) == kBof[i], "a closed file that does not start with BOF");
  }
  std::size_t at = 0;
  bool eof_seen = false;
  while (at < bytes.size()) {
    FUZZ_CHECK(!eof_seen, "a record after EOF");
    FUZZ_CHECK(bytes.size() - at >= 4, "a record head cut short");
    const std::uint16_t number = Word(bytes, at);
    const std::uint16_t length = Word(bytes, at + 2);
    FUZZ_CHECK(bytes.size() - at - 4 >= length, "a record body shorter than its length field");
    eof_seen = number == 0x000A && length == 0;
    at += 4U + length;
  }
  FUZZ_CHECK(eof_seen, "a closed file whose last record is not EOF");
}

class Harness {
 public:
  Harness(const folharo::LocaleRules& locale, Observation& observation)
      : locale_(locale), observation_(observation), format_(observation.format) {
    for (unsigned w = 0; w < 2; ++w) MakeWriter(w);
  }

  ~Harness() {
    for (unsigned w = 0; w < 2; ++w) DestroyWriter(w);
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  std::int32_t Run(const Call& call) {
    const unsigned w = call.writer;
    observation_.active_writer = w;
    folharo_excel_file& handle = *writers_[w];
    RecordingFileSystem& files = *files_[w];
    const std::uint64_t layer_calls_before = observation_.layer_calls_so_far;
    std::int32_t code = 0;
    try {
      code = Dispatch(call, handle, files);
    } catch (...) {
      FUZZ_CHECK(false, "an exception left a writer operation");
    }
    observation_.layer_calls.push_back(observation_.layer_calls_so_far - layer_calls_before);
    CheckCode(code);
    if (WritesToFile(call)) CheckFailureSticks(w, code);
    return code;
  }

 private:
  void CheckCode(std::int32_t code) const {
    if (code == folharo::error::kInternal) std::fprintf(stderr, "writer_fuzz: %s gave 51\n", FormatName(format_));
    FUZZ_CHECK(code != folharo::error::kInternal, "an unexpected failure inside the writer (51)");
    FUZZ_CHECK(IsKnownCode(code), "a result code that is no error number");
  }

  // The calls that write to the open file and report how that went.
  static bool WritesToFile(const Call& call) {
    switch (call.op) {
      case Op::kWriteValue:
        return call.ints[0] >= 0 && call.ints[0] <= 2;  // any other ValueType writes nothing and gives 0
      case Op::kCloseFile:
      case Op::kSetMargin:
      case Op::kSetColumnWidth:
      case Op::kSetFont:
      case Op::kSetHeader:
      case Op::kSetFooter:
      case Op::kSetFilePassword:
      case Op::kSetDefaultRowHeight:
      case Op::kSetRowHeight:
        return true;
      default:
        return false;  // kManyCells checks each of its cells
    }
  }

  // Once the layer has failed for the writer's file, each writing call fails:
  // refused (which has no effect), or with that failure's code.
  void CheckFailureSticks(unsigned w, std::int32_t code) const {
    const std::shared_ptr<FileLog>& file = created_[w];
    if (file == nullptr || file->failure == 0) return;
    if (code == 0 || (!IsRefusal(code) && code != file->failure)) {
      std::fprintf(stderr, "writer_fuzz: %s: the file layer failed with %d, a later writing call gave %d\n",
                   FormatName(format_), file->failure, code);
    }
    FUZZ_CHECK(code != 0, "a writing call gave 0 after the file layer failed for its file");
    FUZZ_CHECK(IsRefusal(code) || code == file->failure, "a failure of the file layer reported with another code");
  }

  void MakeWriter(unsigned w) {
    files_[w] = std::make_shared<RecordingFileSystem>(w, observation_);
    writers_[w] = std::make_unique<folharo_excel_file>(files_[w], locale_, format_);
  }

  void DestroyWriter(unsigned w) {
    observation_.active_writer = w;
    created_[w] = nullptr;
    const std::shared_ptr<FileLog> open = files_[w]->OpenFile();
    if (observation_.through_c) {
      folharo_excel_file_free(writers_[w].release());
    } else {
      writers_[w].reset();
    }
    FUZZ_CHECK(open == nullptr || open->closed || open->released, "a destroyed writer left its file open");
    FUZZ_CHECK(observation_.open_scratch_files[w] == 0, "a destroyed writer kept a scratch file");
  }

  std::int16_t InsertPageBreak(folharo_excel_file& handle, std::int32_t lRow) const {
    // Only the ends of the list are compared, so that thousands of breaks stay cheap.
    folharo::clsExcelFile& sheet = handle.file;
    const auto before = sheet.HeldPageBreaks();
    const std::size_t held = before.size();
    const std::optional<std::int16_t> last = held > 0 ? std::optional(before.back()) : std::nullopt;
    const std::int16_t code = observation_.through_c ? folharo_excel_file_insert_horiz_page_break(&handle, lRow)
                                                     : sheet.InsertHorizPageBreak(lRow);
    const auto after = sheet.HeldPageBreaks();
    if (code == 0) {
      FUZZ_CHECK(IsRow(format_, lRow), "a page break outside the sheet's rows accepted");
      FUZZ_CHECK(after.size() == held + 1, "an accepted page break did not add one row");
      FUZZ_CHECK(!last || after[held - 1] == *last, "a page break moved the row held before it");
      FUZZ_CHECK(after.back() == static_cast<std::int16_t>(lRow - 1), "a page break stored as another row");
    } else {
      FUZZ_CHECK(after.size() == held && (!last || after.back() == *last), "a refused page break changed the list");
    }
    return code;
  }

  // Whether a call with this text goes through C: a C string ends at its first
  // NUL, so a text holding one goes to the class, as a C caller cannot give it.
  bool ThroughC(const std::string& text) const { return observation_.through_c && text.find('\0') == std::string::npos; }

  // WriteValue through the C function of the value's kind.
  static std::int16_t WriteValueThroughC(folharo_excel_file* h, const std::array<std::int32_t, 7>& a,
                                         const DynamicValue& value) {
    const auto& v = value.storage();
    switch (value.kind()) {
      case DynamicValue::Kind::Empty: return folharo_excel_file_write_empty(h, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
      case DynamicValue::Kind::Integer16:
        return folharo_excel_file_write_int16(h, a[0], a[1], a[2], a[3], a[4], a[5], std::get<std::int16_t>(v), a[6]);
      case DynamicValue::Kind::Integer32:
        return folharo_excel_file_write_int32(h, a[0], a[1], a[2], a[3], a[4], a[5], std::get<std::int32_t>(v), a[6]);
      case DynamicValue::Kind::Double:
        return folharo_excel_file_write_double(h, a[0], a[1], a[2], a[3], a[4], a[5], std::get<double>(v), a[6]);
      case DynamicValue::Kind::Date:
        return folharo_excel_file_write_date(h, a[0], a[1], a[2], a[3], a[4], a[5],
                                             std::get<folharo::DateSerial>(v).days, a[6]);
      case DynamicValue::Kind::Text:
        return folharo_excel_file_write_text(h, a[0], a[1], a[2], a[3], a[4], a[5],
                                             std::get<std::string>(v).c_str(), a[6]);
    }
    FUZZ_CHECK(false, "a value kind the harness does not know");
    return 0;
  }

  std::int16_t WriteValue(folharo_excel_file& handle, const std::array<std::int32_t, 7>& a,
                          const DynamicValue& value) const {
    const auto* text = std::get_if<std::string>(&value.storage());
    if (observation_.through_c && (text == nullptr || ThroughC(*text))) return WriteValueThroughC(&handle, a, value);
    return handle.file.WriteValue(a[0], a[1], a[2], a[3], a[4], a[5], value, a[6]);
  }

  std::int32_t Dispatch(const Call& call, folharo_excel_file& handle, RecordingFileSystem& files) {
    folharo::clsExcelFile& sheet = handle.file;
    folharo_excel_file* const h = &handle;
    const bool c = observation_.through_c;
    const auto& a = call.ints;
    switch (call.op) {
      case Op::kCreateFile: {
        const std::string path = call.folder_as_file ? TempPaths().folder.string() : TempPaths().files[call.writer];
        files.Expect(path);
        const std::shared_ptr<FileLog> previous = files.OpenFile();
        const std::int16_t code = c ? folharo_excel_file_create(h, path.c_str()) : sheet.CreateFile(path);
        FUZZ_CHECK(previous == nullptr || previous->closed || previous->released,
                   "CreateFile left the previous file open");
        created_[call.writer] = files.Created();
        if (const std::int16_t failure = files.CreationFailure(); failure != 0) {
          if (code != failure) {
            std::fprintf(stderr, "writer_fuzz: %s: the file layer failed with %d, CreateFile gave %d\n",
                         FormatName(format_), failure, code);
          }
          FUZZ_CHECK(code == failure, "CreateFile did not give the code of the file layer's failure");
          if (created_[call.writer] != nullptr) created_[call.writer]->failure = failure;
        }
        if (code == 0) {
          FUZZ_CHECK(files.OpenFile() != nullptr, "CreateFile succeeded without opening a file");
          FUZZ_CHECK(sheet.FileNumber() >= 1 && sheet.FileNumber() <= 255, "a file number outside 1..255");
        }
        return code;
      }
      case Op::kCloseFile: {
        const std::shared_ptr<FileLog> open = files.OpenFile();
        const std::int16_t code = c ? folharo_excel_file_close(h) : sheet.CloseFile();
        if (open == nullptr) return code;
        if (code == 0) {
          FUZZ_CHECK(open->closed, "CloseFile returned 0 and left the file open");
          FUZZ_CHECK(observation_.open_scratch_files[call.writer] == 0, "CloseFile returned 0 and kept a scratch file");
          if (format_ == FileFormat::kBiff8) {
            CheckWorkbook(open->bytes, open->password);
          } else {
            CheckWorksheet(open->bytes);
          }
          FUZZ_CHECK(ReadFile(open->path) == open->bytes, "the file on disk differs from the bytes written");
        } else if (code == folharo::error::kOverflow) {
          FUZZ_CHECK(!open->closed && !open->released, "CloseFile refused with 6 but closed the file");
        }
        return code;
      }
      case Op::kInsertHorizPageBreak:
        return InsertPageBreak(handle, a[0]);
      case Op::kWriteValue: {
        const std::int16_t code = WriteValue(handle, a, call.value);
        if (!IsRow(format_, a[4]) || !IsColumn(a[5])) {
          FUZZ_CHECK(code != 0, "a cell outside the sheet's rows or columns accepted");
        }
        return code;
      }
      case Op::kSetMargin:
        return c ? folharo_excel_file_set_margin(h, a[0], call.number) : sheet.SetMargin(a[0], call.number);
      case Op::kSetColumnWidth:
        return c ? folharo_excel_file_set_column_width(h, call.column_low, call.column_high, call.int16)
                 : CodeOf(sheet.SetColumnWidth(call.column_low, call.column_high, call.int16));
      case Op::kSetFont:
        return ThroughC(call.text) ? folharo_excel_file_set_font(h, call.text.c_str(), call.int16, a[0])
                                   : sheet.SetFont(call.text, call.int16, a[0]);
      case Op::kSetHeader:
        return ThroughC(call.text) ? folharo_excel_file_set_header(h, call.text.c_str()) : sheet.SetHeader(call.text);
      case Op::kSetFooter:
        return ThroughC(call.text) ? folharo_excel_file_set_footer(h, call.text.c_str()) : sheet.SetFooter(call.text);
      case Op::kSetFilePassword: {
        const std::shared_ptr<FileLog> open = files.OpenFile();
        const std::int16_t code = ThroughC(call.text) ? folharo_excel_file_set_file_password(h, call.text.c_str())
                                                      : sheet.SetFilePassword(call.text);
        // An empty password asks for none (BIFF8 takes it as such, BIFF2 refuses it).
        if (code == 0 && open != nullptr && !call.text.empty()) {
          FUZZ_CHECK(open->password.empty(), "a second password accepted for one file");
          open->password = call.text;
        }
        return code;
      }
      case Op::kPrintGridLines:
        if (!c) {
          sheet.PrintGridLines(call.int16);
          return 0;
        }
        return folharo_excel_file_print_grid_lines(h, call.int16);
      case Op::kProtectSpreadsheet:
        if (!c) {
          sheet.ProtectSpreadsheet(call.int16);
          return 0;
        }
        return folharo_excel_file_protect_spreadsheet(h, call.int16);
      case Op::kWriteDefaultFormats: {
        const std::int16_t code = c ? folharo_excel_file_write_default_formats(h) : sheet.WriteDefaultFormats();
        FUZZ_CHECK(code == 0, "WriteDefaultFormats returned non-zero");
        return code;
      }
      case Op::kMKI: {
        const std::string bytes = sheet.MKI(call.int16);
        const auto bits = static_cast<std::uint16_t>(call.int16);
        FUZZ_CHECK(bytes.size() == 2, "MKI did not give 2 bytes");
        FUZZ_CHECK(static_cast<std::uint8_t>(bytes[0]) == (bits & 0xFFU) &&
                       static_cast<std::uint8_t>(bytes[1]) == (bits >> 8),
                   "MKI bytes are not low byte first");
        return 0;
      }
      case Op::kSetDefaultRowHeight:
        return c ? folharo_excel_file_set_default_row_height(h, call.int16) : CodeOf(sheet.SetDefaultRowHeight(call.int16));
      case Op::kSetRowHeight: {
        const std::int32_t code =
            c ? folharo_excel_file_set_row_height(h, a[0], call.int16) : CodeOf(sheet.SetRowHeight(a[0], call.int16));
        if (!IsRow(format_, a[0])) FUZZ_CHECK(code != 0, "a row height for a row outside the sheet accepted");
        return code;
      }
      case Op::kReplaceWriter:
        DestroyWriter(call.writer);
        MakeWriter(call.writer);
        return 0;
      case Op::kManyPageBreaks:
        // Every row is valid, so a refusal can only be the full list, which the
        // checks of each break cover. The call as a whole is never a refusal:
        // leaving it out would drop the breaks it did add.
        for (std::int32_t k = 0; k < a[0]; ++k) {
          const auto row = static_cast<std::int32_t>((static_cast<std::uint32_t>(a[1]) +
                                                       static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(a[2])) %
                                                      static_cast<std::uint32_t>(RowCount(format_))) + 1;
          const std::int16_t code = InsertPageBreak(handle, row);
          FUZZ_CHECK(code == 0 || (code == folharo::error::kOverflow && sheet.HeldPageBreaks().size() == 32767),
                     "a valid page break refused before the list was full");
        }
        return 0;
      case Op::kFailFileLayer:
        observation_.faults[call.writer] = call.fault;
        return 0;
      case Op::kManyCells:
        WriteManyCells(call, handle);
        return 0;  // never a refusal as a whole, as kManyPageBreaks
    }
    FUZZ_CHECK(false, "an operation the harness does not know");
    return 0;
  }

  // Cells one after another from A1, row by row or column by column; numbers
  // counting up or texts numbered when the values are to be distinct.
  void WriteManyCells(const Call& call, folharo_excel_file& handle) const {
    const std::int32_t rows = call.ints[0], columns = call.ints[1], flags = call.ints[2];
    const std::int32_t value_type = call.ints[3], count = call.ints[4];
    const auto* text = std::get_if<std::string>(&call.value.storage());
    for (std::int32_t k = 0; k < count; ++k) {
      const bool by_column = (flags & kColumnByColumn) != 0;
      const std::int32_t row = (by_column ? k % rows : k / columns) + 1;
      const std::int32_t column = (by_column ? k / rows : k % columns) + 1;
      // The class gets a numbered value through its overloads of a text and a double.
      const std::array<std::int32_t, 7> arguments = {value_type, 0, 0, 0, row, column, 0};
      folharo::clsExcelFile& sheet = handle.file;
      const bool c = observation_.through_c;
      std::int16_t code = 0;
      if ((flags & kDistinctValues) == 0) {
        code = WriteValue(handle, arguments, call.value);
      } else if (text != nullptr) {
        const std::string numbered = *text + std::to_string(k);
        code = c ? WriteValue(handle, arguments, DynamicValue(numbered))
                 : sheet.WriteValue(value_type, 0, 0, 0, row, column, numbered);
      } else {
        code = c ? WriteValue(handle, arguments, DynamicValue(static_cast<double>(k)))
                 : sheet.WriteValue(value_type, 0, 0, 0, row, column, static_cast<double>(k));
      }
      if (!IsRow(format_, row) || !IsColumn(column)) {
        FUZZ_CHECK(code != 0, "a cell outside the sheet's rows or columns accepted");
      }
      CheckCode(code);
      CheckFailureSticks(call.writer, code);
    }
  }

  const folharo::LocaleRules& locale_;
  Observation& observation_;
  FileFormat format_;
  std::array<std::shared_ptr<RecordingFileSystem>, 2> files_;
  std::array<std::unique_ptr<folharo_excel_file>, 2> writers_;
  // The file each writer's last CreateFile opened, until the next or the writer goes.
  std::array<std::shared_ptr<FileLog>, 2> created_;
};

// The names in the harness's folder other than the two outputs: scratch files left behind.
std::vector<std::string> StrayFiles() {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(TempPaths().folder)) {
    const std::string path = entry.path().string();
    if (path != TempPaths().files[0] && path != TempPaths().files[1]) stray.push_back(path);
  }
  return stray;
}

Observation RunScenario(const folharo::LocaleRules& locale, const std::vector<Call>& calls, FileFormat format,
                        bool through_c = false) {
  // Each run starts from an empty folder, so that CreateFile makes the same
  // calls of the file layer (Delete or not) in every run.
  for (const std::string& path : TempPaths().files) {
    std::error_code ignored;  // a file that is not there is no fault
    std::filesystem::remove(path, ignored);
  }
  Observation observation;
  observation.format = format;
  observation.through_c = through_c;
  {
    Harness harness(locale, observation);
    observation.results.reserve(calls.size());
    for (const Call& call : calls) observation.results.push_back(harness.Run(call));
  }
  for (const auto& file : observation.files) {
    FUZZ_CHECK(file->closed || file->released, "a file still open after its writer was destroyed");
  }
  FUZZ_CHECK(StrayFiles().empty(), "a file left in the output's folder besides the outputs");
  return observation;
}

// What a rerun must reproduce of a file: its bytes, but for an encrypted
// BIFF8 file, whose salt is random, the container's tables and the stream
// deciphered (or only the size when it is no complete container).
FileLog Comparable(const FileLog& log, FileFormat format) {
  if (format != FileFormat::kBiff8 || log.password.empty()) return log;
  FileLog comparable = log;
  const std::vector<std::uint8_t> clear = ClearStream(log.bytes, log.password);
  if (clear.empty()) {
    comparable.bytes.assign(log.bytes.size(), std::byte{0});
    return comparable;
  }
  comparable.bytes.assign(log.bytes.begin(), log.bytes.begin() + 512);
  comparable.bytes.insert(comparable.bytes.end(), reinterpret_cast<const std::byte*>(clear.data()),
                          reinterpret_cast<const std::byte*>(clear.data()) + clear.size());
  const std::size_t tail = 512 + (clear.size() + 511) / 512 * 512;
  comparable.bytes.insert(comparable.bytes.end(), log.bytes.begin() + static_cast<std::ptrdiff_t>(tail), log.bytes.end());
  return comparable;
}

void RunInFormat(const Scenario& scenario, FileFormat format) {
  const Observation all = RunScenario(scenario.locale, scenario.calls, format);

  // The C functions give the same results and write the same bytes.
  const Observation through_c = RunScenario(scenario.locale, scenario.calls, format, true);
  for (std::size_t i = 0; i < scenario.calls.size(); ++i) {
    if (through_c.results[i] != all.results[i]) {
      std::fprintf(stderr, "writer_fuzz: %s: call %zu (op %u): C++ gave %d, C %d\n", FormatName(format), i,
                   static_cast<unsigned>(scenario.calls[i].op), all.results[i], through_c.results[i]);
    }
    FUZZ_CHECK(through_c.results[i] == all.results[i], "a C function gave another result than its class");
  }
  FUZZ_CHECK(through_c.files.size() == all.files.size(), "the C functions opened other files than the class");
  for (std::size_t i = 0; i < all.files.size(); ++i) {
    FUZZ_CHECK(Comparable(*through_c.files[i], format) == Comparable(*all.files[i], format),
               "the C functions wrote other bytes than the class");
  }

  const bool faults_armed = std::any_of(scenario.calls.begin(), scenario.calls.end(),
                                        [](const Call& call) { return call.op == Op::kFailFileLayer; });
  std::vector<Call> kept;
  std::vector<std::int32_t> kept_results;
  for (std::size_t i = 0; i < scenario.calls.size(); ++i) {
    if (IsRefusal(all.results[i])) {
      // Without this call a countdown of layer calls would end elsewhere.
      if (faults_armed && all.layer_calls[i] != 0) return;
      continue;
    }
    kept.push_back(scenario.calls[i]);
    kept_results.push_back(all.results[i]);
  }
  if (kept.size() == scenario.calls.size()) return;

  const Observation without_refused = RunScenario(scenario.locale, kept, format);
  FUZZ_CHECK(without_refused.results == kept_results, "leaving out refused calls changed other results");
  FUZZ_CHECK(without_refused.files.size() == all.files.size(), "leaving out refused calls changed the files opened");
  for (std::size_t i = 0; i < all.files.size(); ++i) {
    FUZZ_CHECK(Comparable(*without_refused.files[i], format) == Comparable(*all.files[i], format),
               "a refused call changed the bytes of a file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scenario scenario = Decode(std::span(data, size));
  RunInFormat(scenario, FileFormat::kBiff2);
  RunInFormat(scenario, FileFormat::kBiff8);
  return 0;
}
