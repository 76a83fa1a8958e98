#pragma once
// UTF-8 texts in, UTF-16 code units out: the character form of BIFF8 strings
// and of the RC4 password hash. A character outside the BMP becomes a
// surrogate pair, two code units.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace folharo {

// The UTF-16 code units of a UTF-8 text into `out`, without allocating: the
// number of code units written, or nullopt when the text is malformed UTF-8 or
// needs more code units than `out` holds.
std::optional<std::size_t> EncodeUtf16(std::string_view utf8, std::span<char16_t> out);

}  // namespace folharo
