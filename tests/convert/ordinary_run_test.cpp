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
  std::size_t bytes;
  std::uint64_t characters;
};

TEST(OrdinaryRunScanner, EndsAtTheFirstSpecialByteAndCountsCharacters) {
  const RunCase cases[] = {
      {"empty", "", ',', 0, 0},
      {"no special byte, shorter than a word", "abc", ',', 3, 3},
      {"no special byte, over two words", "abcdefghijklmnopq", ',', 17, 17},
      {"delimiter first", ",abc", ',', 0, 0},
      {"delimiter in the first word", "abc,def", ',', 3, 3},
      {"delimiter last of the first word", "abcdefg,", ',', 7, 7},
      {"delimiter first of the second word", "abcdefgh,", ',', 8, 8},
      {"delimiter in the tail after a word", "abcdefghij,", ',', 10, 10},
      {"quote", "ab\"cd", ',', 2, 2},
      {"CR", "abcdefghijk\rl", ',', 11, 11},
      {"LF", "abcdefghijklmnop\n", ',', 16, 16},
      {"the earliest of several", "abc\n,\"de", ',', 3, 3},
      {"a comma is ordinary in a TSV", "a,b,c\td", '\t', 5, 5},
      {"semicolon", "1,5;2", ';', 3, 3},
      // 0x01 right after the special byte: the byte a borrow could flag.
      {"a byte one above zero after the special byte", std::string("ab,\x01\x01\x01\x01\x01", 8), ',', 2, 2},
      {"a byte one above the delimiter before it", std::string("ab-\x2d,", 5), ',', 4, 4},
      {"a NUL byte is ordinary", std::string("ab\0cd,e", 7), ',', 5, 5},
      // São, é and € are 2, 2 and 3 bytes; their continuation bytes add no character.
      {"UTF-8 within a word", "S\xC3\xA3o,", ',', 4, 3},
      {"UTF-8 across a word boundary", "abcdef\xC3\xA9gh,", ',', 10, 9},
      {"UTF-8 in the word before, and in the word of, the special byte",
       "\xE2\x82\xAC\xE2\x82\xAC\xC3\xA9\xC3\xA9x\n", ',', 11, 5},
      {"UTF-8 after the special byte is not counted", "ab,\xC3\xA9\xC3\xA9\xC3\xA9", ',', 2, 2},
      {"UTF-8 in the tail", "abcdefgh\xC3\xA9", ',', 10, 9},
  };
  for (const RunCase& c : cases) {
    const OrdinaryRun run = OrdinaryRunScanner(c.delimiter).Scan(c.text);
    EXPECT_EQ(run.bytes, c.bytes) << c.name;
    EXPECT_EQ(run.characters, c.characters) << c.name;
  }
}

// Every special byte at every position of the first three words, after
// ordinary ASCII and after two-byte characters.
TEST(OrdinaryRunScanner, FindsEachSpecialByteWhereverItStands) {
  for (const char special : {';', '"', '\r', '\n'}) {
    for (const std::string_view filler : {std::string_view("a"), std::string_view("\xC3\xA9")}) {
      for (std::size_t characters = 0; characters < 12; ++characters) {
        std::string text;
        for (std::size_t k = 0; k < characters; ++k) text += filler;
        text += special;
        text += "xyz;\"\r\nabcdefgh";
        const OrdinaryRun run = OrdinaryRunScanner(';').Scan(text);
        EXPECT_EQ(run.bytes, characters * filler.size()) << int{special} << " after " << characters;
        EXPECT_EQ(run.characters, characters) << int{special} << " after " << characters;
      }
    }
  }
}

}  // namespace
}  // namespace folharo::convert
