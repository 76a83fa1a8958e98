// folharo-bench ROWS COLS OUT [--direct] [--format biff2|biff8] [--by-columns]:
// writes ROWS x COLS cells through WriteValue and prints how long it took and
// how much memory the process peaked at. Each cell's value is made as a program
// would make it: a DynamicValue per cell, or with --direct the value itself,
// through the WriteValue overloads that take an integer, a double or a text.
// BIFF2 (the default) holds 16,384 rows, BIFF8 65,536. Cells go row by row, or
// column by column with --by-columns (which a BIFF8 workbook sorts at close).
//
// Cell (r, c), 0-based, by c mod 3: an INTEGER of (r * COLS + c) mod 30000, a
// NUMBER of r * 1.5 + c + 0.25, or a LABEL "r{r}c{c}" with the 1-based numbers.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "folharo/clsExcelFile.hpp"

namespace {

// Peak resident memory of this process in KiB, from /proc; 0 where there is none.
long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// "r{row}c{col}", formatted into `text` without allocating.
std::string_view CellText(char (&text)[32], std::int32_t row, std::int32_t col) {
  char* end = text;
  *end++ = 'r';
  end = std::to_chars(end, text + sizeof text, row).ptr;
  *end++ = 'c';
  end = std::to_chars(end, text + sizeof text, col).ptr;
  return {text, static_cast<std::size_t>(end - text)};
}

int Fail(const char* step, int code) {
  std::fprintf(stderr, "folharo-bench: %s failed with error %d\n", step, code);
  return 1;
}

// Writes cell (r, c), 0-based, of kind c mod 3; Direct: passes the value itself
// rather than a DynamicValue.
template <bool Direct>
int WriteCell(folharo::clsExcelFile& writer, std::int32_t r, std::int32_t c, int kind, std::int32_t cols,
              char (&text)[32]) {
  const std::int32_t row = r + 1;
  const std::int32_t col = c + 1;
  if (kind == 0) {
    const auto n = static_cast<std::int16_t>((r * cols + c) % 30000);
    return Direct ? writer.WriteValue(0, 0, 0, 0, row, col, n) : writer.WriteValue(0, 0, 0, 0, row, col, folharo::DynamicValue(n));
  }
  if (kind == 1) {
    const double x = static_cast<double>(r) * 1.5 + static_cast<double>(c) + 0.25;
    return Direct ? writer.WriteValue(1, 0, 0, 0, row, col, x) : writer.WriteValue(1, 0, 0, 0, row, col, folharo::DynamicValue(x));
  }
  const std::string_view s = CellText(text, row, col);
  return Direct ? writer.WriteValue(2, 0, 0, 0, row, col, s) : writer.WriteValue(2, 0, 0, 0, row, col, folharo::DynamicValue(s));
}

template <bool Direct>
int WriteSheet(folharo::clsExcelFile& writer, std::int32_t rows, std::int32_t cols, bool by_columns) {
  char text[32];
  if (by_columns) {
    for (std::int32_t c = 0; c < cols; ++c) {
      for (std::int32_t r = 0; r < rows; ++r) {
        if (const int e = WriteCell<Direct>(writer, r, c, c % 3, cols, text)) return Fail("WriteValue", e);
      }
    }
    return 0;
  }
  for (std::int32_t r = 0; r < rows; ++r) {
    int kind = 0;  // c mod 3
    for (std::int32_t c = 0; c < cols; ++c, kind = kind == 2 ? 0 : kind + 1) {
      if (const int e = WriteCell<Direct>(writer, r, c, kind, cols, text)) return Fail("WriteValue", e);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool direct = false;
  bool by_columns = false;
  folharo::FileFormat format = folharo::FileFormat::kBiff2;
  bool usage_ok = argc >= 4;
  for (int i = 4; i < argc && usage_ok; ++i) {
    const std::string_view option = argv[i];
    if (option == "--direct") {
      direct = true;
    } else if (option == "--by-columns") {
      by_columns = true;
    } else if (option == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "biff2") {
      format = folharo::FileFormat::kBiff2;
      ++i;
    } else if (option == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "biff8") {
      format = folharo::FileFormat::kBiff8;
      ++i;
    } else {
      usage_ok = false;
    }
  }
  if (!usage_ok) {
    std::fprintf(stderr, "usage: folharo-bench ROWS COLS OUT [--direct] [--format biff2|biff8] [--by-columns]\n");
    return 2;
  }
  const long highest_row = format == folharo::FileFormat::kBiff8 ? 65536 : 16384;
  const long rows_given = std::strtol(argv[1], nullptr, 10);
  const long cols_given = std::strtol(argv[2], nullptr, 10);
  if (rows_given < 1 || rows_given > highest_row || cols_given < 1 || cols_given > 256) {
    std::fprintf(stderr, "folharo-bench: ROWS must be 1..%ld and COLS 1..256 in this format\n", highest_row);
    return 2;
  }
  const auto rows = static_cast<std::int32_t>(rows_given);
  const auto cols = static_cast<std::int32_t>(cols_given);

  const auto start = std::chrono::steady_clock::now();
  folharo::clsExcelFile writer(format);
  if (const int e = writer.CreateFile(argv[3])) return Fail("CreateFile", e);
  if (const int e = direct ? WriteSheet<true>(writer, rows, cols, by_columns) : WriteSheet<false>(writer, rows, cols, by_columns)) {
    return e;
  }
  if (const int e = writer.CloseFile()) return Fail("CloseFile", e);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const long cells = static_cast<long>(rows) * cols;
  const auto bytes = std::filesystem::file_size(argv[3]);
  std::printf("cells %ld\nbytes %llu\nseconds %.4f\ncells_per_second %.0f\npeak_memory_kib %ld\n", cells,
              static_cast<unsigned long long>(bytes), seconds, static_cast<double>(cells) / seconds, PeakMemoryKiB());
  return 0;
}
