#pragma once
// A place in the input text, as messages name it: line and column from 1,
// the column counted in characters.

#include <cstdint>

namespace folharo::convert {

struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  bool operator==(const TextPosition&) const = default;
};

}  // namespace folharo::convert
