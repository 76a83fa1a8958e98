/*
 * Walks UTF-8 text one character at a time to measure it, cut it or look for characters that
 * Windows-1252 lacks. The three walks step from lead byte to lead byte through SequenceLength, so
 * they depend on valid input starting at a character; the scan also decodes what it finds. Nothing
 * is kept between calls, and the cut returns a view into the caller's text, which has to outlive
 * it.
 */
#include "cell_text.hpp"

#include <algorithm>
#include <array>

namespace folharo::convert {
namespace {

// The characters Windows-1252 places at 0x80..0x9F (five of its bytes are unassigned).
constexpr std::array<char32_t, 27> kWindows1252Specials = {
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};

// Reads the byte count off the lead byte alone, without checking it: 0xE2 is below 0xF0 and gives
// 3. A continuation byte passed here would count as a lead of two.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Joins the payload bits of the lead and its continuation bytes. For E2 82 AC that is 0x2000 |
// 0x80 | 0x2C = U+20AC.
char32_t Decode(std::string_view utf8, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[at + k])); };
  switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Units of one character: 1, or 2 for a UTF-16 surrogate pair.
std::size_t Units(std::size_t sequence_length, const SheetLimits& limits) {
  return limits.counts_utf16_units && sequence_length == 4 ? 2 : 1;
}

}  // namespace

std::size_t CellTextLength(std::string_view utf8, const SheetLimits& limits) {
  std::size_t length = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t sequence = SequenceLength(static_cast<unsigned char>(utf8[at]));
    length += Units(sequence, limits);
    at += sequence;
  }
  return length;
}

std::string_view CutToCellLength(std::string_view utf8, const SheetLimits& limits) {
  std::size_t length = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t sequence = SequenceLength(static_cast<unsigned char>(utf8[at]));
    // Tested before adding, so a surrogate pair is never split: with a limit of 10 and 9 units
    // counted, a character of 2 units would make 11 and stays out whole.
    if (length + Units(sequence, limits) > limits.cell_text) break;
    length += Units(sequence, limits);
    at += sequence;
  }
  return utf8.substr(0, at);
}

// Below 0x80 and from 0xA0 to 0xFF the code points equal their Windows-1252 bytes. U+0080 to
// U+009F are in neither range nor the table, so they count as lacking.
bool InWindows1252(char32_t code_point) {
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return true;
  return std::find(kWindows1252Specials.begin(), kWindows1252Specials.end(), code_point) != kWindows1252Specials.end();
}

void ForEachNonWindows1252(std::string_view utf8, const std::function<void(char32_t, std::size_t)>& found) {
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const std::size_t sequence = SequenceLength(lead);
    const char32_t code_point = Decode(utf8, at, sequence);
    if (!InWindows1252(code_point)) found(code_point, at);
    at += sequence;
  }
}

}  // namespace folharo::convert
