#pragma once
// How many rows and columns a worksheet of each file format holds. Callers
// number them from 1; anything outside is refused before a byte is written.

#include <cstdint>

#include "folharo/FileFormat.hpp"

namespace folharo {

struct FormatLimits {
  std::int32_t rows;
  std::int32_t columns;
};

// Excel 2.x sheets end at row 16,384 and column 256 (IV); readers refuse or
// cut files that go beyond.
inline constexpr FormatLimits kBiff2Limits{16384, 256};
inline constexpr FormatLimits kBiff8Limits{65536, 256};

constexpr FormatLimits LimitsOf(FileFormat format) {
  return format == FileFormat::kBiff8 ? kBiff8Limits : kBiff2Limits;
}

}  // namespace folharo
