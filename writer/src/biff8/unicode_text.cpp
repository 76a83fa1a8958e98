/*
 * Encodes UTF-8 into a buffer of UTF-16 units that is reused from text to text, and writes the
 * units out in the narrower form that holds them all.
 */
#include "biff8/unicode_text.hpp"

#include <algorithm>

#include "common/utf16_codec.hpp"

namespace folharo::biff8 {

UnicodeText::UnicodeText(std::size_t capacity)
    : units_(std::make_unique_for_overwrite<char16_t[]>(capacity)), capacity_(capacity) {}

bool UnicodeText::Encode(std::string_view utf8) {
  const std::optional<std::size_t> count = EncodeUtf16(utf8, {units_.get(), capacity_});
  // After a failure the range is empty, for which all_of is true: the text counts as compressed.
  size_ = count.value_or(0);
  compressed_ = std::all_of(units_.get(), units_.get() + size_, [](char16_t unit) { return unit < 0x100; });
  return count.has_value();
}

std::uint8_t* UnicodeText::PutCharacters(std::uint8_t* out, std::size_t first, std::size_t count) const {
  const char16_t* unit = units_.get() + first;
  if (compressed_) {
    for (std::size_t i = 0; i < count; ++i) *out++ = static_cast<std::uint8_t>(unit[i]);
  } else {
    // Low byte first: U+20AC becomes AC 20.
    for (std::size_t i = 0; i < count; ++i) {
      *out++ = static_cast<std::uint8_t>(unit[i]);
      *out++ = static_cast<std::uint8_t>(unit[i] >> 8);
    }
  }
  return out;
}

}  // namespace folharo::biff8
