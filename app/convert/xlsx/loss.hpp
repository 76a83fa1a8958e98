#pragma once
// A kind of content of a workbook that the .xls does not get: how often,
// where first, and the warning that says so.

#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics.hpp"

namespace folharo::convert::xlsx {

struct Loss {
  std::uint64_t count = 0;
  std::string first;  // a cell or range, when it has one
  void Note(std::string_view where) {
    if (count++ == 0) first = where;
  }
};

// "SHEET: 1 formula was ..." (`one`) or "SHEET: 12 formulas were ..."
// (`many`), and where the first is; nothing when there is none.
void WarnOfLoss(Diagnostics& diagnostics, const std::string& sheet, const Loss& loss, std::string_view one,
                std::string_view many);

}  // namespace folharo::convert::xlsx
