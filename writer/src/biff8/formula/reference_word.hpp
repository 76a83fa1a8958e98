#pragma once
// What a word of a formula says as a reference: a cell (A1, $A$1), a column
// (A, $C) or a row ($1; a row without $ is a number token) of a range. Letters
// in any case; the sheet is 65,536 rows by 256 columns (A to IV).

#include <cstdint>
#include <string_view>

#include "biff8/formula/formula_tree.hpp"

namespace folharo::biff8::formula {

inline constexpr std::uint32_t kSheetRows = 65536;
inline constexpr std::uint32_t kSheetColumns = 256;

enum class ReferenceShape {
  kNone,            // not a reference's shape: a name, perhaps
  kCell,
  kColumn,
  kRow,
  kOutsideSheet,    // the shape of a cell, a column or a row past the sheet's end
};

struct ReferenceWord {
  ReferenceShape shape = ReferenceShape::kNone;
  CellAddress address;  // the row of a column and the column of a row are 0
};

ReferenceWord ReadReferenceWord(std::string_view word);

}  // namespace folharo::biff8::formula
