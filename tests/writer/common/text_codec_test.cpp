/*
 * Converts UTF-8 to Windows-1252 and checks both ways of receiving the result: ToWindows1252
 * returns a string, and EncodeWindows1252 fills a caller's buffer and returns the number of bytes
 * written. Both report refusal as an empty optional. The policy decides what happens to a
 * well-formed character that has no Windows-1252 byte: a question mark, which is the default of
 * ToWindows1252, or refusal of the whole text. Malformed UTF-8 is refused under either policy. The
 * tables move from characters that map, through those that do not and malformed bytes, to the
 * limits on length.
 */
#include "common/text_codec.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folharo {
namespace {

using namespace std::string_view_literals;

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Views into string literals, which outlive the tables. A text with a NUL inside needs the sv
// suffix, since a view made from a plain literal ends at the first NUL.
struct Mapping {
  std::string_view utf8;
  std::string_view windows1252;
};

TEST(TextCodec, AsciiAndLatin1MapToThemselves) {
  const std::vector<Mapping> cases = {
      {"", ""},
      {"Quarterly Report", "Quarterly Report"},
      {"A\0B"sv, "A\0B"sv},
      {"\x7F", "\x7F"},
      {"\u00A0", "\xA0"},                                 // no-break space, first of the Latin-1 half
      {"A\u00E7\u00E3o", "A\xE7\xE3o"},                   // "Ação"
      {"\u00DF\u00FF", "\xDF\xFF"},                       // ß ÿ
  };
  for (const Mapping& c : cases) {
    // An empty optional never equals a string, so this one comparison checks both that the text
    // was accepted and what it became.
    EXPECT_EQ(ToWindows1252(c.utf8, Unmappable::kRefuse), std::string(c.windows1252)) << c.utf8;
  }
}

// These 27 characters fill the range 0x80 to 0x9F except for 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// which have no entry here.
TEST(TextCodec, MapsEveryWindows1252SpecialToItsByte) {
  const std::vector<std::pair<std::string_view, unsigned char>> specials = {
      {"\u20AC", 0x80}, {"\u201A", 0x82}, {"\u0192", 0x83}, {"\u201E", 0x84}, {"\u2026", 0x85}, {"\u2020", 0x86},
      {"\u2021", 0x87}, {"\u02C6", 0x88}, {"\u2030", 0x89}, {"\u0160", 0x8A}, {"\u2039", 0x8B}, {"\u0152", 0x8C},
      {"\u017D", 0x8E}, {"\u2018", 0x91}, {"\u2019", 0x92}, {"\u201C", 0x93}, {"\u201D", 0x94}, {"\u2022", 0x95},
      {"\u2013", 0x96}, {"\u2014", 0x97}, {"\u02DC", 0x98}, {"\u2122", 0x99}, {"\u0161", 0x9A}, {"\u203A", 0x9B},
      {"\u0153", 0x9C}, {"\u017E", 0x9E}, {"\u0178", 0x9F},
  };
  for (const auto& [utf8, byte] : specials) {
    // The byte is kept as unsigned char because values above 0x7F do not fit a signed char without
    // narrowing; the cast makes it the char that the output string holds.
    EXPECT_EQ(ToWindows1252(utf8, Unmappable::kRefuse), std::string(1, static_cast<char>(byte))) << utf8;
  }
}

TEST(TextCodec, CharactersWindows1252LacksBecomeQuestionMarksOrAreRefused) {
  const std::vector<Mapping> cases = {
      {"\u0080", "?"},                 // C1 controls are not the specials at 0x80..0x9F
      {"\u0081", "?"},                 // 0x81 is unassigned in Windows-1252
      {"\u009F", "?"},
      {"\u0100", "?"},                 // first code point beyond Latin-1 that is no special
      {"x\u65E5\u672C", "x??"},        // CJK: one byte per character
      {"\U0001F600!", "?!"},           // four-byte character
      {"\U0010FFFF", "?"},             // the last code point
  };
  for (const Mapping& c : cases) {
    EXPECT_EQ(ToWindows1252(c.utf8), std::string(c.windows1252)) << c.utf8;
    // One unmappable character is enough to refuse the whole text: "x" followed by two CJK
    // characters gives no partial "x".
    EXPECT_EQ(ToWindows1252(c.utf8, Unmappable::kRefuse), std::nullopt) << c.utf8;
  }
}

// Each form must be refused as a whole. Decoding ED A0 80 by its bits alone would give 0xD000 +
// 0x800 = U+D800, a surrogate, and C0 80 would give a NUL that a check on the raw bytes would
// miss.
TEST(TextCodec, RefusesMalformedUtf8UnderEitherPolicy) {
  const std::vector<std::pair<const char*, std::string_view>> cases = {
      {"overlong '/' in two bytes", "\xC0\xAF"},
      {"overlong NUL", "\xC0\x80"},
      {"overlong U+007F", "\xC1\xBF"},
      {"overlong '/' in three bytes", "\xE0\x80\xAF"},
      {"overlong U+07FF in three bytes", "\xE0\x9F\xBF"},
      {"overlong '/' in four bytes", "\xF0\x80\x80\xAF"},
      {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF"},
      {"surrogate U+D800", "\xED\xA0\x80"},
      {"surrogate U+DFFF", "\xED\xBF\xBF"},
      {"surrogate pair as CESU-8", "\xED\xA0\xBD\xED\xB8\x80"},
      {"U+110000", "\xF4\x90\x80\x80"},
      {"lead byte F5", "\xF5\x80\x80\x80"},
      {"five-byte form", "\xF8\x88\x80\x80\x80"},
      {"byte FF", "a\xFF"},
      {"truncated two-byte at end", "abc\xC3"},
      {"truncated three-byte at end", "\xE2\x82"},
      {"truncated four-byte at end", "\xF0\x9F\x98"},
      {"truncated by an ASCII byte", "\xE2\x82" "A"},
      {"truncated by a new lead byte", "\xC3\xC3\xA9"},
      {"stray continuation at start", "\x80"},
      {"stray continuation after a character", "\xC3\xA9\xA9"},
  };
  for (const auto& [name, bytes] : cases) {
    // The default policy is the telling one here: malformed bytes must not turn into a question
    // mark as an unmappable character does.
    EXPECT_EQ(ToWindows1252(bytes), std::nullopt) << name;
    EXPECT_EQ(ToWindows1252(bytes, Unmappable::kRefuse), std::nullopt) << name;
  }
}

TEST(TextCodec, AcceptsTheBoundariesOfEachSequenceLength) {
  const std::vector<std::pair<const char*, std::string_view>> cases = {
      {"U+0080", "\xC2\x80"},     {"U+07FF", "\xDF\xBF"},         {"U+0800", "\xE0\xA0\x80"},
      {"U+D7FF", "\xED\x9F\xBF"}, {"U+E000", "\xEE\x80\x80"},     {"U+FFFF", "\xEF\xBF\xBF"},
      {"U+10000", "\xF0\x90\x80\x80"}, {"U+10FFFF", "\xF4\x8F\xBF\xBF"},
  };
  // None of these characters has a Windows-1252 byte, so a single question mark shows that the
  // sequence was accepted and counted as one character, whether it took two, three or four bytes.
  for (const auto& [name, bytes] : cases) EXPECT_EQ(ToWindows1252(bytes), "?") << name;
}

// A record holds at most 255 characters; the count is the number of output
// bytes, never the number of UTF-8 bytes.
TEST(TextCodec, OneByteOutPerCharacter) {
  const std::vector<std::pair<std::string, char>> characters = {
      {"\u00E9", '\xE9'}, {"\u20AC", '\x80'}, {"\u4E2D", '?'}, {"\U0001F600", '?'}};
  for (const auto& [character, byte] : characters) {
    // 255 copies of the four-byte character are 1020 bytes of UTF-8 but still give 255 bytes of
    // output.
    const std::optional<std::string> converted = ToWindows1252(Repeat(character, 255));
    ASSERT_TRUE(converted.has_value()) << character;
    EXPECT_EQ(*converted, std::string(255, byte)) << character;
  }
}

// The limit applies to the output: 255 two-byte characters are 510 bytes of input and fit, while a
// 256th character makes the call refuse instead of cutting the text.
TEST(TextCodec, EncodesIntoABufferOnlyWhatFits) {
  struct Case {
    const char* name;
    std::string utf8;
    Unmappable policy;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"255 ASCII characters", std::string(255, 'a'), Unmappable::kQuestionMark, std::string(255, 'a')},
      {"256 ASCII characters", std::string(256, 'a'), Unmappable::kQuestionMark, std::nullopt},
      {"255 two-byte characters", Repeat("\u00E9", 255), Unmappable::kQuestionMark, std::string(255, '\xE9')},
      {"256 two-byte characters", Repeat("\u00E9", 256), Unmappable::kQuestionMark, std::nullopt},
      {"255 unmappable characters", Repeat("\u4E2D", 255), Unmappable::kQuestionMark, std::string(255, '?')},
      {"unmappable under kRefuse", "a\u4E2D", Unmappable::kRefuse, std::nullopt},
      {"malformed", "a\xC3", Unmappable::kQuestionMark, std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh zeroed buffer for each case, so nothing left by an earlier one can pass for output.
    std::array<char, 255> buffer{};
    const std::optional<std::size_t> written = EncodeWindows1252(c.utf8, buffer, c.policy);
    if (!c.expected) {
      EXPECT_EQ(written, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(written.has_value()) << c.name;
      // The text is rebuilt from the returned count, since a full buffer has no room for a
      // terminating NUL.
      EXPECT_EQ(std::string(buffer.data(), *written), *c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace folharo
