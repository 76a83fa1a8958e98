#pragma once
// A text with its ASCII capitals made small, for the comparisons that ignore
// case: option values, and sheet names as the user types them.

#include <string>
#include <string_view>

namespace folharo::convert {

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace folharo::convert
