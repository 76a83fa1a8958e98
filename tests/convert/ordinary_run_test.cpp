/*
 * Checks OrdinaryRunScanner, which measures the stretch of text before the first delimiter, quote,
 * CR or LF. Scan returns its length in bytes and in characters, and the two differ once UTF-8
 * sequences appear. The first test is a table of chosen texts; the second builds its texts, moving
 * each special byte through a range of positions. A text with no special byte is a run to its end.
 */
#include "ordinary_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace folharo::convert {
namespace {

struct RunCase {
  std::string_view name;
  std::string text;
  char delimiter;
  // The special byte itself is not included, so this is also its index when there is one.
  // "S\xC3\xA3o," gives 4 bytes but 3 characters.
  std::size_t bytes;
  std::uint64_t characters;
};

TEST(OrdinaryRunScanner, EndsAtTheFirstSpecialByteAndCountsCharacters) {
  const RunCase cases[] = {
      {"empty", "", ',', 0, 0},
      {"no special byte, short", "abc", ',', 3, 3},
      {"no special byte, over sixteen bytes", "abcdefghijklmnopq", ',', 17, 17},
      {"delimiter first", ",abc", ',', 0, 0},
      {"delimiter within eight bytes", "abc,def", ',', 3, 3},
      {"delimiter eighth", "abcdefg,", ',', 7, 7},
      {"delimiter ninth", "abcdefgh,", ',', 8, 8},
      {"delimiter eleventh", "abcdefghij,", ',', 10, 10},
      {"quote", "ab\"cd", ',', 2, 2},
      {"CR", "abcdefghijk\rl", ',', 11, 11},
      {"LF", "abcdefghijklmnop\n", ',', 16, 16},
      {"the earliest of several", "abc\n,\"de", ',', 3, 3},
      {"a comma is ordinary in a TSV", "a,b,c\td", '\t', 5, 5},
      {"semicolon", "1,5;2", ';', 3, 3},
      {"bytes next to the delimiter's are ordinary", "ab-+-+,", ',', 6, 6},
      {"a NUL byte is ordinary", std::string("ab\0cd,e", 7), ',', 5, 5},
      // São, é and € are 2, 2 and 3 bytes; their continuation bytes add no character.
      {"UTF-8 in a short run", "S\xC3\xA3o,", ',', 4, 3},
      {"UTF-8 across the eighth byte", "abcdef\xC3\xA9gh,", ',', 10, 9},
      {"UTF-8 before and after the eighth byte",
       "\xE2\x82\xAC\xE2\x82\xAC\xC3\xA9\xC3\xA9x\n", ',', 11, 5},
      {"UTF-8 after the special byte is not counted", "ab,\xC3\xA9\xC3\xA9\xC3\xA9", ',', 2, 2},
      {"UTF-8 at the end", "abcdefgh\xC3\xA9", ',', 10, 9},
  };
  for (const RunCase& c : cases) {
    const OrdinaryRun run = OrdinaryRunScanner(c.delimiter).Scan(c.text);
    EXPECT_EQ(run.bytes, c.bytes) << c.name;
    EXPECT_EQ(run.characters, c.characters) << c.name;
  }
}

// Every special byte after 0 to 11 ASCII or two-byte characters.
TEST(OrdinaryRunScanner, FindsEachSpecialByteWhereverItStands) {
  for (const char special : {';', '"', '\r', '\n'}) {
    for (const std::string_view filler : {std::string_view("a"), std::string_view("\xC3\xA9")}) {
      for (std::size_t characters = 0; characters < 12; ++characters) {
        std::string text;
        for (std::size_t k = 0; k < characters; ++k) text += filler;
        text += special;
        // The tail holds further special bytes and plain letters, so a scan that went past the
        // first one would report too much.
        text += "xyz;\"\r\nabcdefgh";
        const OrdinaryRun run = OrdinaryRunScanner(';').Scan(text);
        // With eleven two-byte fillers the special byte stands at index 22, after 11 characters.
        EXPECT_EQ(run.bytes, characters * filler.size()) << int{special} << " after " << characters;
        EXPECT_EQ(run.characters, characters) << int{special} << " after " << characters;
      }
    }
  }
}

}  // namespace
}  // namespace folharo::convert
