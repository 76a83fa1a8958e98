#pragma once
// A1-style references of the sheet XML ("B7", "$A$1", "A1:D20") as rows and
// columns from 0, and back as messages name cells.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folharo::convert::xlsx {

struct CellPosition {
  std::uint32_t row = 0;     // from 0; an .xlsx has up to 1,048,576 rows
  std::uint32_t column = 0;  // from 0; up to 16,384 columns
  bool operator==(const CellPosition&) const = default;
};

struct CellRange {
  CellPosition first, last;
};

// "B7" or "$B$7"; nothing for anything else (or past the largest sheet).
std::optional<CellPosition> ParseCell(std::string_view text);
// "A1:D20", or one cell as a range of one.
std::optional<CellRange> ParseRange(std::string_view text);
// Column letters alone ("AB") or the row's digits alone ("12"), as print titles name them.
std::optional<std::uint32_t> ParseColumn(std::string_view letters);
std::optional<std::uint32_t> ParseRow(std::string_view digits);

// "B7"
std::string CellName(CellPosition position);

}  // namespace folharo::convert::xlsx
