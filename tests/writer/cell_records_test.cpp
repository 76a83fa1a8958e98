// WriteValue: the INTEGER, NUMBER and LABEL records and their refusals.

#include <gtest/gtest.h>

#include <string>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// The arguments of one WriteValue call. The defaults make a valid call: an empty value as an
// INTEGER in the first cell, so a case names only the fields it is about. Designated initializers
// must follow declaration order, so moving a field here breaks the cases that name it.
struct Cell {
  std::int32_t value_type = 0, font = 0, alignment = 0, hidden_locked = 0, row = 1, column = 1;
  DynamicValue value{};
  std::int32_t format = 0;
};

// Passes the fields by position. The first six are all 32-bit integers, so two swapped arguments
// would still compile. The result code and the bytes that the call added come back together in the
// Outcome.
Outcome Write(const Cell& c, LocaleRules locale = {}) {
  return RunOnNewFile(
      [&](clsExcelFile& w) {
        return w.WriteValue(c.value_type, c.font, c.alignment, c.hidden_locked, c.row, c.column, c.value, c.format);
      },
      locale);
}

// Value type 0 selects INTEGER, 1 NUMBER and 2 LABEL. These three leave position and attributes at
// their valid defaults, so the outcome depends on the value alone.
Cell Integer(DynamicValue v) { return {.value_type = 0, .value = std::move(v)}; }
Cell Number(DynamicValue v) { return {.value_type = 1, .value = std::move(v)}; }
Cell Text(DynamicValue v) { return {.value_type = 2, .value = std::move(v)}; }

// Whole records, byte for byte. Four header bytes hold the record number and body length, low byte
// first; then come row and column counted from 0, HiddenLocked, format plus font in one byte,
// Alignment, and the value. Row 6 is thus stored as 05 00, and format 4 with font 64 as 44. A
// label puts a length byte before its characters: 16 characters give a body of 8 + 16 = 24, or 18
// 00.
TEST(CellRecords, WorkedExamples) {
  const struct {
    const char* what;
    Cell cell;
    Bytes expected;
  } cases[] = {
      {"integer 2000", {.value_type = 0, .alignment = 1, .row = 6, .value = std::int16_t{2000}, .format = 3},
       Hex("02 00 09 00 05 00 00 00 00 03 01 D0 07")},
      {"number 12123.456", {.value_type = 1, .font = 64, .alignment = 195, .row = 7, .value = 12123.456, .format = 4},
       Hex("03 00 0F 00 06 00 00 00 00 44 C3 7D 3F 35 5E BA AD C7 40")},
      {"label", {.value_type = 2, .font = 192, .alignment = 1, .row = 1, .value = "Quarterly Report"},
       Concat({Hex("04 00 18 00 00 00 00 00 00 C0 01 10"), Ascii("Quarterly Report")})},
      {"date as number", {.value_type = 1, .alignment = 2, .row = 15, .value = DynamicValue::FromDate(36906), .format = 12},
       Hex("03 00 0F 00 0E 00 00 00 00 0C 02 00 00 00 00 40 05 E2 40")},
      {"empty label", Text(DynamicValue()), Hex("04 00 08 00 00 00 00 00 00 00 00 00")},
      {"row 65536, column 256", {.value_type = 0, .row = 65536, .column = 256, .value = std::int16_t{-1}},
       Hex("02 00 09 00 FF FF FF 00 00 00 00 FF FF")},
      {"all attribute bits", {.value_type = 0, .font = 192, .alignment = 255, .hidden_locked = 255, .value = 0, .format = 63},
       Hex("02 00 09 00 00 00 00 00 FF FF FF 00 00")},
      {"format 12 + font 64", {.value_type = 0, .font = 64, .value = 0, .format = 12}, Hex("02 00 09 00 00 00 00 00 00 4C 00 00 00")},
  };
  for (const auto& c : cases) {
    const Outcome out = Write(c.cell);
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(out.added, c.expected) << c.what;
  }
}

// Whatever type the value arrives in, it is converted to a number and rounded to a signed 16-bit
// integer, with halves going to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2,
// stored as FE FF. The range applies after rounding, so 32767.4 still fits.
TEST(CellRecords, ValuesBecomeTheRecordsNumber) {
  const struct {
    const char* what;
    DynamicValue value;
    Bytes integer_field;  // the INTEGER record's value bytes
  } cases[] = {
      {"empty", DynamicValue(), Hex("00 00")},
      {"-1", std::int16_t{-1}, Hex("FF FF")},
      {"32-bit 32767", std::int32_t{32767}, Hex("FF 7F")},
      {"32-bit -32768", std::int32_t{-32768}, Hex("00 80")},
      {"2.5 to even", 2.5, Hex("02 00")},
      {"3.5 to even", 3.5, Hex("04 00")},
      {"-2.5 to even", -2.5, Hex("FE FF")},
      {"2.6", 2.6, Hex("03 00")},
      {"32767.4", 32767.4, Hex("FF 7F")},
      {"text 2000", "2000", Hex("D0 07")},
      {"text 2.5", " 2.5 ", Hex("02 00")},
      {"date 2 Jan 1900", DynamicValue::FromDate(3), Hex("03 00")},
  };
  for (const auto& c : cases) {
    const Outcome out = Write(Integer(c.value));
    ASSERT_EQ(out.result, 0) << c.what;
    // 4 header bytes, 7 of position and attributes, 2 of value. This has to be an ASSERT, since
    // the next line takes iterators at offset 11.
    ASSERT_EQ(out.added.size(), 13u) << c.what;
    EXPECT_EQ(Bytes(out.added.begin() + 11, out.added.end()), c.integer_field) << c.what;
  }
}

// Numbers and dates are turned into text by the caller's locale rules before they are stored as a
// label.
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
    ASSERT_GE(out.added.size(), 12u) << c.what;
    // The length byte counts code-page bytes, not UTF-8 bytes: the euro sign comes in as three
    // bytes and is stored with length 1.
    EXPECT_EQ(out.added[11], c.text.size()) << c.what;
    EXPECT_EQ(std::string(out.added.begin() + 12, out.added.end()), c.text) << c.what;
  }
}

TEST(CellRecords, LongestTextIsWrittenWhole) {
  const std::string text(255, 'x');
  const Outcome out = Write(Text(text));
  EXPECT_EQ(out.result, 0);
  ASSERT_EQ(out.added.size(), 267u);
  // The body is 8 + 255 = 263 bytes, hence 07 01 as the length.
  EXPECT_EQ(Bytes(out.added.begin(), out.added.begin() + 4), Hex("04 00 07 01"));
  EXPECT_EQ(out.added[11], 255);

  // 255 characters of two UTF-8 bytes each are still 255 characters.
  std::string accented;
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";
  const Outcome wide = Write(Text(accented));
  EXPECT_EQ(wide.result, 0);
  // 510 bytes of input shrink to 255 on disk, so the limit applies to characters and not to the
  // size of the argument.
  EXPECT_EQ(wide.added.size(), 267u);
}

// The cases also fix the order of the checks. A bad column is refused even with an unknown value
// type, and a bad attribute is reported before text that is no number. Format and font are limited
// by their sum: 200 + 64 = 264 no longer fits the shared byte, though each would alone. Malformed
// UTF-8 gives kOverflow even where a number is wanted, while well-formed text that is no number
// gives kTypeMismatch.
TEST(CellRecords, RefusalsWriteNothing) {
  const struct {
    const char* what;
    Cell cell;
    std::int16_t error;
  } cases[] = {
      {"row 0", {.row = 0}, error::kOverflow},
      {"row 65537", {.row = 65537}, error::kOverflow},
      {"row -1", {.row = -1}, error::kOverflow},
      {"column 0", {.column = 0}, error::kOverflow},
      {"column 65537, unknown value type", {.value_type = 3, .column = 65537}, error::kOverflow},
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
    // A refusal must come before the first byte goes out, or a partial record would be left in the
    // file.
    EXPECT_TRUE(out.added.empty()) << c.what;
  }
}

// With a valid position, an unknown value type returns 0 before attributes and value are looked
// at: HiddenLocked 999 would be refused for types 0 to 2.
TEST(CellRecords, OtherValueTypesWriteNothingAndSucceed) {
  for (std::int32_t value_type : {3, -1, 1000}) {
    Cell c{.value_type = value_type, .hidden_locked = 999, .value = "not examined"};
    const Outcome out = Write(c);
    EXPECT_EQ(out.result, 0) << value_type;
    EXPECT_TRUE(out.added.empty()) << value_type;
  }
}

}  // namespace
}  // namespace folharo::testing
