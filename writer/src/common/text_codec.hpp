#pragma once
// UTF-8 texts in, Windows-1252 bytes out: the code page readers assume for a
// BIFF2 file that declares none. One character (code point) becomes one byte.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace folharo {

enum class Unmappable {
  kQuestionMark,  // a character Windows-1252 lacks becomes '?'
  kRefuse,        // such a character makes the whole conversion fail
};

// The Windows-1252 bytes of a UTF-8 text, or nullopt when the text is malformed
// UTF-8 (overlong forms, surrogates, code points above U+10FFFF, truncated or
// stray continuation bytes) or, under kRefuse, holds an unmappable character.
std::optional<std::string> ToWindows1252(std::string_view utf8, Unmappable policy = Unmappable::kQuestionMark);

// The same into `out`, without allocating: the number of bytes written, or
// nullopt also when the text has more characters than `out` holds.
std::optional<std::size_t> EncodeWindows1252(std::string_view utf8, std::span<char> out,
                                             Unmappable policy = Unmappable::kQuestionMark);

}  // namespace folharo
