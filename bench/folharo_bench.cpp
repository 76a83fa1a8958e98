// folharo-bench ROWS COLS OUT [--format biff2|biff8] [--by-columns]: writes
// ROWS x COLS cells through WriteValue and prints how long it took and how
// much memory the process peaked at. BIFF2 (the default) holds 16,384 rows,
// BIFF8 65,536. Cells go row by row, or column by column with --by-columns
// (which a BIFF8 workbook must sort at close).
//
// Cell (r, c), 0-based, by c mod 3: an INTEGER of (r * COLS + c) mod 30000, a
// NUMBER of r * 1.5 + c + 0.25, or a LABEL "r{r}c{c}" with the 1-based numbers.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// "r{row}c{col}", built without allocating.
std::string_view CellText(std::int32_t row, std::int32_t col) {
  static char text[32];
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

}  // namespace

int main(int argc, char** argv) {
  folharo::FileFormat format = folharo::FileFormat::kBiff2;
  bool by_columns = false;
  bool usage = argc < 4;
  for (int i = 4; i < argc && !usage; ++i) {
    const std::string_view option = argv[i];
    if (option == "--by-columns") {
      by_columns = true;
    } else if (option == "--format" && i + 1 < argc &&
               (std::string_view(argv[i + 1]) == "biff2" || std::string_view(argv[i + 1]) == "biff8")) {
      if (std::string_view(argv[++i]) == "biff8") format = folharo::FileFormat::kBiff8;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr, "usage: folharo-bench ROWS COLS OUT [--format biff2|biff8] [--by-columns]\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  const long cols = std::strtol(argv[2], nullptr, 10);
  if (rows < 1 || rows > 65536 || cols < 1 || cols > 256) {
    std::fprintf(stderr, "folharo-bench: ROWS must be 1..65536 and COLS 1..256\n");
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  folharo::clsExcelFile writer(format);
  if (const int e = writer.CreateFile(argv[3])) return Fail("CreateFile", e);
  const long outer = by_columns ? cols : rows;
  const long inner = by_columns ? rows : cols;
  for (long o = 0; o < outer; ++o) {
    for (long i = 0; i < inner; ++i) {
      const long r = by_columns ? i : o;
      const long c = by_columns ? o : i;
      const auto row = static_cast<std::int32_t>(r + 1);
      const auto col = static_cast<std::int32_t>(c + 1);
      int e = 0;
      switch (c % 3) {
        case 0:
          e = writer.WriteValue(0, 0, 0, 0, row, col, static_cast<std::int16_t>((r * cols + c) % 30000));
          break;
        case 1:
          e = writer.WriteValue(1, 0, 0, 0, row, col, static_cast<double>(r) * 1.5 + static_cast<double>(c) + 0.25);
          break;
        default:
          e = writer.WriteValue(2, 0, 0, 0, row, col, CellText(row, col));
          break;
      }
      if (e != 0) return Fail("WriteValue", e);
    }
  }
  if (const int e = writer.CloseFile()) return Fail("CloseFile", e);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const long cells = rows * cols;
  const auto bytes = std::filesystem::file_size(argv[3]);
  std::printf("cells %ld\nbytes %llu\nseconds %.4f\ncells_per_second %.0f\npeak_memory_kib %ld\n", cells,
              static_cast<unsigned long long>(bytes), seconds, static_cast<double>(cells) / seconds, PeakMemoryKiB());
  return 0;
}
