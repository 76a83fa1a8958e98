/*
 * Turns per-column widths and hidden flags into the fewest column records that describe them.
 * Setters only mark columns; Add later scans the marks left to right and merges equal neighbours.
 */
#include "biff8/column_table.hpp"

#include "biff8/records.hpp"

namespace folharo::biff8 {
namespace {

constexpr std::uint16_t kDefaultCharacters = 8;
constexpr std::uint16_t kDefaultWidth = kDefaultCharacters * 256;  // 1/256 of a character

}  // namespace

void ColumnTable::SetWidth(std::size_t first, std::size_t last, std::uint16_t width_256ths) {
  for (std::size_t c = first; c <= last; ++c) {
    widths_[c] = width_256ths;
    width_set_.set(c);
  }
}

void ColumnTable::Hide(std::size_t first, std::size_t last, bool hidden) {
  for (std::size_t c = first; c <= last; ++c) hidden_.set(c, hidden);
}

std::uint16_t ColumnTable::WidthOf(std::size_t column) const {
  // A column that is only hidden still needs a width in its COLINFO, so it gets 8 * 256 = 2048.
  return width_set_[column] ? widths_[column] : kDefaultWidth;
}

void ColumnTable::Add(RecordBytes& r) const {
  r.Add(Short{number::kDefColWidth, kDefaultCharacters});
  auto is_set = [&](std::size_t c) { return width_set_[c] || hidden_[c]; };
  for (std::size_t c = 0; c < kColumns;) {
    if (!is_set(c)) {
      ++c;
      continue;
    }
    std::size_t last = c;
    // With columns 2 to 4 equally wide and 4 hidden, this yields 2..3, then 4..4.
    while (last + 1 < kColumns && is_set(last + 1) && WidthOf(last + 1) == WidthOf(c) && hidden_[last + 1] == hidden_[c]) {
      ++last;
    }
    r.Add(ColInfo{static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(last), WidthOf(c), hidden_[c]});
    c = last + 1;
  }
}

}  // namespace folharo::biff8
