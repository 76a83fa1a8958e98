/*
 * Feeds byte strings through StringSource into an InputDecoder and checks the UTF-8 text that
 * DecodeAll collects. Decoding runs first, and the decoder is asked afterwards for its error and
 * for the encoding it settled on. Well-formed input must come out whole, while malformed input
 * must yield the text before the fault and then an error of the right kind. Most tables are
 * repeated with different piece sizes, so that results do not depend on where a read ends.
 */
#include "input_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "string_source.hpp"

namespace folharo::convert {
namespace {

using testing::DecodeAll;
using testing::StringSource;

struct Case {
  const char* name;
  std::string bytes;
  // The requested encoding is only the starting assumption: a byte order mark or a pattern of zero
  // bytes overrides it. EF BB BF C3 A9 requested as cp1252 still gives "é", with UTF-8 in `used`.
  Encoding requested;
  std::string utf8;
  Encoding used;
};

TEST(InputDecoder, DecodesEachEncodingToUtf8) {
  // Samples holding NUL bytes pass their length, since a std::string built from a plain literal
  // would end at the first NUL. In the UTF-16LE sample the bytes 3D D8 00 DE are the surrogates
  // D83D and DE00, which join to U+1F600.
  const std::vector<Case> cases = {
      {"UTF-8", "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80", Encoding::kUtf8, "aç€😀", Encoding::kUtf8},
      {"UTF-8 BOM skipped", "\xEF\xBB\xBFx", Encoding::kUtf8, "x", Encoding::kUtf8},
      {"UTF-8 BOM wins over cp1252", "\xEF\xBB\xBF\xC3\xA9", Encoding::kWindows1252, "é", Encoding::kUtf8},
      {"cp1252", "\x80 \xE9 \x93q\x94 \x81", Encoding::kWindows1252, "€ é “q” \u0081", Encoding::kWindows1252},
      {"latin1 keeps C1 controls", "\x80\xE9", Encoding::kLatin1, "\u0080é", Encoding::kLatin1},
      {"UTF-16LE BOM", std::string("\xFF\xFE" "a\0\xE9\0\xAC\x20=\xD8\0\xDE", 12), Encoding::kUtf8, "aé€😀",
       Encoding::kUtf16Le},
      {"UTF-16BE BOM", std::string("\xFE\xFF\0a\0\xE9", 6), Encoding::kWindows1252, "aé", Encoding::kUtf16Be},
      {"empty", "", Encoding::kUtf8, "", Encoding::kUtf8},
      {"BOM only", "\xEF\xBB\xBF", Encoding::kUtf8, "", Encoding::kUtf8},
      {"UTF-16LE recognized by its zeros", std::string("a\0,\0\xE9\0\n\0", 8), Encoding::kUtf8, "a,é\n",
       Encoding::kUtf16Le},
      {"UTF-16BE recognized by its zeros", std::string("\0a\0,\x4E\x2D\0\n", 8), Encoding::kWindows1252, "a,中\n",
       Encoding::kUtf16Be},
      {"one NUL in UTF-8 is no UTF-16", std::string("ab\0cd,e\n", 8), Encoding::kUtf8, std::string("ab\0cd,e\n", 8),
       Encoding::kUtf8},
      {"two bytes are too few to tell", std::string("a\0", 2), Encoding::kUtf8, std::string("a\0", 2),
       Encoding::kUtf8},
  };
  for (const Case& c : cases) {
    // Pieces of one and three bytes cut through marks, multi-byte sequences and surrogate pairs,
    // so the decoder has to carry the unfinished part over to the next read.
    for (const std::size_t piece : {std::string::npos, std::size_t{1}, std::size_t{3}}) {
      StringSource source(c.bytes, piece);
      InputDecoder decoder(source, c.requested);
      EXPECT_EQ(DecodeAll(decoder), c.utf8) << c.name << " in pieces of " << piece;
      EXPECT_FALSE(decoder.error()) << c.name;
      EXPECT_EQ(decoder.encoding(), c.used) << c.name;
      // The expected value comes from the case's name: a name containing "zeros" expects
      // recognition by zero bytes, so renaming a case can change what is checked.
      EXPECT_EQ(decoder.utf16_by_zeros(), std::string_view(c.name).find("zeros") != std::string_view::npos) << c.name;
    }
  }
}

TEST(InputDecoder, StopsAtMalformedInputAfterTheValidPart) {
  struct Bad {
    const char* name;
    std::string bytes;
    std::string valid_part;
    DecodeError::Kind kind;
  };
  const std::vector<Bad> cases = {
      {"stray continuation byte", "ab\x80" "cd", "ab", DecodeError::Kind::kInvalidUtf8},
      {"overlong form", "a\xC0\xAF", "a", DecodeError::Kind::kInvalidUtf8},
      {"overlong three-byte form", "a\xE0\x80\xAF", "a", DecodeError::Kind::kInvalidUtf8},
      {"surrogate in UTF-8", "a\xED\xA0\x80", "a", DecodeError::Kind::kInvalidUtf8},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80", "a", DecodeError::Kind::kInvalidUtf8},
      {"sequence cut by the next lead byte", "a\xC3" "b", "a", DecodeError::Kind::kInvalidUtf8},
      {"truncated at the end", "ab\xE2\x82", "ab", DecodeError::Kind::kInvalidUtf8},
      {"UTF-16 lone low surrogate", std::string("\xFF\xFE" "a\0\0\xDC", 6), "a", DecodeError::Kind::kInvalidUtf16},
      {"UTF-16 lone high surrogate", std::string("\xFF\xFE" "a\0\0\xD8" "b\0", 8), "a", DecodeError::Kind::kInvalidUtf16},
      {"UTF-16 odd length", std::string("\xFF\xFE" "a\0b", 5), "a", DecodeError::Kind::kInvalidUtf16},
  };
  for (const Bad& c : cases) {
    for (const std::size_t piece : {std::string::npos, std::size_t{1}}) {
      StringSource source(c.bytes, piece);
      InputDecoder decoder(source, Encoding::kUtf8);
      EXPECT_EQ(DecodeAll(decoder), c.valid_part) << c.name;
      // An assertion, because the next line dereferences the error.
      ASSERT_TRUE(decoder.error()) << c.name;
      EXPECT_EQ(decoder.error()->kind, c.kind) << c.name;
    }
  }
}

TEST(InputDecoder, PeekDoesNotConsume) {
  StringSource source("a,b\n1,2\n");
  InputDecoder decoder(source, Encoding::kUtf8);
  EXPECT_EQ(decoder.Peek(), "a,b\n1,2\n");
  EXPECT_TRUE(decoder.input_exhausted());
  EXPECT_EQ(DecodeAll(decoder), "a,b\n1,2\n");
}

}  // namespace
}  // namespace folharo::convert
