// UTF-8 to UTF-16: code units, surrogate pairs, refused forms and the room given.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/utf16_codec.hpp"

namespace folharo {
namespace {

// The expected values count code units, not characters: U+1D11E lies beyond the BMP and becomes
// the pair D834 DD1E, two units.
TEST(EncodeUtf16, GivesTheCodeUnitsOfWellFormedUtf8) {
  const struct {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"Latin-1 and the euro sign", "Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC"},
      {"the last BMP character", "\xEF\xBF\xBF", u"\uFFFF"},
      {"outside the BMP: a surrogate pair", "\xF0\x9D\x84\x9E", u"\U0001D11E"},
      {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    // 16 units are more than the longest case needs, so a refusal here cannot come from lack of
    // room.
    std::array<char16_t, 16> out{};
    const auto count = EncodeUtf16(c.utf8, out);
    ASSERT_TRUE(count.has_value()) << c.what;
    EXPECT_EQ(std::u16string(out.data(), *count), c.utf16) << c.what;
  }
}

// The malformed cases get 8 units, ample for their text, so only the bad bytes can cause the
// refusal. The last two are well formed but need 3 units where 2 are given; the pair must not be
// split to fill the last unit.
TEST(EncodeUtf16, RefusesMalformedUtf8AndTextsThatDoNotFit) {
  const struct {
    const char* what;
    std::string utf8;
    std::size_t room;
  } cases[] = {
      {"truncated sequence", "a\xC3", 8},
      {"stray continuation byte", "\x80", 8},
      {"overlong NUL", "\xC0\x80", 8},
      {"surrogate", "\xED\xA0\x80", 8},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 8},
      {"one unit too many", "abc", 2},
      {"a pair with room for one unit", "a\xF0\x9D\x84\x9E", 2},
  };
  for (const auto& c : cases) {
    // The size of the vector is the room the encoder is given.
    std::vector<char16_t> out(c.room);
    EXPECT_FALSE(EncodeUtf16(c.utf8, out).has_value()) << c.what;
  }
}

}  // namespace
}  // namespace folharo
