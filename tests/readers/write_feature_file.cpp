// Writes one worksheet that uses every attribute the writer's interface can
// express, and next to it a JSON manifest of the calls it made (their arguments
// and result codes). The reader checks derive what each reader must show from
// the manifest, so the content is defined once: in FeatureCalls below.
//
// Usage: write-feature-file OUT.xls [biff2|biff8]   (default biff2)
// The manifest is OUT with the extension .json. Exits 0 when every call
// returned 0, 1 naming the first call that did not, 2 on bad usage.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <iterator>
#include <utility>
#include <variant>
#include <vector>

#include "folharo/DynamicValue.hpp"
#include "folharo/FileFormat.hpp"
#include "folharo/clsExcelFile.hpp"

namespace {

// One writer call each, with the arguments under the interface's own names.
struct PrintGridLines { std::int16_t newvalue; };
struct ProtectSpreadsheet { std::int16_t newvalue; };
struct SetMargin { std::int32_t Margin; double MarginValue; };
struct SetHeader { std::string HeaderText; };
struct SetFooter { std::string FooterText; };
struct InsertHorizPageBreak { std::int32_t lRow; };
struct SetDefaultRowHeight { std::int16_t HeightValue; };
struct SetFont { std::string FontName; std::int16_t FontHeight; std::int32_t FontFormat; };
// MinColumn and MaxColumn are both included in the range: {4, 7, 20} gives the four grid columns D
// to G one width.
struct SetColumnWidth { std::uint8_t MinColumn; std::uint8_t MaxColumn; std::int16_t WidthValue; };
struct SetRowHeight { std::int32_t lRow; std::int16_t HeightValue; };

// A type of its own rather than a bare double, so that visiting a CellValue can tell a date from a
// number: AsDynamicValue sends it through FromDate and ValueJson labels it "date". The days follow
// Excel's serial numbering, where 36906 is 15 January 2001, and a fraction is the time of day.
struct Date { double days; };
using CellValue = std::variant<std::int16_t, std::int32_t, double, Date, std::string>;

// The members stand in the order of the writer's parameters, and the cell lambda in FeatureCalls
// fills them by position. Several neighbours share one type, so a reordering would still compile
// and silently swap arguments.
struct WriteValue {
  std::int32_t ValueType;
  // The font number times 64, which puts it in the top two bits of a byte: font 3 is 192.
  std::int32_t CellFontUsed;
  std::int32_t Alignment;
  std::int32_t HiddenLocked;
  std::int32_t lRow;
  std::int32_t lCol;
  // Which alternative is held matters as well as the number, because it decides the type handed to
  // the writer and the "kind" in the manifest.
  CellValue value;
  std::int32_t CellFormat;
};

using Call = std::variant<PrintGridLines, ProtectSpreadsheet, SetMargin, SetHeader, SetFooter, InsertHorizPageBreak,
                          SetDefaultRowHeight, SetFont, SetColumnWidth, SetRowHeight, WriteValue>;

// WriteValue's ValueType.
constexpr std::int32_t kInteger = 0;
constexpr std::int32_t kNumber = 1;
constexpr std::int32_t kText = 2;

// CellFontUsed of fonts 0..3.
constexpr std::int32_t kFont[] = {0, 64, 128, 192};

// Alignment byte: horizontal alignment in bits 0-2, then the border bits and shading.
constexpr std::int32_t kRight = 3;
constexpr std::int32_t kCentre = 2;
constexpr std::int32_t kLeftBorder = 0x08;
constexpr std::int32_t kRightBorder = 0x10;
constexpr std::int32_t kTopBorder = 0x20;
constexpr std::int32_t kBottomBorder = 0x40;
// Combines with the alignment and border bits by OR: kRight | kBottomBorder | kShaded is 0x03 +
// 0x40 + 0x80 = 0xC3.
constexpr std::int32_t kShaded = 0x80;
constexpr std::int32_t kBorders[] = {kLeftBorder, kRightBorder, kTopBorder, kBottomBorder};

// HiddenLocked byte.
constexpr std::int32_t kLocked = 0x40;
constexpr std::int32_t kHidden = 0x80;

constexpr std::int32_t kColumnFormats = 1;  // A: one number per built-in format
constexpr std::int32_t kColumnTexts = 2;    // B: fonts, alignments, borders, protection, texts
constexpr std::int32_t kColumnValues = 3;   // C: integers, a number, dates
// The first of four columns; the font number is added to it, so font 0 fills column 4 and font 3
// column 7.
constexpr std::int32_t kColumnGrid = 4;     // D..G: each font with each alignment and border

// 15:30:45 as a fraction of a day.
constexpr double kAfternoon = (15 * 3600 + 30 * 60 + 45) / 86400.0;

// A value for each of the 24 built-in formats that shows what the format does.
struct FormatSample {
  std::int32_t format;
  CellValue value;
};

// The formats run from 0 upwards without a gap, and FeatureCalls writes the samples from row 1
// down, so format n lands in row n + 1 of column A: the percentage of format 9 is in A10.
// Inserting or reordering entries moves the cells below.
std::vector<FormatSample> FormatSamples() {
  return {
      {0, 1234.5},                      // General
      {1, 1234.567},                    // 0
      {2, 1234.567},                    // 0.00
      {3, 1234567.8},                   // #,##0
      {4, 12123.456},                   // #,##0.00
      {5, 1234.4},                      // #,##0 "$";-#,##0 "$"
      {6, -1234.4},                     // the same, negatives red
      {7, 1234.567},                    // #,##0.00 "$";-#,##0.00 "$"
      {8, -1234.567},                   // the same, negatives red
      {9, 0.256},                       // 0%
      {10, 0.25678},                    // 0.00%
      {11, 12345.678},                  // 0.00E+00
      {12, Date{36906}},                // dd/mm/yy
      {13, Date{36525}},                // dd/ mmm yy
      {14, Date{37347}},                // dd/ mmm
      {15, Date{36089}},                // mmm yy
      {16, Date{kAfternoon}},           // h:mm AM/PM
      {17, Date{kAfternoon}},           // h:mm:ss AM/PM
      {18, Date{kAfternoon}},           // hh:mm
      {19, Date{kAfternoon}},           // hh:mm:ss
      {20, Date{36906 + kAfternoon}},   // dd/mm/yy hh:mm
      {21, 12345.678},                  // ##0.0E+0
      {22, Date{kAfternoon}},           // mm:ss
      {23, 42.0},                       // @
  };
}

// The longest text a BIFF2 record holds, 255 characters: the alphabet over and
// over, so a reader that cuts it short shows where.
std::string LongestText() {
  std::string text;
  // The letters are ASCII, so 255 characters are also 255 bytes. The text holds nine full
  // alphabets (234 letters) and then A to U, so an uncut copy ends in U.
  for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

// Builds the list without touching a writer; main runs it in this order. The fonts come before the
// cells that refer to them, and their order among the SetFont calls is what gives them the numbers
// 0 to 3 used by kFont.
std::vector<Call> FeatureCalls() {
  std::vector<Call> calls = {
      PrintGridLines{-1},
      SetMargin{38, 0.5},
      SetMargin{39, 0.75},
      SetMargin{40, 1.0},
      SetMargin{41, 1.25},
      InsertHorizPageBreak{25},  // out of order: the file holds them sorted
      InsertHorizPageBreak{12},
      SetDefaultRowHeight{15},
      SetFont{"Arial", 10, 1},             // font 0: bold
      SetFont{"Times New Roman", 12, 2},   // font 1: italic
      SetFont{"Courier New", 11, 4},       // font 2: underlined
      SetFont{"Arial", 14, 8},             // font 3: struck out
      SetColumnWidth{1, 1, 16},
      SetColumnWidth{2, 2, 48},
      SetColumnWidth{3, 3, 12},
      SetColumnWidth{4, 7, 20},
      SetRowHeight{1, 24},
      SetRowHeight{20, 40},  // the row of the longest text
      SetRowHeight{30, 30},  // a row without cells
      SetHeader{"Folharo: every feature"},
      SetFooter{"Rodapé – page footer"},
  };
  // Appends one WriteValue to the list, captured by reference. Row comes before column, both
  // counted from 1. The value is taken by copy and moved on, so a sample or a literal can be
  // passed alike.
  auto cell = [&calls](std::int32_t value_type, std::int32_t font, std::int32_t alignment, std::int32_t hidden_locked,
                       std::int32_t row, std::int32_t column, CellValue value, std::int32_t format) {
    calls.push_back(WriteValue{value_type, font, alignment, hidden_locked, row, column, std::move(value), format});
  };

  std::int32_t row = 1;
  for (const FormatSample& sample : FormatSamples()) {
    // Dates go out as kNumber too; what marks them as dates is the Date alternative of the value
    // and the cell format.
    cell(kNumber, kFont[0], kRight, 0, row++, kColumnFormats, sample.value, sample.format);
  }

  // Column B takes its rows from the running counter: fonts in rows 1 to 4, alignments 5 to 9,
  // borders 10 to 13, shaded 14, boxed 15, protection 16 to 18, the accented text 19 and the
  // longest text 20. Another cell before the last one would push the longest text off row 20,
  // whose height is set above by number.
  row = 1;
  for (const std::int32_t font : kFont) cell(kText, font, 0, 0, row++, kColumnTexts, "Font", 0);
  for (std::int32_t alignment = 0; alignment <= 4; ++alignment) {
    cell(kText, kFont[0], alignment, 0, row++, kColumnTexts, "Aligned", 0);
  }
  for (const std::int32_t border : kBorders) cell(kText, kFont[1], border, 0, row++, kColumnTexts, "Border", 0);
  cell(kText, kFont[1], kShaded, 0, row++, kColumnTexts, "Shaded", 0);
  // Every border together with centring and shading: 0x02 + 0x08 + 0x10 + 0x20 + 0x40 + 0x80 =
  // 0xFA.
  cell(kText, kFont[1], kCentre | kLeftBorder | kRightBorder | kTopBorder | kBottomBorder | kShaded, 0, row++,
       kColumnTexts, "Boxed", 0);
  // Locked, hidden, then both, which gives the bytes 0x40, 0x80 and 0xC0.
  for (const std::int32_t protection : {kLocked, kHidden, kLocked | kHidden}) {
    cell(kText, kFont[2], 1, protection, row++, kColumnTexts, "Protected", 0);
  }
  cell(kText, kFont[3], 1, 0, row++, kColumnTexts, "Café ñ € “q” —", 0);
  cell(kText, kFont[0], 1, 0, row++, kColumnTexts, LongestText(), 0);

  row = 1;
  // The limits of a 16-bit integer and the values around zero. The explicit type keeps them in the
  // int16 alternative; plain literals would be ints and end up as int32.
  for (const std::int16_t integer : {std::int16_t{-32768}, std::int16_t{-1}, std::int16_t{0}, std::int16_t{32767}}) {
    cell(kInteger, kFont[0], kRight, 0, row++, kColumnValues, integer, 1);
  }
  // The same ValueType as the rows above, but the value is held as a 32-bit integer, so the
  // manifest records its kind as "int32".
  cell(kInteger, kFont[1], kRight, kLocked, row++, kColumnValues, std::int32_t{2000}, 3);
  cell(kNumber, kFont[1], kRight | kBottomBorder | kShaded, 0, row++, kColumnValues, 12123.456, 4);
  cell(kNumber, kFont[2], kCentre, kLocked, row++, kColumnValues, Date{36906}, 12);
  cell(kNumber, kFont[3], kCentre, kHidden, row++, kColumnValues, Date{36906 + kAfternoon}, 20);

  // Each font with each alignment, then with each border: far more distinct
  // attribute sets than fit the cell's 6-bit XF index.
  for (std::int32_t font = 0; font < 4; ++font) {
    // Each font starts again at row 1 in its own column: five alignments in rows 1 to 5, four
    // borders in rows 6 to 9. Over four fonts that makes 36 cells with 36 different pairs of font
    // and alignment byte.
    row = 1;
    for (std::int32_t alignment = 0; alignment <= 4; ++alignment) {
      cell(kText, kFont[font], alignment, 0, row++, kColumnGrid + font, "Grid", 0);
    }
    for (const std::int32_t border : kBorders) {
      cell(kText, kFont[font], border | kShaded, 0, row++, kColumnGrid + font, "Grid", 0);
    }
  }

  calls.push_back(ProtectSpreadsheet{-1});
  return calls;
}

// --- running a call ---------------------------------------------------------

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets Overloaded{...} deduce its base classes from the lambdas given, so that std::visit gets one
// object with a call operator for each of them.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The three size operations answer 0 as a 16-bit integer, an error as a 32-bit one.
std::int16_t ResultCode(const folharo::DynamicValue& result) {
  // The kind is tested first because std::get throws when the storage holds another type. A result
  // of a different kind counts as success.
  if (result.kind() == folharo::DynamicValue::Kind::Integer32) {
    return static_cast<std::int16_t>(std::get<std::int32_t>(result.storage()));
  }
  return 0;
}

// The lambda taking a Date is not a template, so it wins over the generic one for dates. The
// generic one receives the other alternatives in their own type, which keeps a 16-bit integer
// distinct from a 32-bit one on its way to the writer.
folharo::DynamicValue AsDynamicValue(const CellValue& value) {
  return std::visit(Overloaded{
                        [](Date date) { return folharo::DynamicValue::FromDate(date.days); },
                        [](const auto& plain) { return folharo::DynamicValue(plain); },
                    },
                    value);
}

// The call's result code; nullopt for the two properties, which report nothing.
std::optional<std::int16_t> Run(folharo::clsExcelFile& writer, const Call& call) {
  // std::visit needs one return type from all the lambdas. Each spells out the optional, since
  // nullopt and a plain code would otherwise be deduced as different types.
  return std::visit(
      Overloaded{
          [&](const PrintGridLines& c) -> std::optional<std::int16_t> {
            writer.PrintGridLines(c.newvalue);
            return std::nullopt;
          },
          [&](const ProtectSpreadsheet& c) -> std::optional<std::int16_t> {
            writer.ProtectSpreadsheet(c.newvalue);
            return std::nullopt;
          },
          [&](const SetMargin& c) -> std::optional<std::int16_t> { return writer.SetMargin(c.Margin, c.MarginValue); },
          [&](const SetHeader& c) -> std::optional<std::int16_t> { return writer.SetHeader(c.HeaderText); },
          [&](const SetFooter& c) -> std::optional<std::int16_t> { return writer.SetFooter(c.FooterText); },
          [&](const InsertHorizPageBreak& c) -> std::optional<std::int16_t> {
            return writer.InsertHorizPageBreak(c.lRow);
          },
          [&](const SetDefaultRowHeight& c) -> std::optional<std::int16_t> {
            return ResultCode(writer.SetDefaultRowHeight(c.HeightValue));
          },
          [&](const SetFont& c) -> std::optional<std::int16_t> {
            return writer.SetFont(c.FontName, c.FontHeight, c.FontFormat);
          },
          [&](const SetColumnWidth& c) -> std::optional<std::int16_t> {
            return ResultCode(writer.SetColumnWidth(c.MinColumn, c.MaxColumn, c.WidthValue));
          },
          [&](const SetRowHeight& c) -> std::optional<std::int16_t> {
            return ResultCode(writer.SetRowHeight(c.lRow, c.HeightValue));
          },
          [&](const WriteValue& c) -> std::optional<std::int16_t> {
            return writer.WriteValue(c.ValueType, c.CellFontUsed, c.Alignment, c.HiddenLocked, c.lRow, c.lCol,
                                     AsDynamicValue(c.value), c.CellFormat);
          },
      },
      call);
}

// --- the manifest ------------------------------------------------------------

// A JSON string of UTF-8 text.
std::string Quoted(std::string_view text) {
  // Bytes of multi-byte UTF-8 characters are copied unchanged, which JSON allows; quotes,
  // backslashes and control characters are escaped.
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // Where char is signed, the bytes of a character such as é are negative. Without the cast
        // they would pass for control characters and be escaped.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A double that reads back as the same double.
std::string Exact(double value) {
  char digits[32];
  // Seventeen significant digits are enough to identify any finite double: 0.1 is written as
  // 0.10000000000000001, while 0.5 stays 0.5 because %g drops trailing zeros.
  std::snprintf(digits, sizeof digits, "%.17g", value);
  return digits;
}

// The json argument is inserted as it stands, so a text must go through Quoted first. The leading
// comma relies on the object already having a member, here "call".
std::string Field(std::string_view name, std::string_view json) {
  return ", " + Quoted(name) + ": " + std::string(json);
}
// Takes the integer arguments of any width; a uint8_t column is widened and printed as a number,
// not as a character. A double would convert here as well and lose its fraction, 0.75 becoming 0,
// which is why MarginValue goes through Exact.
std::string Field(std::string_view name, std::int64_t number) { return Field(name, std::to_string(number)); }

std::string ValueJson(const CellValue& value) {
  return std::visit(Overloaded{
                        [](std::int16_t v) { return "{\"kind\": \"int16\", \"int\": " + std::to_string(v) + "}"; },
                        [](std::int32_t v) { return "{\"kind\": \"int32\", \"int\": " + std::to_string(v) + "}"; },
                        [](double v) { return "{\"kind\": \"double\", \"number\": " + Exact(v) + "}"; },
                        [](Date v) { return "{\"kind\": \"date\", \"days\": " + Exact(v.days) + "}"; },
                        [](const std::string& v) { return "{\"kind\": \"text\", \"text\": " + Quoted(v) + "}"; },
                    },
                    value);
}

// Looks the name up by the variant's index, so kNames must follow the order of the alternatives in
// Call: index 2 is SetMargin in both.
std::string CallName(const Call& call) {
  static constexpr std::string_view kNames[] = {
      "PrintGridLines",      "ProtectSpreadsheet", "SetMargin",      "SetHeader",    "SetFooter",
      "InsertHorizPageBreak", "SetDefaultRowHeight", "SetFont",     "SetColumnWidth", "SetRowHeight",
      "WriteValue"};
  // Catches an alternative added without a name. It compares the counts alone, so two names in the
  // wrong order still compile.
  static_assert(std::size(kNames) == std::variant_size_v<Call>);
  return std::string(kNames[call.index()]);
}

// The text starts with a comma and is meant to follow the "call" member directly. The keys are the
// writer's own parameter names.
std::string ArgumentsJson(const Call& call) {
  return std::visit(
      Overloaded{
          [](const PrintGridLines& c) { return Field("newvalue", c.newvalue); },
          [](const ProtectSpreadsheet& c) { return Field("newvalue", c.newvalue); },
          [](const SetMargin& c) { return Field("Margin", c.Margin) + Field("MarginValue", Exact(c.MarginValue)); },
          [](const SetHeader& c) { return Field("HeaderText", Quoted(c.HeaderText)); },
          [](const SetFooter& c) { return Field("FooterText", Quoted(c.FooterText)); },
          [](const InsertHorizPageBreak& c) { return Field("lRow", c.lRow); },
          [](const SetDefaultRowHeight& c) { return Field("HeightValue", c.HeightValue); },
          [](const SetFont& c) {
            return Field("FontName", Quoted(c.FontName)) + Field("FontHeight", c.FontHeight) +
                   Field("FontFormat", c.FontFormat);
          },
          [](const SetColumnWidth& c) {
            return Field("MinColumn", c.MinColumn) + Field("MaxColumn", c.MaxColumn) +
                   Field("WidthValue", c.WidthValue);
          },
          [](const SetRowHeight& c) { return Field("lRow", c.lRow) + Field("HeightValue", c.HeightValue); },
          [](const WriteValue& c) {
            return Field("ValueType", c.ValueType) + Field("CellFontUsed", c.CellFontUsed) +
                   Field("Alignment", c.Alignment) + Field("HiddenLocked", c.HiddenLocked) + Field("lRow", c.lRow) +
                   Field("lCol", c.lCol) + Field("value", ValueJson(c.value)) + Field("CellFormat", c.CellFormat);
          },
      },
      call);
}

// Keeps a call next to its outcome, so that the manifest and the failure message in main are drawn
// from the same record.
struct Made {
  Call call;
  std::optional<std::int16_t> result;
};

std::string ManifestJson(std::string_view format, std::string_view file_name, const std::vector<Made>& made) {
  std::string json = "{\n  \"format\": " + Quoted(format) + ",\n  \"file\": " + Quoted(file_name) +
                     ",\n  \"calls\": [\n";
  for (std::size_t i = 0; i < made.size(); ++i) {
    // A call that reports nothing gets a bare JSON null, which a reader of the manifest can tell
    // from a returned 0.
    const std::string result = made[i].result ? std::to_string(*made[i].result) : "null";
    // The comma is left out after the last call, since JSON does not allow a trailing one.
    json += "    {\"call\": " + Quoted(CallName(made[i].call)) + ArgumentsJson(made[i].call) +
            Field("result", result) + "}" + (i + 1 < made.size() ? ",\n" : "\n");
  }
  return json + "  ]\n}\n";
}

// Returns the exit code as well, so main can report and leave in one statement. Usage errors do
// not come through here, as they exit with 2.
int Fail(const std::string& message) {
  std::fprintf(stderr, "write-feature-file: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: write-feature-file OUT.xls [biff2|biff8]\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string_view format_name = argc == 3 ? argv[2] : "biff2";
  folharo::FileFormat format;
  if (format_name == "biff2") {
    format = folharo::FileFormat::kBiff2;
  } else if (format_name == "biff8") {
    format = folharo::FileFormat::kBiff8;
  } else {
    // argv[2] exists here: with one argument the name is the default "biff2", which the first
    // branch has already taken.
    std::fprintf(stderr, "write-feature-file: unknown format \"%s\" (biff2 or biff8)\n", argv[2]);
    return 2;
  }

  folharo::clsExcelFile writer(format);
  // Without a file there is nothing to record, so this failure ends the program before a manifest
  // is written.
  if (const std::int16_t created = writer.CreateFile(out.string()); created != 0) {
    return Fail("CreateFile(" + out.string() + ") in " + std::string(format_name) + " returned " +
                std::to_string(created));
  }
  std::vector<Made> made;
  // The reference is not const so that each call can be moved into its record; the temporary list
  // lives until the loop ends. A failing call does not stop the loop, and its code is recorded
  // like the others.
  for (Call& call : FeatureCalls()) {
    // Must run before the move below, which may leave the call's strings empty.
    const std::optional<std::int16_t> result = Run(writer, call);
    made.push_back({std::move(call), result});
  }
  // The result is kept and judged at the end, so that the manifest is written even when closing
  // fails.
  const std::int16_t closed = writer.CloseFile();

  std::filesystem::path manifest_path = out;
  // Replaces the last extension only: dir/features.xls gives dir/features.json.
  manifest_path.replace_extension(".json");
  // Binary mode keeps the line ends as \n on Windows too.
  std::ofstream manifest(manifest_path, std::ios::binary);
  manifest << ManifestJson(format_name, out.filename().string(), made);
  // Closing flushes the buffer, so the test that follows also sees an error that appears only when
  // the last bytes are written.
  manifest.close();
  if (!manifest) return Fail("cannot write " + manifest_path.string());

  for (std::size_t i = 0; i < made.size(); ++i) {
    // A call without a result counts as successful. A nonzero value here means the optional is
    // filled, so it can be dereferenced in the message, where calls are counted from 1.
    if (made[i].result.value_or(0) != 0) {
      return Fail("call " + std::to_string(i + 1) + " (" + CallName(made[i].call) + ") returned " +
                  std::to_string(*made[i].result));
    }
  }
  // Comes after the loop, so when a call and the closing both fail, the call is the one named.
  if (closed != 0) return Fail("CloseFile returned " + std::to_string(closed));
  std::printf("%s %s\n", out.string().c_str(), manifest_path.string().c_str());
  return 0;
}
