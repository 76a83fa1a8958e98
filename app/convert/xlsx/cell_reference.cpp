/*
 * Turns A1-style references into positions from 0 and back. Column letters are digits from 1 to 26
 * in base 26, with no zero, so the parsers count from 1 and subtract 1 at the end. ParseRange
 * builds on ParseCell, which reads both parts in one pass instead of calling ParseColumn and
 * ParseRow.
 */
#include "cell_reference.hpp"

#include <algorithm>

namespace folharo::convert::xlsx {
namespace {

constexpr std::uint32_t kMaxRows = 1u << 20;
constexpr std::uint32_t kMaxColumns = 1u << 14;

}  // namespace

std::optional<std::uint32_t> ParseColumn(std::string_view letters) {
  if (letters.starts_with('$')) letters.remove_prefix(1);
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  std::uint32_t column = 0;
  for (const char c : letters) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    // "AB" gives 1 * 26 + 2 = 28, returned as 27.
    column = column * 26 + static_cast<std::uint32_t>(upper - 'A' + 1);
  }
  // Three letters can still be too many: "ZZZ" is 18278, past 16384.
  if (column > kMaxColumns) return std::nullopt;
  return column - 1;
}

std::optional<std::uint32_t> ParseRow(std::string_view digits) {
  if (digits.starts_with('$')) digits.remove_prefix(1);
  // Seven digits hold the largest row and cannot overflow 32 bits.
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  std::uint32_t row = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    row = row * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (row == 0 || row > kMaxRows) return std::nullopt;
  return row - 1;
}

// One pass over letters and digits: a sheet names millions of cells.
std::optional<CellPosition> ParseCell(std::string_view text) {
  std::size_t k = 0;
  if (k < text.size() && text[k] == '$') ++k;
  std::uint32_t column = 0;
  const std::size_t letters = k;
  // Stopping at four letters prevents overflow, and the limit check then refuses them: even "AAAA"
  // is 18279.
  for (; k < text.size() && k - letters < 4; ++k) {
    // Clearing this bit also moves digits and '$' below 'A', so they end the letters.
    const unsigned char c = static_cast<unsigned char>(text[k]) & 0xDF;  // upper case
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + (c - 'A' + 1);
  }
  if (k == letters || column > kMaxColumns) return std::nullopt;
  if (k < text.size() && text[k] == '$') ++k;
  const std::size_t digits = k;
  std::uint32_t row = 0;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (c < '0' || c > '9' || k - digits >= 7) return std::nullopt;
    row = row * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (k == digits || row == 0 || row > kMaxRows) return std::nullopt;
  return CellPosition{row - 1, column - 1};
}

std::optional<CellRange> ParseRange(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::optional<CellPosition> first = ParseCell(text.substr(0, colon));
  if (!first) return std::nullopt;
  if (colon == std::string_view::npos) return CellRange{*first, *first};
  const std::optional<CellPosition> last = ParseCell(text.substr(colon + 1));
  if (!last) return std::nullopt;
  // The corners may come in any order: "D20:A1" gives the same range as "A1:D20".
  return CellRange{{std::min(first->row, last->row), std::min(first->column, last->column)},
                   {std::max(first->row, last->row), std::max(first->column, last->column)}};
}

std::string CellName(CellPosition position) {
  std::string letters;
  // Column 27 starts as 28: 27 % 26 gives 'B', then 27 / 26 leaves 1, which gives 'A' in front, so
  // "AB".
  for (std::uint32_t column = position.column + 1; column > 0; column = (column - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return letters + std::to_string(position.row + 1);
}

}  // namespace folharo::convert::xlsx
