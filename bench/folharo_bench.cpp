// folharo-bench ROWS COLS OUT [--direct] [--format biff2|biff8] [--by-columns]
//               [--api workbook [--sheets N] [--numbers]]:
// writes ROWS x COLS cells through WriteValue and prints how long it took and
// how much memory the process peaked at. With --api workbook the same cells go
// through folharo::Workbook (always BIFF8, the values themselves), on each of
// N sheets (1 by default), so N x ROWS x COLS cells in all. Each cell's value is made as a program
// would make it: a DynamicValue per cell, or with --direct the value itself,
// through the WriteValue overloads that take an integer, a double or a text.
// BIFF2 (the default) holds 16,384 rows, BIFF8 65,536. Cells go row by row, or
// column by column with --by-columns (which a BIFF8 workbook sorts at close).
//
// Cell (r, c), 0-based, by c mod 3: an INTEGER of (r * COLS + c) mod 30000, a
// NUMBER of r * 1.5 + c + 0.25, or a LABEL "r{r}c{c}" with the 1-based numbers.
// With --numbers (workbook only) every cell is the integer of the first kind:
// RK cells in MULRK records, the smallest cells a workbook can be made of.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"

namespace {

// Peak resident memory of this process in KiB, from /proc; 0 where there is none.
long PeakMemoryKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return kib;
}

// The decimal digits of v at `out`, two at a time from a table as
// std::to_chars does, for the numbers of a sheet (below 1,000,000); returns
// their end.
char* PutDecimal(char* out, std::uint32_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495051525354"
      "555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  const std::size_t n = v < 100 ? (v < 10 ? 1 : 2) : v < 10000 ? (v < 1000 ? 3 : 4) : v < 100000 ? 5 : 6;
  char* p = out + n;
  for (; v >= 100; v /= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    std::memcpy(p - 2, kPairs + 2 * v, 2);
  } else {
    p[-1] = static_cast<char>('0' + v);
  }
  return out + n;
}

// "r{row}c{col}", formatted into `text` without allocating.
std::string_view CellText(char (&text)[32], std::int32_t row, std::int32_t col) {
  char* end = text;
  *end++ = 'r';
  end = PutDecimal(end, static_cast<std::uint32_t>(row));
  *end++ = 'c';
  end = PutDecimal(end, static_cast<std::uint32_t>(col));
  return {text, static_cast<std::size_t>(end - text)};
}

int Fail(const char* step, int code) {
  std::fprintf(stderr, "folharo-bench: %s failed with error %d\n", step, code);
  return 1;
}

// The three kinds of cell, (r, c) 0-based; Direct: the value itself rather
// than a DynamicValue.
template <bool Direct>
[[gnu::always_inline]] inline int WriteInteger(folharo::clsExcelFile& writer, std::int32_t r, std::int32_t c,
                                               std::int32_t cols) {
  const auto n = static_cast<std::int16_t>(static_cast<std::uint32_t>(r * cols + c) % 30000u);
  if constexpr (Direct) return writer.WriteValue(0, 0, 0, 0, r + 1, c + 1, n);
  return writer.WriteValue(0, 0, 0, 0, r + 1, c + 1, folharo::DynamicValue(n));
}

template <bool Direct>
[[gnu::always_inline]] inline int WriteNumber(folharo::clsExcelFile& writer, std::int32_t r, std::int32_t c) {
  const double x = static_cast<double>(r) * 1.5 + static_cast<double>(c) + 0.25;
  if constexpr (Direct) return writer.WriteValue(1, 0, 0, 0, r + 1, c + 1, x);
  return writer.WriteValue(1, 0, 0, 0, r + 1, c + 1, folharo::DynamicValue(x));
}

template <bool Direct>
[[gnu::always_inline]] inline int WriteText(folharo::clsExcelFile& writer, std::int32_t r, std::int32_t c,
                                            char (&text)[32]) {
  const std::string_view s = CellText(text, r + 1, c + 1);
  if constexpr (Direct) return writer.WriteValue(2, 0, 0, 0, r + 1, c + 1, s);
  return writer.WriteValue(2, 0, 0, 0, r + 1, c + 1, folharo::DynamicValue(s));
}

template <bool Direct>
int WriteCell(folharo::clsExcelFile& writer, std::int32_t r, std::int32_t c, std::int32_t cols, char (&text)[32]) {
  switch (c % 3) {
    case 0: return WriteInteger<Direct>(writer, r, c, cols);
    case 1: return WriteNumber<Direct>(writer, r, c);
    default: return WriteText<Direct>(writer, r, c, text);
  }
}

// Not inlined into main, which compilers optimise as code that runs once.
template <bool Direct>
[[gnu::noinline]] int WriteSheet(folharo::clsExcelFile& writer, std::int32_t rows, std::int32_t cols, bool by_columns) {
  char text[32];
  if (by_columns) {
    for (std::int32_t c = 0; c < cols; ++c) {
      for (std::int32_t r = 0; r < rows; ++r) {
        if (const int e = WriteCell<Direct>(writer, r, c, cols, text)) return Fail("WriteValue", e);
      }
    }
    return 0;
  }
  // Row by row, the columns in threes as the kinds repeat, then the one or two left.
  for (std::int32_t r = 0; r < rows; ++r) {
    std::int32_t c = 0;
    for (; c + 3 <= cols; c += 3) {
      if (const int e = WriteInteger<Direct>(writer, r, c, cols)) return Fail("WriteValue", e);
      if (const int e = WriteNumber<Direct>(writer, r, c + 1)) return Fail("WriteValue", e);
      if (const int e = WriteText<Direct>(writer, r, c + 2, text)) return Fail("WriteValue", e);
    }
    for (; c < cols; ++c) {
      if (const int e = WriteCell<Direct>(writer, r, c, cols, text)) return Fail("WriteValue", e);
    }
  }
  return 0;
}

// The same cells through a sheet of folharo::Workbook: an integer is a number there.
[[gnu::always_inline]] inline folharo::Status WriteSheetCell(folharo::Sheet& sheet, std::int32_t r, std::int32_t c,
                                                            std::int32_t cols, char (&text)[32]) {
  const auto row = static_cast<std::uint32_t>(r), column = static_cast<std::uint32_t>(c);
  switch (c % 3) {
    case 0: return sheet.Number(row, column, static_cast<double>(static_cast<std::uint32_t>(r * cols + c) % 30000u));
    case 1: return sheet.Number(row, column, static_cast<double>(r) * 1.5 + static_cast<double>(c) + 0.25);
    default: return sheet.Text(row, column, CellText(text, r + 1, c + 1));
  }
}

int FailStatus(const char* step, folharo::Status status) {
  std::fprintf(stderr, "folharo-bench: %s failed: %s\n", step, folharo::Message(status).data());
  return 1;
}

[[gnu::noinline]] int WriteBook(const char* path, std::int32_t rows, std::int32_t cols, bool by_columns, int sheets,
                                bool numbers_only) {
  folharo::Workbook book;
  if (const folharo::Status s = book.Open(path); s != folharo::Status::kOk) return FailStatus("Open", s);
  char text[32];
  for (int k = 0; k < sheets; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Sheet%d", k + 1);
    folharo::SheetResult added = book.AddSheet(name);
    if (added.status != folharo::Status::kOk) return FailStatus("AddSheet", added.status);
    const std::int32_t outer = by_columns ? cols : rows, inner = by_columns ? rows : cols;
    for (std::int32_t i = 0; i < outer; ++i) {
      for (std::int32_t j = 0; j < inner; ++j) {
        const std::int32_t r = by_columns ? j : i, c = by_columns ? i : j;
        const folharo::Status s =
            numbers_only ? added.sheet.Number(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c),
                                              static_cast<double>(static_cast<std::uint32_t>(r * cols + c) % 30000u))
                         : WriteSheetCell(added.sheet, r, c, cols, text);
        if (s != folharo::Status::kOk) {
          return FailStatus("a cell", s);
        }
      }
    }
  }
  if (const folharo::Status s = book.Close(); s != folharo::Status::kOk) return FailStatus("Close", s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool direct = false;
  bool by_columns = false;
  bool workbook = false;
  bool numbers_only = false;
  long sheets = 1;
  bool biff2_asked = false;
  folharo::FileFormat format = folharo::FileFormat::kBiff2;
  bool usage_ok = argc >= 4;
  for (int i = 4; i < argc && usage_ok; ++i) {
    const std::string_view option = argv[i];
    if (option == "--direct") {
      direct = true;
    } else if (option == "--by-columns") {
      by_columns = true;
    } else if (option == "--api" && i + 1 < argc && std::string_view(argv[i + 1]) == "workbook") {
      workbook = true;
      ++i;
    } else if (option == "--numbers") {
      numbers_only = true;
    } else if (option == "--sheets" && i + 1 < argc) {
      sheets = std::strtol(argv[++i], nullptr, 10);
      usage_ok = sheets >= 1 && sheets <= 4096;
    } else if (option == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "biff2") {
      format = folharo::FileFormat::kBiff2;
      biff2_asked = true;
      ++i;
    } else if (option == "--format" && i + 1 < argc && std::string_view(argv[i + 1]) == "biff8") {
      format = folharo::FileFormat::kBiff8;
      ++i;
    } else {
      usage_ok = false;
    }
  }
  // The workbook writes BIFF8 and takes the values themselves; --sheets belongs to it.
  if (workbook && (direct || biff2_asked)) usage_ok = false;
  if (!workbook && (sheets != 1 || numbers_only)) usage_ok = false;
  if (!usage_ok) {
    std::fprintf(stderr,
                 "usage: folharo-bench ROWS COLS OUT [--direct] [--format biff2|biff8] [--by-columns]\n"
                 "       folharo-bench ROWS COLS OUT --api workbook [--sheets N] [--numbers] [--by-columns]\n");
    return 2;
  }
  if (workbook) format = folharo::FileFormat::kBiff8;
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
  if (workbook) {
    if (const int e = WriteBook(argv[3], rows, cols, by_columns, static_cast<int>(sheets), numbers_only)) return e;
  } else {
    folharo::clsExcelFile writer(format);
    if (const int e = writer.CreateFile(argv[3])) return Fail("CreateFile", e);
    if (const int e = direct ? WriteSheet<true>(writer, rows, cols, by_columns) : WriteSheet<false>(writer, rows, cols, by_columns)) {
      return e;
    }
    if (const int e = writer.CloseFile()) return Fail("CloseFile", e);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const long cells = static_cast<long>(rows) * cols * sheets;
  const auto bytes = std::filesystem::file_size(argv[3]);
  std::printf("cells %ld\nbytes %llu\nseconds %.4f\ncells_per_second %.0f\npeak_memory_kib %ld\n", cells,
              static_cast<unsigned long long>(bytes), seconds, static_cast<double>(cells) / seconds, PeakMemoryKiB());
  return 0;
}
