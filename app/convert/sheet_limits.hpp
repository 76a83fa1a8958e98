#pragma once
// What one sheet of each file format holds, as the writer says, and the name
// the converter's messages give such a sheet.

#include <string_view>

#include "folharo/FileFormat.hpp"
#include "folharo/SheetLimits.hpp"

namespace folharo::convert {

struct SheetLimits : folharo::SheetLimits {
  std::string_view sheet_name;
};

inline constexpr SheetLimits kBiff2Sheet{folharo::kBiff2Limits, "a BIFF2 (Excel 2.x) worksheet"};
inline constexpr SheetLimits kBiff8Sheet{folharo::kBiff8Limits, "an Excel 97-2003 sheet"};

constexpr const SheetLimits& SheetOf(FileFormat format) {
  return format == FileFormat::kBiff2 ? kBiff2Sheet : kBiff8Sheet;
}

}  // namespace folharo::convert
