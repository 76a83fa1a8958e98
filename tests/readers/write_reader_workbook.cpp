// Writes an Excel 97-2003 workbook for the reader checks of scripts/test-readers.sh, and next to
// it OUT.xls.json, the expected workbook: every cell the program wrote (row and column from 0, the
// text or the number) and the header and footer it set.
//
// Usage: write-reader-workbook rows|unicode OUT.xls
//   rows     65,536 rows of four cells: the row number, a text, a 16-bit integer, a fraction
//   unicode  Greek, Chinese, an emoji, a mixed text with a character outside the BMP, texts of
//            32,767 UTF-16 code units that run over several CONTINUE records (mixed, one-byte
//            and nothing but emoji), repeated texts,
//            a cell in the last column; the mixed texts in the header and footer
// Exits 0 when every writer call returned 0, else 1 naming the failed call.

#include <charconv>
#include <cstdint>
#include <cstdio>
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

struct Cell {
  std::int32_t row;  // from 1, as the writer takes it
  std::int32_t col;
  std::int32_t value_type;
  folharo::DynamicValue value;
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
  book.cells.reserve(4 * kRows);
  for (std::int32_t row = 1; row <= kRows; ++row) {
    book.cells.push_back({row, 1, kNumber, static_cast<double>(row)});
    book.cells.push_back({row, 2, kText, "row " + std::to_string(row)});
    book.cells.push_back({row, 3, kInteger, static_cast<std::int16_t>(row % 20000 - 10000)});
    book.cells.push_back({row, 4, kNumber, row / 3.0});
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
    book.cells.push_back({static_cast<std::int32_t>(i + 1), 1, kText, texts[i]});
  }
  for (std::int32_t row = 1; row <= 3; ++row) book.cells.push_back({row, 2, kText, "中文"});  // one shared string
  book.cells.push_back({1, 256, kText, "IV1 ✓"});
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

void AppendNumber(std::string& out, double number) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;  // shortest round trip
  out.append(digits, end);
}

std::string ExpectedJson(const Workbook& book) {
  std::string out = "{\"cells\": [\n";
  for (std::size_t i = 0; i < book.cells.size(); ++i) {
    const Cell& cell = book.cells[i];
    out += "{\"row\": " + std::to_string(cell.row - 1) + ", \"col\": " + std::to_string(cell.col - 1) + ", ";
    const auto& value = cell.value.storage();
    if (cell.value_type == kText) {
      out += "\"text\": ";
      AppendJsonString(out, std::get<std::string>(value));
    } else {
      out += "\"number\": ";
      AppendNumber(out, cell.value_type == kInteger ? std::get<std::int16_t>(value) : std::get<double>(value));
    }
    out += i + 1 < book.cells.size() ? "},\n" : "}\n";
  }
  out += "], \"sheet\": {";
  if (!book.header.empty()) {
    out += "\"header\": ";
    AppendJsonString(out, book.header);
    out += ", \"footer\": ";
    AppendJsonString(out, book.footer);
  }
  out += "}}\n";
  return out;
}

bool Succeeded(std::string_view call, int result) {
  if (result == 0) return true;
  std::fprintf(stderr, "write-reader-workbook: %.*s returned %d\n", static_cast<int>(call.size()), call.data(),
               result);
  return false;
}

bool Write(const Workbook& book, const std::string& path) {
  folharo::clsExcelFile writer(folharo::FileFormat::kBiff8);
  if (!Succeeded("CreateFile", writer.CreateFile(path))) return false;
  if (!book.header.empty()) {
    if (!Succeeded("SetHeader", writer.SetHeader(book.header))) return false;
    if (!Succeeded("SetFooter", writer.SetFooter(book.footer))) return false;
  }
  for (const Cell& cell : book.cells) {
    if (!Succeeded("WriteValue", writer.WriteValue(cell.value_type, 0, 0, 0, cell.row, cell.col, cell.value))) {
      std::fprintf(stderr, "write-reader-workbook: at row %d, column %d\n", cell.row, cell.col);
      return false;
    }
  }
  return Succeeded("CloseFile", writer.CloseFile());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc == 3 ? argv[1] : "";
  if (kind != "rows" && kind != "unicode") {
    std::fprintf(stderr, "usage: write-reader-workbook rows|unicode OUT.xls\n");
    return 2;
  }
  const std::string path = argv[2];
  const Workbook book = kind == "rows" ? RowsWorkbook() : UnicodeWorkbook();

  std::ofstream expected(path + ".json", std::ios::binary);
  expected << ExpectedJson(book);
  expected.close();
  if (!expected) {
    std::fprintf(stderr, "write-reader-workbook: cannot write %s.json\n", path.c_str());
    return 1;
  }
  if (!Write(book, path)) return 1;
  std::printf("%s\n", path.c_str());
  return 0;
}
