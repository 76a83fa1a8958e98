// WriteValue: the INTEGER, NUMBER and LABEL records and their refusals.

#include <gtest/gtest.h>

#include <string>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// One WriteValue call as data. The defaults describe an empty value of type 0 at row 1, column 1,
// which is a valid cell, so a case names just the fields it varies. Designated initializers must
// follow the declaration order, so moving a field here breaks the case tables below.
struct Cell {
  std::int32_t value_type = 0, font = 0, alignment = 0, hidden_locked = 0, row = 1, column = 1;
  DynamicValue value{};
  std::int32_t format = 0;
};

// Each case goes through its own RunOnNewFile call, so attributes used by an earlier case cannot
// suppress the XF record that the expected bytes begin with. The lambda returns WriteValue's code,
// which the tests read as Outcome::result; the bytes to compare are in Outcome::added.
Outcome Write(const Cell& c, LocaleRules locale = {}) {
  return RunOnNewFile(
      [&](clsExcelFile& w) {
        // The format is the last argument, after the value, unlike the other attributes.
        return w.WriteValue(c.value_type, c.font, c.alignment, c.hidden_locked, c.row, c.column, c.value, c.format);
      },
      locale);
}

// The XF record that precedes the first cell of a set: font index, locked and
// hidden bits, format index with those bits, alignment byte.
Bytes Xf(std::string_view body) { return Concat({Hex("43 00 04 00"), Hex(body)}); }

// What a cell with new attributes added, less its XF record.
Bytes AfterXf(const Outcome& out) {
  // An ASSERT macro needs a void function, so the size is checked with EXPECT and the early return
  // below keeps the iterator arithmetic inside the buffer.
  EXPECT_GE(out.added.size(), 8u);
  if (out.added.size() < 8) return {};
  EXPECT_EQ(Bytes(out.added.begin(), out.added.begin() + 4), Hex("43 00 04 00"));
  // Eight bytes are dropped: the four header bytes, which hold the record type and the length 4,
  // and the four body bytes.
  return Bytes(out.added.begin() + 8, out.added.end());
}

// A cell record at row 1, column 1 with all attribute bytes 0.
Bytes IntegerRecord(std::string_view value) { return Concat({Hex("02 00 09 00 00 00 00 00 00 00 00"), Hex(value)}); }
// The length 0F is 15: row (2), column (2), attributes (3) and an 8-byte double. INTEGER has a
// 2-byte value instead, hence its length of 9.
Bytes NumberRecord(std::string_view value) { return Concat({Hex("03 00 0F 00 00 00 00 00 00 00 00"), Hex(value)}); }

// These three helpers leave position and attributes at Cell's defaults, which is what the zero
// bytes in IntegerRecord and NumberRecord stand for.
Cell Integer(DynamicValue v) { return {.value_type = 0, .value = std::move(v)}; }
Cell Number(DynamicValue v) { return {.value_type = 1, .value = std::move(v)}; }
Cell Text(DynamicValue v) { return {.value_type = 2, .value = std::move(v)}; }

// Compares whole outputs, XF record included. Rows and columns are stored from zero, low byte
// first: row 6 becomes 05 00, and 2000 (hex 07D0) becomes D0 07. The font takes the top two bits
// of its attribute byte, so font 64 with format 4 gives 44 in the cell and font index 1 in the XF
// record. A LABEL's length is 8 plus the text: 16 characters give 24, hex 18.
TEST(CellRecords, WorkedExamples) {
  const struct {
    const char* what;
    Cell cell;
    Bytes expected;
  } cases[] = {
      {"integer 2000", {.value_type = 0, .alignment = 1, .row = 6, .value = std::int16_t{2000}, .format = 3},
       Concat({Xf("00 00 03 01"), Hex("02 00 09 00 05 00 00 00 00 03 01 D0 07")})},
      {"number 12123.456", {.value_type = 1, .font = 64, .alignment = 195, .row = 7, .value = 12123.456, .format = 4},
       Concat({Xf("01 00 04 C3"), Hex("03 00 0F 00 06 00 00 00 00 44 C3 7D 3F 35 5E BA AD C7 40")})},
      {"label", {.value_type = 2, .font = 192, .alignment = 1, .row = 1, .value = "Quarterly Report"},
       Concat({Xf("03 00 00 01"), Hex("04 00 18 00 00 00 00 00 00 C0 01 10"), Ascii("Quarterly Report")})},
      {"date as number", {.value_type = 1, .alignment = 2, .row = 15, .value = DynamicValue::FromDate(36906), .format = 12},
       Concat({Xf("00 00 0C 02"), Hex("03 00 0F 00 0E 00 00 00 00 0C 02 00 00 00 00 40 05 E2 40")})},
      {"empty label", Text(DynamicValue()), Concat({Xf("00 00 00 00"), Hex("04 00 08 00 00 00 00 00 00 00 00 00")})},
      {"row 16384, column 256: the last cell of the sheet", {.value_type = 0, .row = 16384, .column = 256, .value = std::int16_t{1}},
       Concat({Xf("00 00 00 00"), Hex("02 00 09 00 FF 3F FF 00 00 00 00 01 00")})},
      {"locked", {.value_type = 0, .font = 192, .alignment = 1, .hidden_locked = 64, .value = 0},
       Concat({Xf("03 40 40 01"), Hex("02 00 09 00 00 00 00 00 40 C0 01 00 00")})},
      {"formula hidden", {.value_type = 0, .alignment = 2, .hidden_locked = 128, .value = 0},
       Concat({Xf("00 80 80 02"), Hex("02 00 09 00 00 00 00 00 80 00 02 00 00")})},
      {"all attribute bits: bits 0-5 of HiddenLocked become the XF index",
       {.value_type = 0, .font = 192, .alignment = 255, .hidden_locked = 255, .value = 0, .format = 63},
       Concat({Xf("03 C0 FF FF"), Hex("02 00 09 00 00 00 00 00 C0 FF FF 00 00")})},
      {"format 12 + font 64", {.value_type = 0, .font = 64, .value = 0, .format = 12},
       Concat({Xf("01 00 0C 00"), Hex("02 00 09 00 00 00 00 00 00 4C 00 00 00")})},
  };
  for (const auto& c : cases) {
    const Outcome out = Write(c.cell);
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(out.added, c.expected) << c.what;
  }
}

// ValueType 0: the value as a 16-bit integer; INTEGER for 0..32767, NUMBER
// (the same integer as a double) below 0, since readers take INTEGER's field
// as unsigned.
TEST(CellRecords, ValuesBecomeTheRecordsNumber) {
  const struct {
    const char* what;
    DynamicValue value;
    Bytes record;
  } cases[] = {
      {"empty", DynamicValue(), IntegerRecord("00 00")},
      {"16-bit 0", std::int16_t{0}, IntegerRecord("00 00")},
      {"32-bit 32767", std::int32_t{32767}, IntegerRecord("FF 7F")},
      {"2.5 to even", 2.5, IntegerRecord("02 00")},
      {"3.5 to even", 3.5, IntegerRecord("04 00")},
      {"2.6", 2.6, IntegerRecord("03 00")},
      {"32767.4", 32767.4, IntegerRecord("FF 7F")},
      {"-0.4 rounds to 0", -0.4, IntegerRecord("00 00")},
      {"text 2000", "2000", IntegerRecord("D0 07")},
      {"text 2.5", " 2.5 ", IntegerRecord("02 00")},
      {"date 2 Jan 1900", DynamicValue::FromDate(3), IntegerRecord("03 00")},
      {"16-bit -1", std::int16_t{-1}, NumberRecord("00 00 00 00 00 00 F0 BF")},
      {"32-bit -32768", std::int32_t{-32768}, NumberRecord("00 00 00 00 00 00 E0 C0")},
      {"-2.5 to even, -2", -2.5, NumberRecord("00 00 00 00 00 00 00 C0")},
      {"-1.6 rounds to -2", -1.6, NumberRecord("00 00 00 00 00 00 00 C0")},
      {"text -3", "-3", NumberRecord("00 00 00 00 00 00 08 C0")},
      {"date 29 Dec 1899, day -1", DynamicValue::FromDate(-1), NumberRecord("00 00 00 00 00 00 F0 BF")},
  };
  for (const auto& c : cases) {
    const Outcome out = Write(Integer(c.value));
    // Stops the whole test at the first refused case, since there would be no record for AfterXf
    // to cut.
    ASSERT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(AfterXf(out), c.record) << c.what;
  }
}

// The switch to NUMBER must change only the record type, length and value. Row 300 is stored as
// 299 (2B 01), column 9 as 8, and format 4 plus font 64 as 44, just as for an INTEGER. The value
// is the lowest a 16-bit integer holds.
TEST(CellRecords, ANegativeIntegerKeepsItsPlaceAndAttributes) {
  const Outcome out = Write({.value_type = 0, .font = 64, .alignment = 3, .hidden_locked = 64, .row = 300, .column = 9,
                             .value = std::int16_t{-32768}, .format = 4});
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.added, Concat({Xf("01 40 44 03"), Hex("03 00 0F 00 2B 01 08 00 40 44 03 00 00 00 00 00 00 E0 C0")}));
}

// Numbers and dates written as type 2 become text using the separators of the locale passed in.
// The decimal comma appears in 12123,456, but no thousands separator is inserted.
TEST(CellRecords, TextsOfOtherValues) {
  LocaleRules german;
  german.decimal_separator = ",";
  german.thousands_separator = ".";
  german.date_separator = ".";
  const struct {
    const char* what;
    DynamicValue value;
    LocaleRules locale;
    std::string text;
  } cases[] = {
      {"16-bit", std::int16_t{-3}, {}, "-3"},
      {"32-bit", std::int32_t{40000}, {}, "40000"},
      {"double", 12123.456, {}, "12123.456"},
      {"double, regional decimal comma", 12123.456, german, "12123,456"},
      {"date", DynamicValue::FromDate(36906), {}, "15/01/2001"},
      {"date, regional order", DynamicValue::FromDate(36906), german, "15.01.2001"},
      {"euro sign becomes its code-page byte", "\xE2\x82\xAC", {}, "\x80"},
      {"a character the code page lacks", "\xE4\xB8\xAD", {}, "?"},
  };
  for (const auto& c : cases) {
    const Outcome out = Write(Text(c.value), c.locale);
    ASSERT_EQ(out.result, 0) << c.what;
    const Bytes label = AfterXf(out);
    // The text starts at offset 12: header (4), row and column (4), attributes (3), then the
    // length byte at offset 11. This check must precede the indexing below.
    ASSERT_GE(label.size(), 12u) << c.what;
    // Counts code-page bytes, not UTF-8 bytes: the euro sign arrives as three bytes and is stored
    // as one.
    EXPECT_EQ(label[11], c.text.size()) << c.what;
    EXPECT_EQ(std::string(label.begin() + 12, label.end()), c.text) << c.what;
  }
}

// The text length is a single byte, so 255 is the most a LABEL can hold. The record is then 4 + 8
// + 255 = 267 bytes.
TEST(CellRecords, LongestTextIsWrittenWhole) {
  const std::string text(255, 'x');
  const Outcome out = Write(Text(text));
  EXPECT_EQ(out.result, 0);
  const Bytes label = AfterXf(out);
  ASSERT_EQ(label.size(), 267u);
  // The record length is 8 + 255 = 263, hex 0107, so this also covers a length that needs its high
  // byte.
  EXPECT_EQ(Bytes(label.begin(), label.begin() + 4), Hex("04 00 07 01"));
  EXPECT_EQ(label[11], 255);

  // 255 characters of two UTF-8 bytes each are still 255 characters.
  std::string accented;
  // Makes 510 bytes of input, so a limit applied to the UTF-8 length would wrongly refuse it.
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";
  const Outcome wide = Write(Text(accented));
  EXPECT_EQ(wide.result, 0);
  EXPECT_EQ(AfterXf(wide).size(), 267u);
}

// Cases with two faults pin the order of the checks: position comes before value type, and
// attributes before conversion of the value. Format and font share one byte, so their sum is
// limited: 200 + 64 = 264 is refused, and a sum too large for 32 bits must not wrap into range.
// 32767.5 is refused because it rounds to 32768.
TEST(CellRecords, RefusalsWriteNothing) {
  const struct {
    const char* what;
    Cell cell;
    std::int16_t error;
  } cases[] = {
      {"row 0", {.row = 0}, error::kOverflow},
      {"row 16385, past the sheet", {.row = 16385}, error::kOverflow},
      {"row 65536", {.row = 65536}, error::kOverflow},
      {"column 257, past the sheet", {.column = 257}, error::kOverflow},
      {"row 16385 as text", Cell{.value_type = 2, .row = 16385, .value = "x"}, error::kOverflow},
      {"row -1", {.row = -1}, error::kOverflow},
      {"column 0", {.column = 0}, error::kOverflow},
      {"column 257, unknown value type", {.value_type = 3, .column = 257}, error::kOverflow},
      {"32-bit 40000 as integer", Integer(std::int32_t{40000}), error::kOverflow},
      {"32767.5 rounds to 32768", Integer(32767.5), error::kOverflow},
      {"NaN as integer", Integer(std::numeric_limits<double>::quiet_NaN()), error::kOverflow},
      {"date 15 Jan 2001 as integer", Integer(DynamicValue::FromDate(36906)), error::kOverflow},
      {"text that is no number, as number", Number("abc"), error::kTypeMismatch},
      {"text that is no number, as integer", Integer("12x"), error::kTypeMismatch},
      {"empty text as number", Number(""), error::kTypeMismatch},
      {"text beyond a double", Number("1E+400"), error::kOverflow},
      {"not a number and a bad attribute: the attribute is first",
       {.value_type = 1, .hidden_locked = 300, .value = "abc"}, error::kOverflow},
      {"HiddenLocked 256", {.hidden_locked = 256}, error::kOverflow},
      {"Alignment -1", {.alignment = -1}, error::kOverflow},
      {"format 200 + font 64", {.font = 64, .format = 200}, error::kOverflow},
      {"format + font overflowing 32 bits", {.font = 2147483647, .format = 1}, error::kOverflow},
      {"text of 256 characters", Text(std::string(256, 'x')), error::kOverflow},
      {"malformed UTF-8 text", Text("ab\xC3"), error::kOverflow},
      {"malformed UTF-8 as number", Number("1\xFF"), error::kOverflow},
      {"date before year 100 as text", Text(DynamicValue::FromDate(-700000)), error::kOverflow},
  };
  for (const auto& c : cases) {
    const Outcome out = Write(c.cell);
    EXPECT_EQ(out.result, c.error) << c.what;
    // The XF record counts too: a refusal has to come before it is written, or the file would keep
    // attributes for a cell that does not exist.
    EXPECT_TRUE(out.added.empty()) << c.what;
  }
}

TEST(CellRecords, OtherValueTypesWriteNothingAndSucceed) {
  for (std::int32_t value_type : {3, -1, 1000}) {
    // 999 would be refused for a known value type, so success here shows that the attributes are
    // not checked. The position is left valid because it is checked even for unknown types.
    Cell c{.value_type = value_type, .hidden_locked = 999, .value = "not examined"};
    const Outcome out = Write(c);
    EXPECT_EQ(out.result, 0) << value_type;
    EXPECT_TRUE(out.added.empty()) << value_type;
  }
}

}  // namespace
}  // namespace folharo::testing
