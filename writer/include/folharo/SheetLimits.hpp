#pragma once
// What one sheet of each file format holds. Callers number rows and columns
// from 1; the writer refuses anything outside with 6 before a byte is written.

#include <cstddef>
#include <cstdint>


namespace folharo {

struct SheetLimits {
  std::int32_t rows;
  std::int32_t columns;
  // The longest cell text, and the longest font name, header or footer:
  // characters in BIFF2, UTF-16 code units in BIFF8.
  std::size_t cell_text;
  std::size_t short_text;
  bool counts_utf16_units;
  bool windows_1252_only;  // a character outside Windows-1252 becomes '?'
};

// Excel 2.x sheets end at row 16,384 and column 256 (IV); readers refuse or
// cut files that go beyond.
inline constexpr SheetLimits kBiff2Limits{16'384, 256, 255, 255, false, true};
inline constexpr SheetLimits kBiff8Limits{65'536, 256, 32'767, 255, true, false};

}  // namespace folharo
