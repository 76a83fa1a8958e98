#pragma once
// Reading UTF-8 one code point at a time, refusing every malformed form, for
// the encoders of the writer's texts.

#include <cstddef>
#include <optional>
#include <string_view>

namespace folharo {

// Decodes the code point that starts at `pos` (< utf8.size()) and advances `pos`
// past it; nullopt for any malformed sequence: overlong forms, surrogates, code
// points above U+10FFFF, truncated sequences and stray continuation bytes.
inline std::optional<char32_t> DecodeUtf8(std::string_view utf8, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t smallest = 0;  // below this the sequence is an overlong form
  if (lead <= 0x7F) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
    smallest = 0x10000;
  } else {
    return std::nullopt;  // a stray continuation byte or 0xF8..0xFF
  }
  if (utf8.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(utf8[pos + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return code_point;
}

}  // namespace folharo
