#pragma once
// Texts that cross into C string APIs (file names, locale names), which read a
// text only up to its first NUL.

#include <string_view>

namespace folharo {

// False for a text with an embedded NUL: a C string API would see only the
// part before it, which names something else.
constexpr bool FitsCString(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace folharo
