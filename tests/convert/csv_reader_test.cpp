/*
 * Tests the CSV reader on its own, without any workbook: bytes go from a source through the
 * decoder to the reader, and the tests look at the fields, positions and errors that come out. The
 * source can hand its bytes over in small pieces or never end, which shows that the result does
 * not depend on how the input is cut and that the limits stop the reader. Next is called until it
 * returns false; error then tells a failure from the ordinary end of the input.
 */
#include "csv_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "string_source.hpp"

namespace folharo::convert {
namespace {

using testing::StringSource;
using Records = std::vector<std::vector<std::string>>;

// Everything one reading gives. clipped runs parallel to records, with one flag for each field.
struct ReadResult {
  Records records;
  std::optional<CsvError> error;
  std::vector<std::vector<bool>> clipped;
};

// The default piece hands over the input in one read; a smaller one splits it, which must not
// change the result.
ReadResult ReadAll(const std::string& input, char delimiter, std::size_t piece = std::string::npos) {
  StringSource source(input, piece);
  InputDecoder decoder(source, Encoding::kUtf8);
  CsvReader reader(decoder, delimiter);
  ReadResult result;
  while (reader.Next()) {
    std::vector<std::string> record;
    std::vector<bool> clipped;
    for (const CsvField& field : reader.fields()) {
      // Copies the text into a string of its own, so the result does not depend on the reader's
      // memory after the next call of Next.
      record.emplace_back(field.text);
      clipped.push_back(field.clipped);
    }
    result.records.push_back(record);
    result.clipped.push_back(clipped);
  }
  // Asked after the loop, because a false from Next can mean either the end of the input or an
  // error. The records read before an error are kept in the result.
  result.error = reader.error();
  return result;
}

struct Case {
  const char* name;
  std::string input;
  char delimiter;
  Records records;
};

// Built on first use and shared by the two tests below. Some entries differ by very little: an
// empty line is a record of one empty field, but an empty input has no record at all, and a line
// break at the very end does not begin another one.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain", "a,b,c\n1,2,3\n", ',', {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"no final line break", "a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}},
      {"CRLF", "a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"CR alone", "a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}},
      {"quoted delimiter", "\"a,b\",c\n", ',', {{"a,b", "c"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x\n", ',', {{"say \"hi\"", "x"}}},
      {"only a doubled quote", "\"\"\"\"\n", ',', {{"\""}}},
      {"LF inside quotes", "\"one\ntwo\",x\n", ',', {{"one\ntwo", "x"}}},
      {"CRLF inside quotes becomes LF", "\"one\r\ntwo\",x\r\n", ',', {{"one\ntwo", "x"}}},
      {"empty fields", ",a,,\n", ',', {{"", "a", "", ""}}},
      {"empty quoted field", "\"\",b\n", ',', {{"", "b"}}},
      {"empty line is a record of one empty field", "a\n\nb\n", ',', {{"a"}, {""}, {"b"}}},
      {"trailing delimiter without line break", "a,", ',', {{"a", ""}}},
      {"empty input", "", ',', {}},
      {"UTF-8 BOM skipped", "\xEF\xBB\xBFh1,h2\n", ',', {{"h1", "h2"}}},
      {"semicolon", "a;b,c\n", ';', {{"a", "b,c"}}},
      {"tab", "a\tb c\t\"d\te\"\n", '\t', {{"a", "b c", "d\te"}}},
      {"pipe", "a|b|c\n", '|', {{"a", "b", "c"}}},
      {"quote inside an unquoted field is literal", "5\"3,x\n", ',', {{"5\"3", "x"}}},
      {"text after a closing quote continues the field", "\"ab\"cd,x\n", ',', {{"abcd", "x"}}},
      {"UTF-8 text", "ação,€\n", ',', {{"ação", "€"}}},
  };
  return cases;
}

TEST(CsvReader, ReadsEveryCornerCaseOfTheTable) {
  for (const Case& c : Cases()) {
    const ReadResult result = ReadAll(c.input, c.delimiter);
    // The text after << is evaluated only when the check fails, and then there is an error to read
    // the message from.
    EXPECT_FALSE(result.error) << c.name << ": " << result.error->message;
    EXPECT_EQ(result.records, c.records) << c.name;
  }
}

// The same table handed over one byte per read: state carries across pieces
// (a CRLF, a doubled quote and a UTF-8 sequence split between reads).
TEST(CsvReader, ReadsTheSameWhenTheInputComesByteByByte) {
  for (const Case& c : Cases()) {
    const ReadResult result = ReadAll(c.input, c.delimiter, 1);
    EXPECT_FALSE(result.error) << c.name;
    EXPECT_EQ(result.records, c.records) << c.name;
  }
}

// A record far longer than the ones before it: the fields it has ended stay
// right while the memory under them grows, whole and byte by byte.
TEST(CsvReader, KeepsEveryFieldOfARecordLongerThanTheOnesBefore) {
  std::vector<std::string> wide;
  std::string input = "a,b\n";
  for (int k = 0; k < 2000; ++k) {
    const std::string name = "field" + std::to_string(k);
    if (k > 0) input += ',';
    // Every seventh field is quoted: field0"q" is written "field0""q""". Its text differs from the
    // bytes in the input, so it cannot be taken over from there unchanged.
    if (k % 7 == 0) {  // quoted, with doubled quotes
      wide.push_back(name + "\"q\"");
      input += "\"" + name + "\"\"q\"\"\"";
    } else {
      wide.push_back(name);
      input += name;
    }
  }
  input += "\nc,d\n";
  const Records expected = {{"a", "b"}, wide, {"c", "d"}};
  // The whole input, single bytes, and pieces of 4,093 bytes, whose ends fall at changing places
  // within the fields.
  for (const std::size_t piece : {std::string::npos, std::size_t{1}, std::size_t{4093}}) {
    const ReadResult result = ReadAll(input, ',', piece);
    EXPECT_FALSE(result.error) << piece;
    EXPECT_EQ(result.records, expected) << piece;
  }
}

TEST(CsvReader, GivesEachFieldItsLineAndColumn) {
  StringSource source("ab,\"c\nd\",é,x\r\nlast,\"q\"\n");
  InputDecoder decoder(source, Encoding::kUtf8);
  CsvReader reader(decoder, ',');
  ASSERT_TRUE(reader.Next());
  const std::vector<CsvField>& first = reader.fields();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(reader.record_position(), (TextPosition{1, 1}));
  // A quoted field's position is that of its opening quote, not of its first character.
  EXPECT_EQ(first[1].position, (TextPosition{1, 4}));
  EXPECT_TRUE(first[1].quoted);
  EXPECT_EQ(first[2].position, (TextPosition{2, 4}));  // after the line break inside quotes
  EXPECT_EQ(first[3].position, (TextPosition{2, 6}));  // é is one column
  ASSERT_TRUE(reader.Next());
  EXPECT_EQ(reader.record_position(), (TextPosition{3, 1}));  // CRLF is one line break
  // The columns before it are the four letters of last and the comma, so the quote is at 6.
  EXPECT_EQ(reader.fields()[1].position, (TextPosition{3, 6}));
  EXPECT_FALSE(reader.Next());
  EXPECT_FALSE(reader.error());
}

TEST(CsvReader, KeepsOnlyTheFrontOfAFieldLongerThanAnyCell) {
  // The reader keeps at most this many bytes of a field and marks it as clipped.
  constexpr std::size_t cap = CsvReader::kMaxKeptFieldBytes;
  std::string two_byte;  // "é" a character: the cap falls between characters
  for (std::size_t i = 0; i < cap; ++i) two_byte += "\xC3\xA9";
  // Three times the cap, so that most of the field has to be dropped while the reader still looks
  // for its end.
  const std::string wide(3 * cap, 'x');
  for (const std::size_t piece : {std::string::npos, std::size_t{4096}}) {
    const ReadResult result = ReadAll(wide + ",\"" + two_byte + "\",y\nnext\n", ',', piece);
    ASSERT_FALSE(result.error.has_value());
    ASSERT_EQ(result.records.size(), 2u);
    ASSERT_EQ(result.records[0].size(), 3u);
    EXPECT_EQ(result.records[0][0], std::string(cap, 'x'));
    EXPECT_EQ(result.records[0][1], two_byte.substr(0, cap));  // cap is even: whole characters
    EXPECT_EQ(result.records[0][2], "y");
    // The short field after the two long ones is whole, and so is the next record: the rest of a
    // long field is skipped without losing the place.
    EXPECT_EQ(result.clipped[0], (std::vector<bool>{true, true, false}));
    EXPECT_EQ(result.records[1], std::vector<std::string>{"next"});
  }
  // A cap that would fall inside a character keeps the characters before it.
  const ReadResult odd = ReadAll("a" + two_byte + "\n", ',');
  ASSERT_EQ(odd.records.size(), 1u);
  EXPECT_EQ(odd.records[0][0], "a" + two_byte.substr(0, cap - 2));
}

// An input that never ends: one field, or one line, forever.
class EndlessSource final : public ByteSource {
 public:
  explicit EndlessSource(std::string pattern) : pattern_(std::move(pattern)) {}
  std::size_t Read(std::span<char> buffer) override {
    // The count goes on from one read to the next, so the pattern is not broken where a buffer
    // ends.
    for (char& c : buffer) c = pattern_[served_++ % pattern_.size()];
    return buffer.size();
  }
  bool Failed() const override { return false; }
  std::uint64_t served() const { return served_; }

 private:
  std::string pattern_;
  std::uint64_t served_ = 0;
};

TEST(CsvReader, StopsInAFieldLongerThanAnyCellWhenAsked) {
  // Neither pattern contains a comma or a line break, so the field can never end by itself,
  // whatever its quotes do.
  for (const std::string& pattern : {std::string("a"), std::string("\"x\"\"")}) {  // unquoted, and quoted with "" in it
    CsvReader::Limits limits;
    limits.stop_at_long_field = true;
    EndlessSource endless(pattern);
    InputDecoder decoder(endless, Encoding::kUtf8);
    CsvReader reader(decoder, ',', limits);
    // The front of the field is handed over as a record, so a caller can report the text as too
    // long. After it the reader simply ends, without an error.
    ASSERT_TRUE(reader.Next()) << pattern;
    ASSERT_EQ(reader.fields().size(), 1u);
    EXPECT_TRUE(reader.fields()[0].clipped);
    EXPECT_EQ(reader.fields()[0].text.size(), CsvReader::kMaxKeptFieldBytes);
    EXPECT_FALSE(reader.Next());
    EXPECT_FALSE(reader.error());
    // A bound, not an exact figure: the reader may take some more input before it stops, but must
    // not go on for long.
    EXPECT_LT(endless.served(), 4u * 1024 * 1024) << "read on long after the field was too long";
  }
}

TEST(CsvReader, AskedToStopItStillReadsALongFieldThatEndsAndStopsAfterItsRecord) {
  CsvReader::Limits limits;
  limits.stop_at_long_field = true;
  StringSource source("h\n" + std::string(CsvReader::kMaxKeptFieldBytes + 10, 'x') + ",y\nnext\n");
  InputDecoder decoder(source, Encoding::kUtf8);
  CsvReader reader(decoder, ',', limits);
  ASSERT_TRUE(reader.Next());
  ASSERT_TRUE(reader.Next());
  // Asks only for the first field: whether the y after it is still part of the record is left open
  // here.
  ASSERT_GE(reader.fields().size(), 1u);
  EXPECT_TRUE(reader.fields()[0].clipped);
  EXPECT_FALSE(reader.Next()) << "the record with the long field is the last one";
}

TEST(CsvReader, HandsOverTheRecordAtAFieldTooManyAndDropsEmptyOnes) {
  CsvReader::Limits limits;
  limits.max_fields = 3;
  // Of the seven fields up to c, the fourth to sixth are empty and beyond the limit of three, so
  // they are dropped. c is the first one that holds something there, so the record is handed over
  // with it, and d, e and the next line are not read. Its index in fields is then 3 although it is
  // the seventh of the line; its position, column 9, is still that in the input.
  StringSource source("a,,b,,,,c,d,e\nnext\n");
  InputDecoder decoder(source, Encoding::kUtf8);
  CsvReader reader(decoder, ',', limits);
  ASSERT_TRUE(reader.Next());
  std::vector<std::string> texts;
  for (const CsvField& field : reader.fields()) texts.emplace_back(field.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "b", "c"}));  // the empty 4th to 6th write no cell
  EXPECT_EQ(reader.fields()[3].position, (TextPosition{1, 9}));
  EXPECT_FALSE(reader.Next());
}

// Commas without end, as `yes , | tr -d '\n'` gives them.
class EndlessCommas final : public ByteSource {
 public:
  std::size_t Read(std::span<char> buffer) override {
    std::fill(buffer.begin(), buffer.end(), ',');
    return buffer.size();
  }
  bool Failed() const override { return false; }
};

TEST(CsvReader, ALineOfTooManyFieldsIsAnErrorEvenWhenTheyAreEmpty) {
  CsvReader::Limits limits;
  // The two limits differ: beyond max_fields empty fields are dropped without notice, while
  // max_line_fields counts every field, empty or not, and makes one too many an error.
  limits.max_fields = 2;
  limits.max_line_fields = 4;
  struct Case {
    std::string input;
    std::vector<std::string> first;  // the first record's texts, or none when it is the error
    std::optional<TextPosition> error;
  };
  const std::vector<Case> cases = {
      {"a,b,,\nnext\n", {"a", "b"}, std::nullopt},     // 4 fields: read, the empty ones dropped
      {"a,,,,\nnext\n", {}, TextPosition{1, 6}},       // the 5th, empty, field
      {"a,,,,", {}, TextPosition{1, 6}},                 // the same at the end of the input
      {"\"a\",\"\",\"\",\"\",\"\"\n", {}, TextPosition{1, 14}},  // quoted empty fields count too
  };
  for (const Case& c : cases) {
    StringSource source(c.input);
    InputDecoder decoder(source, Encoding::kUtf8);
    CsvReader reader(decoder, ',', limits);
    if (!c.error) {
      ASSERT_TRUE(reader.Next()) << c.input;
      std::vector<std::string> texts;
      for (const CsvField& field : reader.fields()) texts.emplace_back(field.text);
      EXPECT_EQ(texts, c.first);
      EXPECT_TRUE(reader.Next()) << "the next record is read";
      continue;
    }
    EXPECT_FALSE(reader.Next()) << c.input;
    ASSERT_TRUE(reader.error()) << c.input;
    EXPECT_EQ(reader.error()->position, *c.error) << c.input;
    EXPECT_EQ(reader.error()->message, "the line has more than 4 fields: it is not read further");
    // An error is final: calling Next again does not resume behind the bad line.
    EXPECT_FALSE(reader.Next());
  }
  // With empty fields alone the limit of the record is never reached, so the limit on the line is
  // what ends this input. The fifth field begins after four commas, at column 5.
  EndlessCommas endless;
  InputDecoder decoder(endless, Encoding::kUtf8);
  CsvReader reader(decoder, ',', limits);
  EXPECT_FALSE(reader.Next());
  ASSERT_TRUE(reader.error());
  EXPECT_EQ(reader.error()->position, (TextPosition{1, 5}));
}

TEST(CsvReader, UnterminatedQuoteIsAnErrorAtTheOpeningQuote) {
  const ReadResult result = ReadAll("a,b\nc,\"open\nmore,text\n", ',');
  ASSERT_TRUE(result.error);
  // Points to the quote that was opened, not to the end of the input where the missing one is
  // noticed; that is the place to look at in a large file.
  EXPECT_EQ(result.error->position, (TextPosition{2, 3}));
  EXPECT_NE(result.error->message.find("closing quote"), std::string::npos);
  // The record with the open quote is not handed over, not even the c before it.
  EXPECT_EQ(result.records, (Records{{"a", "b"}}));
}

TEST(CsvReader, InvalidUtf8IsAnErrorAtItsPosition) {
  const ReadResult result = ReadAll("ok,x\nab,c\xE9t\n", ',');  // Windows-1252 é in UTF-8 input
  ASSERT_TRUE(result.error);
  // ab, the comma and c take columns 1 to 4, so the bad byte is at 5. The message names the byte
  // and the option that would read it.
  EXPECT_EQ(result.error->position, (TextPosition{2, 5}));
  EXPECT_NE(result.error->message.find("0xE9"), std::string::npos);
  EXPECT_NE(result.error->message.find("--encoding"), std::string::npos);
}

// Turns an offset within a field's text back into a place in the input. An unquoted field just
// adds the offset: column 7 and 2 give 9.
TEST(CsvReader, PositionInFieldCountsQuotesAndLineBreaks) {
  const CsvField plain{"abc", {4, 7}, false};
  EXPECT_EQ(PositionInField(plain, 2), (TextPosition{4, 9}));
  const CsvField quoted{"a\"b\nxy", {1, 3}, true};  // written "a""b<LF>xy"
  EXPECT_EQ(PositionInField(quoted, 0), (TextPosition{1, 4}));
  // The text begins after the opening quote, at column 4. The quote inside takes two columns in
  // the input, 5 and 6, so the b at offset 2 is at 7.
  EXPECT_EQ(PositionInField(quoted, 2), (TextPosition{1, 7}));
  EXPECT_EQ(PositionInField(quoted, 5), (TextPosition{2, 2}));
}

}  // namespace
}  // namespace folharo::convert
