// Writes an Excel 97-2003 workbook for the reader checks of scripts/test-readers.sh, and next to
// it the manifest of its calls (OUT with the extension .json, in write-feature-file's form), from
// which the checks derive what each reader must show.
//
// Usage: write-reader-workbook rows|rows-by-columns|unicode OUT.xls
//   rows     65,536 rows of five cells: the row number, a text, a 16-bit integer, two fractions;
//            over 6.9 MB, so the compound file needs a DIFAT sector. Written row by row, the
//            cell table goes straight to the file (its sectors rotated in the compound file)
//   rows-by-columns  the same cells column by column: the workbook falls back to its scratch
//            table and writes the file in stream order; the same Workbook stream
//   unicode  Greek, Chinese, an emoji, a mixed text with a character outside the BMP, texts of
//            32,767 UTF-16 code units that run over several CONTINUE records (mixed, one-byte
//            and nothing but emoji), repeated texts,
//            a cell in the last column; the mixed texts in the header and footer
// Makes every call even after a failure, so the manifest records each result code. Exits 0 when
// every call returned 0, 1 naming the first that did not, 2 on bad usage.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "folharo/clsExcelFile.hpp"

namespace {

constexpr std::int32_t kInteger = 0;
constexpr std::int32_t kNumber = 1;
constexpr std::int32_t kText = 2;
constexpr std::int32_t kRows = 65536;
constexpr std::size_t kLongestText = 32767;  // UTF-16 code units in one cell

// A cell as the program passes it: a text for ValueType 2, else a number (a 16-bit integer
// for ValueType 0).
struct Cell {
  std::int32_t row;  // from 1, as the writer takes it
  std::int32_t col;
  std::int32_t value_type;
  double number = 0;
  std::string text;

  folharo::DynamicValue Value() const {
    if (value_type == kText) return folharo::DynamicValue(text);
    if (value_type == kInteger) return folharo::DynamicValue(static_cast<std::int16_t>(number));
    return folharo::DynamicValue(number);
  }
};

struct Workbook {
  std::vector<Cell> cells;
  std::string header;
  std::string footer;
};

std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char byte : utf8) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // a 4-byte sequence is a surrogate pair
  }
  return units;
}

// `pattern` repeated, then ASCII digits, to exactly kLongestText UTF-16 code units.
std::string LongText(std::string_view pattern) {
  std::string text;
  const std::size_t pattern_units = Utf16Units(pattern);
  std::size_t units = 0;
  for (; units + pattern_units <= kLongestText; units += pattern_units) text += pattern;
  for (char digit = '0'; units < kLongestText; ++units, digit = digit == '9' ? '0' : digit + 1) text += digit;
  return text;
}

Workbook RowsWorkbook() {
  Workbook book;
  book.cells.reserve(5 * kRows);
  for (std::int32_t row = 1; row <= kRows; ++row) {
    book.cells.push_back({row, 1, kNumber, static_cast<double>(row), {}});
    book.cells.push_back({row, 2, kText, 0, "row " + std::to_string(row)});
    book.cells.push_back({row, 3, kInteger, static_cast<double>(row % 20000 - 10000), {}});
    book.cells.push_back({row, 4, kNumber, row / 3.0, {}});
    book.cells.push_back({row, 5, kNumber, -row / 7.0, {}});
  }
  return book;
}

Workbook UnicodeWorkbook() {
  constexpr std::string_view kMixed = "Café ñ ü € “q” — 日本 𝄞";
  Workbook book;
  book.header = kMixed;
  book.footer = "Ελληνικά 中文 😀";
  const std::vector<std::string> texts = {
      "Ελληνικά", "中文", "😀", std::string(kMixed),
      LongText("Ελληνικά 中文 😀 𝄞 "),  // UTF-16 form, surrogate pairs across the record limits
      LongText("Café ñ ü "),             // one-byte form: every character below U+0100
      LongText("😀"),                    // nothing but surrogate pairs: any split breaks one
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    book.cells.push_back({static_cast<std::int32_t>(i + 1), 1, kText, 0, texts[i]});
  }
  for (std::int32_t row = 1; row <= 3; ++row) book.cells.push_back({row, 2, kText, 0, "中文"});  // one shared string
  book.cells.push_back({1, 256, kText, 0, "IV1 ✓"});
  return book;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;  // UTF-8 passes through
    }
  }
  out += '"';
}

std::string Number(double number) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;  // shortest round trip
  return std::string(digits, end);
}

// The manifest of the calls, as write-feature-file writes one: {"format", "calls": [...]}, each
// call with its arguments under the interface's names and its result code.
class Manifest {
 public:
  Manifest() { json_ = "{\"format\": \"biff8\", \"calls\": [\n"; }

  void Text(std::string_view call, std::string_view argument, std::string_view text, int result) {
    Open(call);
    json_ += ", \"";
    json_ += argument;
    json_ += "\": ";
    AppendJsonString(json_, text);
    Close(result);
  }

  void Font(std::string_view name, int height, int flags, int result) {
    Open("SetFont");
    json_ += ", \"FontName\": ";
    AppendJsonString(json_, name);
    json_ += ", \"FontHeight\": " + std::to_string(height) + ", \"FontFormat\": " + std::to_string(flags);
    Close(result);
  }

  void Value(const Cell& cell, int result) {
    Open("WriteValue");
    json_ += ", \"ValueType\": " + std::to_string(cell.value_type) +
             ", \"CellFontUsed\": 0, \"Alignment\": 0, \"HiddenLocked\": 0, \"lRow\": " + std::to_string(cell.row) +
             ", \"lCol\": " + std::to_string(cell.col) + ", \"value\": ";
    if (cell.value_type == kText) {
      json_ += "{\"kind\": \"text\", \"text\": ";
      AppendJsonString(json_, cell.text);
      json_ += "}";
    } else if (cell.value_type == kInteger) {
      json_ += "{\"kind\": \"int16\", \"int\": " + std::to_string(static_cast<std::int16_t>(cell.number)) + "}";
    } else {
      json_ += "{\"kind\": \"double\", \"number\": " + Number(cell.number) + "}";
    }
    json_ += ", \"CellFormat\": 0";
    Close(result);
  }

  std::string Finish() {
    if (json_.ends_with(",\n")) json_.resize(json_.size() - 2);
    return json_ + "\n]}\n";
  }

 private:
  void Open(std::string_view call) {
    json_ += "{\"call\": \"";
    json_ += call;
    json_ += '"';
  }
  void Close(int result) { json_ += ", \"result\": " + std::to_string(result) + "},\n"; }

  std::string json_;
};

// Makes the calls, stopping at none, and records each in the manifest. The first failure, if any.
std::string Write(const Workbook& book, const std::string& path, Manifest& manifest) {
  std::string first_failure;
  const auto note = [&first_failure](std::string_view call, int result) {
    if (result != 0 && first_failure.empty()) first_failure = std::string(call) + " returned " + std::to_string(result);
    return result;
  };
  folharo::clsExcelFile writer(folharo::FileFormat::kBiff8);
  note("CreateFile", writer.CreateFile(path));
  manifest.Font("Arial", 10, 0, note("SetFont", writer.SetFont("Arial", 10, 0)));
  if (!book.header.empty()) {
    manifest.Text("SetHeader", "HeaderText", book.header, note("SetHeader", writer.SetHeader(book.header)));
    manifest.Text("SetFooter", "FooterText", book.footer, note("SetFooter", writer.SetFooter(book.footer)));
  }
  for (const Cell& cell : book.cells) {
    const int result = writer.WriteValue(cell.value_type, 0, 0, 0, cell.row, cell.col, cell.Value());
    if (result != 0 && first_failure.empty()) {
      first_failure = "WriteValue at row " + std::to_string(cell.row) + ", column " + std::to_string(cell.col) +
                      " returned " + std::to_string(result);
    }
    manifest.Value(cell, result);
  }
  note("CloseFile", writer.CloseFile());
  return first_failure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc == 3 ? argv[1] : "";
  if (kind != "rows" && kind != "rows-by-columns" && kind != "unicode") {
    std::fprintf(stderr, "usage: write-reader-workbook rows|rows-by-columns|unicode OUT.xls\n");
    return 2;
  }
  const std::filesystem::path path = argv[2];
  Workbook book = kind == "unicode" ? UnicodeWorkbook() : RowsWorkbook();
  if (kind == "rows-by-columns") {
    std::stable_sort(book.cells.begin(), book.cells.end(), [](const Cell& a, const Cell& b) { return a.col < b.col; });
  }

  Manifest manifest;
  const std::string failure = Write(book, path.string(), manifest);
  const std::filesystem::path manifest_path = std::filesystem::path(path).replace_extension(".json");
  std::ofstream out(manifest_path, std::ios::binary);
  out << manifest.Finish();
  out.close();
  if (!out) {
    std::fprintf(stderr, "write-reader-workbook: cannot write %s\n", manifest_path.string().c_str());
    return 1;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "write-reader-workbook: %s\n", failure.c_str());
    return 1;
  }
  std::printf("%s\n", path.string().c_str());
  return 0;
}
