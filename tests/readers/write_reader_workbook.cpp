// Writes an Excel 97-2003 workbook for the reader checks of scripts/test-readers.sh, and next to
// it the manifest of its calls (OUT with the extension .json, in write-feature-file's form), from
// which the checks derive what each reader must show.
//
// Usage: write-reader-workbook KIND OUT.xls [biff8|biff2]   (biff8 when not given)
//   rows     65,536 rows of six cells: the row number, a text, a 16-bit integer, three fractions;
//            over 7.2 MB, so the compound file needs a DIFAT sector
//   rows-by-columns  the same cells column by column: the same file
//   unicode  Greek, Chinese, an emoji, a mixed text with a character outside the BMP, texts of
//            32,767 UTF-16 code units that run over several CONTINUE records (mixed, one-byte
//            and nothing but emoji), repeated texts,
//            a cell in the last column; the mixed texts in the header and footer
// and the edge cases of the string table and the cell table, in both formats:
//   empty         no cell at all
//   numbers       numbers only: integers and fractions, no text
//   one-text      a single text cell
//   empty-texts   texts of no characters only
//   rewritten     cells written twice: a text replaced by another (one whose old text no other
//                 cell holds, one whose old text another cell keeps) and a text replaced by a number
// and in BIFF8 alone, which keeps its texts in a string table (SST) of records of at most 8,224
// bytes of body, the SST record first and CONTINUE records after it:
//   sst-boundaries   strings that end exactly at the end of the SST record and of CONTINUE records:
//                 one-byte and UTF-16 ones, one that starts at a record and one that runs over a
//                 boundary before it ends at the next
//   long-first-string  a first string that does not fit the SST record (one-byte), then a UTF-16
//                 one that does not fit a CONTINUE record
//   many-strings  65,536 rows x 65 columns of distinct texts: 4,259,840 strings, more than
//                 4,194,304 (65,536 x 64), with EXTSST's 16-bit count of strings per bucket still
//                 right. Its manifest records a sample of the calls (the first and last rows and
//                 every 4,099th cell) and the number of cells written, "cells_written"
// Makes every call even after a failure, so the manifest records each result code. Exits 0 when
// every call returned 0, 1 naming the first that did not, 2 on bad usage.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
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
  bool sampled = false;  // the manifest records only the cells InSample picks
};

std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char byte : utf8) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;  // a 4-byte sequence is a surrogate pair
  }
  return units;
}

// `pattern` repeated, then ASCII digits, to exactly `units` UTF-16 code units.
std::string TextOfUnits(std::string_view pattern, std::size_t units) {
  std::string text;
  const std::size_t pattern_units = Utf16Units(pattern);
  std::size_t done = 0;
  for (; done + pattern_units <= units; done += pattern_units) text += pattern;
  for (char digit = '0'; done < units; ++done, digit = digit == '9' ? '0' : digit + 1) text += digit;
  return text;
}

std::string LongText(std::string_view pattern) { return TextOfUnits(pattern, kLongestText); }

Workbook RowsWorkbook() {
  Workbook book;
  book.cells.reserve(6 * kRows);
  for (std::int32_t row = 1; row <= kRows; ++row) {
    book.cells.push_back({row, 1, kNumber, static_cast<double>(row), {}});
    book.cells.push_back({row, 2, kText, 0, "row " + std::to_string(row)});
    book.cells.push_back({row, 3, kInteger, static_cast<double>(row % 20000 - 10000), {}});
    book.cells.push_back({row, 4, kNumber, row / 3.0, {}});
    book.cells.push_back({row, 5, kNumber, -row / 7.0, {}});
    book.cells.push_back({row, 6, kNumber, row / 11.0, {}});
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

// Rows of the same length: column A the row number, B a 16-bit integer, C a fraction.
Workbook NumbersWorkbook() {
  Workbook book;
  for (std::int32_t row = 1; row <= 4; ++row) {
    book.cells.push_back({row, 1, kNumber, static_cast<double>(row), {}});
    book.cells.push_back({row, 2, kInteger, static_cast<double>(-1000 * row), {}});
    book.cells.push_back({row, 3, kNumber, row / 8.0 - 1e-9, {}});
  }
  return book;
}

Workbook OneTextWorkbook() {
  Workbook book;
  book.cells.push_back({2, 2, kText, 0, "the only text"});
  return book;
}

Workbook EmptyTextsWorkbook() {
  Workbook book;
  for (std::int32_t row = 1; row <= 3; ++row) book.cells.push_back({row, row, kText, 0, ""});
  return book;
}

// The last call for a cell is what the cell holds; a text no cell holds any more is gone.
Workbook RewrittenWorkbook() {
  Workbook book;
  book.cells = {
      {1, 1, kText, 0, "first text, replaced"},
      {2, 1, kText, 0, "shared"},
      {3, 1, kText, 0, "shared"},
      {4, 1, kText, 0, "text replaced by a number"},
      {1, 1, kText, 0, "second text"},
      {3, 1, kText, 0, "no longer shared"},
      {4, 1, kNumber, 4.5, {}},
      {1, 2, kText, 0, "second text"},
  };
  return book;
}

// The SST record and each CONTINUE record carry at most 8,224 bytes of body. The SST body starts
// with its two counts (8 bytes); each string with its character count and its flags (3 bytes),
// then one byte per character in the one-byte form or two in the UTF-16 form. A string that runs
// into a CONTINUE record goes on there after one flags byte. The lengths below are those at which
// the strings, written in the order of their cells, end exactly at the end of a record.
Workbook SstBoundariesWorkbook() {
  constexpr std::size_t kRecordBody = 8224;
  constexpr std::size_t kCounts = 8;
  constexpr std::size_t kStringHead = 3;
  const std::vector<std::string> texts = {
      TextOfUnits("end of SST ", kRecordBody - kCounts - kStringHead),       // fills the SST record
      TextOfUnits("end of CONTINUE ", kRecordBody - kStringHead),            // fills the first CONTINUE
      "ab",                                                                   // 5 bytes, then
      TextOfUnits("Ελληνικά ", (kRecordBody - (kStringHead + 2) - kStringHead) / 2),  // UTF-16 to the end
      TextOfUnits("over a boundary ", (kRecordBody - kStringHead) + (kRecordBody - 1)),  // two records, full
      "after the boundaries",
  };
  Workbook book;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    book.cells.push_back({static_cast<std::int32_t>(i + 1), 1, kText, 0, texts[i]});
  }
  return book;
}

Workbook LongFirstStringWorkbook() {
  Workbook book;
  book.cells = {
      {1, 1, kText, 0, TextOfUnits("first and long ", 20000)},
      {2, 1, kText, 0, TextOfUnits("Ελληνικά 中文 ", 10000)},
      {3, 1, kText, 0, "short"},
  };
  return book;
}

constexpr std::int32_t kManyColumns = 65;
constexpr std::int32_t kSampleStep = 4099;

bool InSample(const Cell& cell) {
  const std::int64_t index = std::int64_t{cell.row - 1} * kManyColumns + (cell.col - 1);
  return cell.row == 1 || cell.row == kRows || index % kSampleStep == 0;
}

Workbook ManyStringsWorkbook() {
  Workbook book;
  book.sampled = true;
  book.cells.reserve(std::size_t{kRows} * kManyColumns);
  for (std::int32_t row = 1; row <= kRows; ++row) {
    for (std::int32_t col = 1; col <= kManyColumns; ++col) {
      book.cells.push_back({row, col, kText, 0, "s" + std::to_string((row - 1) * kManyColumns + col)});
    }
  }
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
  explicit Manifest(std::string_view format) {
    json_ = "{\"format\": \"";
    json_ += format;
    json_ += "\", \"calls\": [\n";
  }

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

  // cells_written: the number of WriteValue calls that returned 0, for a manifest that records a sample.
  std::string Finish(std::optional<std::size_t> cells_written) {
    if (json_.ends_with(",\n")) json_.resize(json_.size() - 2);
    json_ += "\n]";
    if (cells_written) json_ += ", \"cells_written\": " + std::to_string(*cells_written);
    return json_ + "}\n";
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
std::string Write(const Workbook& book, folharo::FileFormat format, const std::string& path, Manifest& manifest,
                  std::size_t& cells_written) {
  std::string first_failure;
  const auto note = [&first_failure](std::string_view call, int result) {
    if (result != 0 && first_failure.empty()) first_failure = std::string(call) + " returned " + std::to_string(result);
    return result;
  };
  folharo::clsExcelFile writer(format);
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
    if (result == 0) ++cells_written;
    if (!book.sampled || InSample(cell)) manifest.Value(cell, result);
  }
  note("CloseFile", writer.CloseFile());
  return first_failure;
}

// The workbook of a kind, or nothing for an unknown kind or one the format cannot hold.
std::optional<Workbook> MakeWorkbook(std::string_view kind, folharo::FileFormat format) {
  using Maker = Workbook (*)();
  struct Kind {
    std::string_view name;
    Maker make;
    bool biff2_too;
  };
  static constexpr Kind kKinds[] = {
      {"rows", RowsWorkbook, false},
      {"rows-by-columns", RowsWorkbook, false},
      {"unicode", UnicodeWorkbook, false},
      {"empty", [] { return Workbook{}; }, true},
      {"numbers", NumbersWorkbook, true},
      {"one-text", OneTextWorkbook, true},
      {"empty-texts", EmptyTextsWorkbook, true},
      {"rewritten", RewrittenWorkbook, true},
      {"sst-boundaries", SstBoundariesWorkbook, false},
      {"long-first-string", LongFirstStringWorkbook, false},
      {"many-strings", ManyStringsWorkbook, false},
  };
  for (const Kind& known : kKinds) {
    if (known.name != kind) continue;
    if (format == folharo::FileFormat::kBiff2 && !known.biff2_too) return std::nullopt;
    Workbook book = known.make();
    if (kind == "rows-by-columns") {
      std::stable_sort(book.cells.begin(), book.cells.end(), [](const Cell& a, const Cell& b) { return a.col < b.col; });
    }
    return book;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view format_name = argc == 4 ? argv[3] : "biff8";
  const auto format = format_name == "biff2" ? folharo::FileFormat::kBiff2 : folharo::FileFormat::kBiff8;
  std::optional<Workbook> book;
  if ((argc == 3 || argc == 4) && (format_name == "biff8" || format_name == "biff2")) book = MakeWorkbook(argv[1], format);
  if (!book) {
    std::fprintf(stderr,
                 "usage: write-reader-workbook KIND OUT.xls [biff8|biff2]\n"
                 "  KIND in BIFF8 and BIFF2: empty numbers one-text empty-texts rewritten\n"
                 "  in BIFF8 only: rows rows-by-columns unicode sst-boundaries long-first-string many-strings\n");
    return 2;
  }
  const std::filesystem::path path = argv[2];

  Manifest manifest(format_name);
  std::size_t cells_written = 0;
  const std::string failure = Write(*book, format, path.string(), manifest, cells_written);
  const std::filesystem::path manifest_path = std::filesystem::path(path).replace_extension(".json");
  std::ofstream out(manifest_path, std::ios::binary);
  out << manifest.Finish(book->sampled ? std::optional(cells_written) : std::nullopt);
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
