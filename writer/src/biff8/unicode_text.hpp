#pragma once
// A UTF-8 text as BIFF8 stores it: UTF-16 code units, written one byte each
// (the "compressed" form, the low byte of each unit) when every character is
// below U+0100, two bytes each otherwise. Counts are UTF-16 code units, so a
// character outside the Basic Multilingual Plane counts 2.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace folharo::biff8 {

class UnicodeText {
 public:
  // Room for `capacity` code units; allocates once.
  explicit UnicodeText(std::size_t capacity);

  // False for malformed UTF-8 or more than the capacity's code units; the text
  // is then empty.
  bool Encode(std::string_view utf8);

  std::size_t size() const { return size_; }  // code units
  bool compressed() const { return compressed_; }
  // 0 for one byte a character, 1 for UTF-16: the option byte of the string forms.
  std::uint8_t option() const { return compressed_ ? 0 : 1; }
  std::size_t character_bytes() const { return compressed_ ? size_ : 2 * size_; }
  std::span<const char16_t> units() const { return {units_.get(), size_}; }

  // Writes code units [first, first + count) in the text's form; returns the
  // end of what was written.
  std::uint8_t* PutCharacters(std::uint8_t* out, std::size_t first, std::size_t count) const;

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool compressed_ = true;
};

// Whether every byte of `text` is below 0x80, so that its UTF-8 bytes are
// already its one-byte form: the bytes ORed together, eight at a time.
inline bool IsAscii(std::string_view text) {
  std::uint64_t any = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    any |= word;
  }
  for (; at < text.size(); ++at) any |= static_cast<unsigned char>(text[at]);
  return (any & 0x8080808080808080ull) == 0;
}

}  // namespace folharo::biff8
