#pragma once
// Column widths estimated from the cells' displayed lengths: wide enough for
// the longest value seen, capped so that one long text does not make a column
// unusable.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "type_inference.hpp"

namespace folharo::convert {

inline constexpr std::int16_t kMinColumnWidth = 4;
inline constexpr std::int16_t kMaxColumnWidth = 50;

// The characters a cell shows: the longest line of a text, the digits of a
// number as General shows them, the length of the date format.
std::size_t DisplayedLength(std::string_view field, InferredValue::Kind kind);

class ColumnWidths {
 public:
  // A cell of column `column` (0-based) showing `characters` characters.
  void Observe(std::size_t column, std::size_t characters, bool bold);
  // The width of each observed column, in characters, from column 0 on.
  std::vector<std::int16_t> Widths() const;

 private:
  std::vector<std::size_t> widest_;  // in tenths of a character
};

}  // namespace folharo::convert
