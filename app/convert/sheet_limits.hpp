#pragma once
// What one sheet of each file format holds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "folharo/FileFormat.hpp"

namespace folharo::convert {

struct SheetLimits {
  std::int32_t rows;
  std::int32_t columns;
  // The longest cell text: characters in BIFF2, UTF-16 code units in BIFF8.
  std::size_t text_length;
  bool counts_utf16_units;
  bool windows_1252_only;  // a character outside Windows-1252 becomes '?'
  std::string_view sheet_name;
};

inline constexpr SheetLimits kBiff2Limits{16'384, 256, 255, false, true, "a BIFF2 (Excel 2.x) worksheet"};
inline constexpr SheetLimits kBiff8Limits{65'536, 256, 32'767, true, false, "an Excel 97-2003 sheet"};

constexpr const SheetLimits& LimitsOf(FileFormat format) {
  return format == FileFormat::kBiff2 ? kBiff2Limits : kBiff8Limits;
}

}  // namespace folharo::convert
