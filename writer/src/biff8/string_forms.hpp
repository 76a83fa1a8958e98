#pragma once
// The characters of a BIFF8 string as they stand in a record: a count of
// UTF-16 code units, the option byte (bit 0: two bytes a character) and the
// character bytes. XLUnicodeString puts a 2-byte count before the option byte,
// ShortXLUnicodeString a 1-byte count.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/byte_writer.hpp"
#include "biff8/unicode_text.hpp"

namespace folharo::biff8 {

struct StringBytes {
  std::uint16_t count = 0;  // code units
  std::uint8_t option = 0;
  std::span<const std::uint8_t> characters;

  std::size_t LongSize() const { return 3 + characters.size(); }
  std::size_t ShortSize() const { return 2 + characters.size(); }
  void PutLong(ByteWriter& b) const { b.U16(count).U8(option).Bytes(characters); }
  void PutShort(ByteWriter& b) const { b.U8(static_cast<std::uint8_t>(count)).U8(option).Bytes(characters); }
};

// An ASCII constant in the one-byte form.
inline StringBytes AsciiString(std::string_view ascii) {
  return {static_cast<std::uint16_t>(ascii.size()), 0,
          {reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()}};
}

// A text kept for the records written at close (fonts, header, footer).
class StoredString {
 public:
  StoredString() = default;
  explicit StoredString(const UnicodeText& text)
      : characters_(text.character_bytes()), count_(static_cast<std::uint16_t>(text.size())), option_(text.option()) {
    text.PutCharacters(characters_.data(), 0, text.size());
  }
  StringBytes view() const { return {count_, option_, characters_}; }
  bool empty() const { return count_ == 0; }

 private:
  std::vector<std::uint8_t> characters_;
  std::uint16_t count_ = 0;
  std::uint8_t option_ = 0;
};

}  // namespace folharo::biff8
