/*
 * Encodes UTF-8 as Windows-1252, copying pure ASCII straight through and otherwise decoding one
 * code point at a time and looking up its byte. The buffer version does the work; the string
 * version sizes a buffer for it and trims the result. A failed conversion may leave bytes already
 * written in the caller's buffer.
 */
#include "common/text_codec.hpp"

#include <algorithm>
#include <array>

#include "common/utf8_decoding.hpp"

namespace folharo {
namespace {

struct Special {
  char32_t code_point;
  unsigned char byte;
};

// The characters Windows-1252 puts at 0x80..0x9F; 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D are unassigned.
constexpr std::array<Special, 27> kSpecials{{
    {U'\u20AC', 0x80}, {U'\u201A', 0x82}, {U'\u0192', 0x83}, {U'\u201E', 0x84}, {U'\u2026', 0x85},
    {U'\u2020', 0x86}, {U'\u2021', 0x87}, {U'\u02C6', 0x88}, {U'\u2030', 0x89}, {U'\u0160', 0x8A},
    {U'\u2039', 0x8B}, {U'\u0152', 0x8C}, {U'\u017D', 0x8E}, {U'\u2018', 0x91}, {U'\u2019', 0x92},
    {U'\u201C', 0x93}, {U'\u201D', 0x94}, {U'\u2022', 0x95}, {U'\u2013', 0x96}, {U'\u2014', 0x97},
    {U'\u02DC', 0x98}, {U'\u2122', 0x99}, {U'\u0161', 0x9A}, {U'\u203A', 0x9B}, {U'\u0153', 0x9C},
    {U'\u017E', 0x9E}, {U'\u0178', 0x9F},
}};

// U+0080 to U+009F yield nullopt, since Windows-1252 uses those byte values for the characters in
// kSpecials.
std::optional<unsigned char> Windows1252Byte(char32_t code_point) {
  if (code_point <= 0x7F || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<unsigned char>(code_point);
  }
  for (const Special& special : kSpecials) {
    if (special.code_point == code_point) return special.byte;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> EncodeWindows1252(std::string_view utf8, std::span<char> out, Unmappable policy) {
  // Most texts are ASCII, which is the same in both encodings.
  if (utf8.size() <= out.size() &&
      std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::copy(utf8.begin(), utf8.end(), out.begin());
    return utf8.size();
  }
  // Also reached by ASCII text longer than `out`, which then fails once `out` is full. A
  // three-byte euro sign still fits a one-byte `out`, because room is counted in characters.
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> code_point = DecodeUtf8(utf8, pos);
    if (!code_point || count == out.size()) return std::nullopt;
    const std::optional<unsigned char> byte = Windows1252Byte(*code_point);
    if (!byte && policy == Unmappable::kRefuse) return std::nullopt;
    // `byte` is empty here only under kQuestionMark, as kRefuse has already returned.
    out[count++] = static_cast<char>(byte ? *byte : '?');
  }
  return count;
}

std::optional<std::string> ToWindows1252(std::string_view utf8, Unmappable policy) {
  std::string bytes(utf8.size(), '\0');  // never more characters than UTF-8 bytes
  const std::optional<std::size_t> count = EncodeWindows1252(utf8, bytes, policy);
  if (!count) return std::nullopt;
  bytes.resize(*count);
  return bytes;
}

}  // namespace folharo
