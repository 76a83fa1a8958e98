#include "column_widths.hpp"

#include <algorithm>

namespace folharo::convert {
namespace {

// General shows about 11 characters of a number before it rounds or switches to an exponent.
constexpr std::size_t kGeneralNumberLength = 11;

std::size_t LongestLine(std::string_view text) {
  std::size_t longest = 0;
  std::size_t line = 0;
  for (const char c : text) {
    if (c == '\n') {
      line = 0;
      continue;
    }
    line += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    longest = std::max(longest, line);
  }
  return longest;
}

}  // namespace

std::size_t DisplayedLength(std::string_view field, InferredValue::Kind kind) {
  using Kind = InferredValue::Kind;
  if (IsValue(kind)) field = Trimmed(field);  // a value shows without the spaces around it
  switch (kind) {
    case Kind::kEmpty: return 0;
    case Kind::kInteger: return field.size();
    case Kind::kNumber: return std::min(field.size(), kGeneralNumberLength);
    case Kind::kPercent: return field.size();
    case Kind::kPercentFraction: return field.size() + 1;  // shown with two decimals: 12.5% as 12.50%
    case Kind::kDate: return 10;             // yyyy-mm-dd and the like
    case Kind::kDateTime: return 16;         // yyyy-mm-dd hh:mm
    case Kind::kDateTimeSeconds: return 19;  // yyyy-mm-dd hh:mm:ss
    case Kind::kTime: return 5;              // hh:mm
    case Kind::kTimeSeconds: return 8;       // hh:mm:ss
    case Kind::kText: return LongestLine(field);
  }
  return field.size();
}

void ColumnWidths::Observe(std::size_t column, std::size_t characters, bool bold) {
  if (column >= widest_.size()) widest_.resize(column + 1, 0);
  const std::size_t tenths = characters * (bold ? 11 : 10);  // bold characters are about a tenth wider
  widest_[column] = std::max(widest_[column], tenths);
}

std::vector<std::int16_t> ColumnWidths::Widths() const {
  std::vector<std::int16_t> widths;
  widths.reserve(widest_.size());
  for (const std::size_t tenths : widest_) {
    const std::size_t characters = (tenths + 9) / 10 + 1;  // and a character of margin
    widths.push_back(static_cast<std::int16_t>(
        std::clamp<std::size_t>(characters, kMinColumnWidth, kMaxColumnWidth)));
  }
  return widths;
}

}  // namespace folharo::convert
