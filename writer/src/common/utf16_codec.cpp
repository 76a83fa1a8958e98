/*
 * Decodes UTF-8 one code point at a time and stores each as one or two UTF-16 units, checking the
 * room left before it stores them.
 */
#include "common/utf16_codec.hpp"

#include "common/utf8_decoding.hpp"

namespace folharo {

std::optional<std::size_t> EncodeUtf16(std::string_view utf8, std::span<char16_t> out) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> code_point = DecodeUtf8(utf8, pos);
    if (!code_point) return std::nullopt;
    if (*code_point < 0x10000) {
      if (count == out.size()) return std::nullopt;
      out[count++] = static_cast<char16_t>(*code_point);
    } else {
      if (out.size() - count < 2) return std::nullopt;
      // U+1F600 gives offset 0xF600, whose upper bits 0x3D and lower ten bits 0x200 make 0xD83D
      // 0xDE00.
      const char32_t offset = *code_point - 0x10000;
      out[count++] = static_cast<char16_t>(0xD800 + (offset >> 10));
      out[count++] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
  }
  return count;
}

}  // namespace folharo
