/*
 * Checks how the text of a CSV field becomes a typed value: tables of fields go through InferValue
 * under given rules, and ExpectAll compares the kind and value that come back. The default rules
 * read a decimal point, ISO dates and times of day; a decimal comma and dates such as 01/04/2002
 * count when the rules ask for them. Where a number would lose something of the text, such as
 * leading zeros or digits beyond a double, the field is expected to stay text. One test checks
 * random decimals against std::from_chars, and another covers the helpers that recognize codes and
 * numbers of another locale.
 */
#include "type_inference.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

namespace folharo::convert {
namespace {

using Kind = InferredValue::Kind;

// `value` may be left out for text and empty fields, because ExpectAll does not compare it for
// those kinds.
struct Case {
  std::string field;
  Kind kind;
  double value = 0;
};

void ExpectAll(const std::vector<Case>& cases, const InferenceRules& rules, const char* rules_name) {
  for (const Case& c : cases) {
    const InferredValue got = InferValue(c.field, rules);
    EXPECT_EQ(got.kind, c.kind) << "'" << c.field << "' under " << rules_name;
    // The value is compared once the kind is right, so a wrong kind gives one message and not two.
    // EXPECT_DOUBLE_EQ accepts a difference of up to 4 units in the last place; tests that need
    // the very same double use EXPECT_EQ themselves.
    if (got.kind == c.kind && c.kind != Kind::kText && c.kind != Kind::kEmpty) {
      EXPECT_DOUBLE_EQ(got.value, c.value) << "'" << c.field << "' under " << rules_name;
    }
  }
}

// Dates are day serials as spreadsheets count them, and a time is a fraction of a day added to the
// serial.
constexpr double kMarch1st2024 = 45352;  // 2024-03-01
// 870 minutes of 1,440, about 0.604.
constexpr double kHalfPast2 = (14 * 60 + 30) / 1440.0;

TEST(TypeInference, NumbersInTheCForm) {
  // The empty braces are the default rules. Whole numbers stay numbers up to 15 digits; a leading
  // zero, a plus sign or a point without digits after it makes text. An exponent gives kNumber
  // even when the value is whole, as with 1e3.
  ExpectAll(
      {
          {"", Kind::kEmpty},
          {"0", Kind::kInteger, 0},
          {"42", Kind::kInteger, 42},
          {"-17", Kind::kInteger, -17},
          {"-0", Kind::kInteger, 0},
          {"32768", Kind::kInteger, 32768},
          {"123456789012345", Kind::kInteger, 123456789012345.0},  // 15 digits, as a sheet shows them
          {"1234567890123456", Kind::kText},                      // 16: an identifier
          {"4111111111111111", Kind::kText},
          {"100000000000000000000", Kind::kText},
          {"007", Kind::kText},
          {"01234", Kind::kText},
          {"-007", Kind::kText},
          {"00.5", Kind::kText},
          {"+5", Kind::kText},
          {"3.25", Kind::kNumber, 3.25},
          {"-0.5", Kind::kNumber, -0.5},
          {"0.000123", Kind::kNumber, 0.000123},
          {"1.50", Kind::kNumber, 1.5},
          {"1e3", Kind::kNumber, 1000},
          {"1e5", Kind::kNumber, 100000},
          {"1E+05", Kind::kNumber, 100000},
          {"-2.5E-3", Kind::kNumber, -0.0025},
          {"6.02e+23", Kind::kNumber, 6.02e23},
          {"1e999", Kind::kText},   // beyond a double
          {"1e-999", Kind::kText},  // would read as 0
          {"1e", Kind::kText},
          {"e5", Kind::kText},
          {"5.", Kind::kText},
          {".", Kind::kText},
          {"-.", Kind::kText},
          {"1,234", Kind::kText},
          {"1,5", Kind::kText},
          {"1.2.3", Kind::kText},
          {"12abc", Kind::kText},
          {"-", Kind::kText},
          {"inf", Kind::kText},
          {"NaN", Kind::kText},
          {"0x1F", Kind::kText},
          {"1_000", Kind::kText},
      },
      {}, "the C form");
}

// Floats as programs that round-trip them write them: a number whenever the
// double gives back the same decimal value, whatever the count of digits.
TEST(TypeInference, FloatsThatRoundTrip) {
  // The decimal value of the text is compared with the shortest decimal that reads back as the
  // same double, leaving notation aside. Thus 1.2345678901234567E+2 matches 123.45678901234567,
  // and 12345678901234566e-17 is a number despite its 17 digits. Subnormal doubles lie about
  // 4.9e-324 apart, so near 1e-320 they carry three or four digits: 1.5e-320 is given back and
  // 1.23456e-320 is not.
  ExpectAll(
      {
          {".12982", Kind::kNumber, 0.12982},                            // statsmodels' randhie.csv
          {".5", Kind::kNumber, 0.5},
          {"-.5", Kind::kNumber, -0.5},
          {"0.23837975086644292", Kind::kNumber, 0.23837975086644292},  // pandas' to_csv, 17 digits
          {"-1.2345678901234568e-05", Kind::kNumber, -1.2345678901234568e-05},
          {"-1.2345678901234567e-05", Kind::kText},  // 17 digits that its double does not give back
          {"2.2250738585072014e-308", Kind::kNumber, 2.2250738585072014e-308},  // the smallest normal double
          {"1.7976931348623157e+308", Kind::kNumber, 1.7976931348623157e+308},  // the largest
          {"5e-324", Kind::kNumber, 5e-324},                                    // the smallest subnormal
          {"0.30000000000000004", Kind::kNumber, 0.30000000000000004},
          {"0.1", Kind::kNumber, 0.1},
          {"3.141592653589793", Kind::kNumber, 3.141592653589793},
          {"3.14159265358979", Kind::kNumber, 3.14159265358979},
          {"1.100000000000000000", Kind::kNumber, 1.1},  // trailing zeros are notation
          {"0.1000000000000000000000000000000000000000000000000000000000000000000000000", Kind::kNumber, 0.1},
          {"12345678901234566e-17", Kind::kNumber, 0.12345678901234566},
          {"1.2345678901234567E+2", Kind::kNumber, 123.45678901234567},
          {"0.1000000000000000055511151231257827", Kind::kText},  // the exact value of 0.1's double: not its digits
          {"3.141592653589793238", Kind::kText},                  // more digits than the double keeps
          {"0.3000000000000000", Kind::kNumber, 0.3},
          {"0.30000000000000001", Kind::kText},  // reads as 0.3, whose shortest form is 0.3
          {"9007199254740993.5", Kind::kText},
          {"4.9406564584124654e-324", Kind::kText},  // the subnormal's digits beyond its one
          {"1.23456e-320", Kind::kText},  // subnormal: fewer digits than 15, and still not kept
          {"1.5e-320", Kind::kNumber, 1.5e-320},
      },
      {}, "the C form");
}

// Short decimals are computed as digits times or over a power of ten: the
// same double as the C library's correctly rounded reading, for every one.
TEST(TypeInference, ShortDecimalsReadAsTheNearestDouble) {
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937_64 random(19);
  for (int k = 0; k < 200'000; ++k) {
    const std::uint64_t digits = 1 + random() % 15;
    // With 3 digits, 0 gives "0.ddd", 1 gives "d.dd" and 3 gives "ddd", because the loop ends
    // before it would place a point after the last digit.
    const std::uint64_t point = random() % (digits + 1);  // digits before the point; all: a whole number
    std::string text = random() % 2 ? "-" : "";
    if (point == 0) text += "0";
    for (std::uint64_t d = 0; d < digits; ++d) {
      if (d == point) text += ".";
      // The first digit is 1 to 9: a whole number with a leading zero would be read as text and
      // fail the check of the kind.
      text += static_cast<char>(d == 0 ? '1' + random() % 9 : '0' + random() % 10);
    }
    double expected = 0;
    // from_chars gives the double nearest to the decimal, whatever the locale, and so serves as
    // the reference.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const InferredValue got = InferValue(text, {});
    ASSERT_TRUE(got.kind == Kind::kNumber || got.kind == Kind::kInteger) << text;
    // Compared exactly, since a result one unit off in the last place would pass EXPECT_DOUBLE_EQ.
    ASSERT_EQ(got.value, expected) << text;
  }
}

TEST(TypeInference, PercentagesAndSurroundingSpaces) {
  // The value is the fraction, so 12% is 0.12, and the kind tells whether decimals were written.
  // Spaces and tabs around a field are ignored, but not those inside it, as in "12 %". A field of
  // spaces alone is text, not empty.
  ExpectAll(
      {
          {"12%", Kind::kPercent, 0.12},
          {"-3%", Kind::kPercent, -0.03},
          {"100%", Kind::kPercent, 1},
          {"12.5%", Kind::kPercentFraction, 0.125},
          {"1.1%", Kind::kPercentFraction, 0.011},  // the double nearest 0.011, not 1.1 / 100
          {".5%", Kind::kPercentFraction, 0.005},
          {"%", Kind::kText},
          {"12%%", Kind::kText},
          {"%12", Kind::kText},
          {"12 %", Kind::kText},
          {"007%", Kind::kText},
          {" 12", Kind::kInteger, 12},
          {"12 ", Kind::kInteger, 12},
          {"\t 3.5 \t", Kind::kNumber, 3.5},
          {" 12% ", Kind::kPercent, 0.12},
          {" 2024-03-01 ", Kind::kDate, kMarch1st2024},
          {" ", Kind::kText},
          {"1 2", Kind::kText},
          {" 007", Kind::kText},
      },
      {}, "the C form");
  EXPECT_DOUBLE_EQ(InferValue("1.1%", {}).value, 0.011);
  // Dividing 1.1 by 100 would round twice, once on reading and once on dividing, and could miss
  // this double by a unit that the check above lets pass.
  EXPECT_EQ(InferValue("1.1%", {}).value, 0.011);  // exactly: parsed as 1.1e-2
}

TEST(TypeInference, CodesAndOtherLocaleNumbers) {
  // Surrounding spaces and a minus sign do not hide a code. A single zero, or a zero before the
  // point, is not a leading zero, and 15 digits are still a number.
  EXPECT_EQ(CodeOf("02134"), Code::kLeadingZeros);
  EXPECT_EQ(CodeOf(" 007 "), Code::kLeadingZeros);
  EXPECT_EQ(CodeOf("-01"), Code::kLeadingZeros);
  EXPECT_EQ(CodeOf("1234567890123456"), Code::kLongDigits);
  for (const char* plain : {"0", "90210", "0.5", "123456789012345", "1e5", "x01", "01a", ""}) {
    EXPECT_EQ(CodeOf(plain), Code::kNone) << plain;
  }
  InferenceRules comma;
  comma.decimal_comma = true;
  // True for a field that the given rules do not read as a number but the other decimal sign
  // would. The rules therefore decide: 3.25 is foreign under a decimal comma, and 1,99 under a
  // decimal point.
  EXPECT_TRUE(IsOtherLocaleNumber("1,99", {}));
  EXPECT_TRUE(IsOtherLocaleNumber("1.234,5", {}));
  EXPECT_TRUE(IsOtherLocaleNumber("12,5%", {}));
  EXPECT_FALSE(IsOtherLocaleNumber("1.000", {}));  // a number here too
  EXPECT_FALSE(IsOtherLocaleNumber("abc", {}));
  EXPECT_FALSE(IsOtherLocaleNumber("1,2,3", {}));
  EXPECT_TRUE(IsOtherLocaleNumber("3.25", comma));
  EXPECT_FALSE(IsOtherLocaleNumber("3,25", comma));
}

TEST(TypeInference, NumbersWithADecimalComma) {
  InferenceRules rules;
  rules.decimal_comma = true;
  // Dots only group thousands here: "1.234,5" drops its dot and reads 1234.5, and "1.234" is the
  // whole number 1234. A group of the wrong length makes text, as the 34 in "12.34.567" or the
  // four digits that open "1234.567,5".
  ExpectAll(
      {
          {"1234,5", Kind::kNumber, 1234.5},
          {"1.234,5", Kind::kNumber, 1234.5},
          {"-1.234.567,25", Kind::kNumber, -1234567.25},
          {"1.234", Kind::kInteger, 1234},
          {"42", Kind::kInteger, 42},
          {"1,5e3", Kind::kNumber, 1500},
          {"1.5", Kind::kText},   // a dot groups thousands: three digits after it
          {"12.34.567", Kind::kText},
          {"1234.567,5", Kind::kText},
          {"1.234.56", Kind::kText},
          {"007,5", Kind::kText},
          {"3.25", Kind::kText},
      },
      rules, "--decimal-comma");
}

TEST(TypeInference, IsoDatesAndTimes) {
  // Serial 61 for 1 March 1900 counts the false 29 February as 60. The kind follows what is
  // written, so 14:30:00 has seconds although they are zero. An hour may have one digit, as in
  // 9:05, but the month and day of an ISO date need two.
  ExpectAll(
      {
          {"2024-03-01", Kind::kDate, kMarch1st2024},
          {"2001-01-15", Kind::kDate, 36906},
          {"1900-03-01", Kind::kDate, 61},
          {"1900-02-28", Kind::kText},  // before the spreadsheets' false 29 February 1900
          {"2024-02-29", Kind::kDate, kMarch1st2024 - 1},
          {"2023-02-29", Kind::kText},
          {"2024-13-01", Kind::kText},
          {"2024-3-1", Kind::kText},
          {"2024-03-01T14:30", Kind::kDateTime, kMarch1st2024 + kHalfPast2},
          {"2024-03-01 14:30", Kind::kDateTime, kMarch1st2024 + kHalfPast2},
          {"2024-03-01 14:30:00", Kind::kDateTimeSeconds, kMarch1st2024 + kHalfPast2},
          {"2024-03-01T14:30:00.5", Kind::kDateTimeSeconds, kMarch1st2024 + kHalfPast2 + 0.5 / 86400},
          {"2024-03-01T14:30Z", Kind::kText},        // a time zone has no place in a cell
          {"2024-03-01T14:30+01:00", Kind::kText},
          {"2024-03-01T24:00", Kind::kText},
          {"2024-03-01x", Kind::kText},
          {"14:30", Kind::kTime, kHalfPast2},
          {"9:05", Kind::kTime, (9 * 60 + 5) / 1440.0},
          {"14:30:15", Kind::kTimeSeconds, kHalfPast2 + 15 / 86400.0},
          {"14:3", Kind::kText},
          {"25:00", Kind::kText},
          {"14:60", Kind::kText},
      },
      {}, "the defaults");
}

TEST(TypeInference, SlashDatesNeedTheirOrder) {
  // Every spelling can be read as 1 April or 4 January. The separator and the leading zeros make
  // no difference to the result.
  const std::vector<std::string> ambiguous = {"01/04/2002", "1/4/2002", "01.04.2002", "01-04-2002"};
  const double april_1st = 37347;    // 2002-04-01
  const double january_4th = 37260;  // 2002-01-04

  InferenceRules day_first;
  day_first.slash_dates = SlashDates::kDayFirst;
  InferenceRules month_first;
  month_first.slash_dates = SlashDates::kMonthFirst;
  for (const std::string& text : ambiguous) {
    // Without an order the field stays text, for a guess could silently store the wrong day.
    EXPECT_EQ(InferValue(text, {}).kind, Kind::kText) << text << " without an order";
    const InferredValue day = InferValue(text, day_first);
    EXPECT_EQ(day.kind, Kind::kDate) << text;
    EXPECT_DOUBLE_EQ(day.value, april_1st) << text;
    const InferredValue month = InferValue(text, month_first);
    EXPECT_EQ(month.kind, Kind::kDate) << text;
    EXPECT_DOUBLE_EQ(month.value, january_4th) << text;
  }
  // The expected serials come from DateSerial, so these rows check how the text is taken apart;
  // the literal serials above check the day count. Both separators must be the same, and the day
  // must exist: 2023 had no 29 February.
  ExpectAll(
      {
          {"31/12/2023", Kind::kDate, DateSerial(2023, 12, 31)},
          {"31/12/2023 23:59", Kind::kDateTime, DateSerial(2023, 12, 31) + (23 * 60 + 59) / 1440.0},
          {"12/31/2023", Kind::kText},  // no 31st month
          {"01/04/02", Kind::kText},    // a two-digit year leaves the century open
          {"01/04-2002", Kind::kText},
          {"29/02/2023", Kind::kText},
      },
      day_first, "--dayfirst");
  // The same two dates as under the day-first order, with the outcomes exchanged.
  ExpectAll({{"12/31/2023", Kind::kDate, DateSerial(2023, 12, 31)}, {"31/12/2023", Kind::kText}}, month_first,
            "--monthfirst");
}

}  // namespace
}  // namespace folharo::convert
