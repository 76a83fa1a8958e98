/*
 * Checks how a dynamic value becomes a 16-bit integer, a double or a text, along with the parsing
 * and formatting of numbers by regional rules. The tests run mainly from tables: a row holds the
 * input, the expected value and the expected error number, and a loop converts and compares. The
 * value is compared only where the expected error is 0, so a failing row says nothing about what
 * the result then holds. The tests share constant rules and, through the thread, the
 * floating-point rounding mode, which one test changes and puts back.
 */
#include "api/value_conversion.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace folharo {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kOverflow = 6;
constexpr std::int16_t kTypeMismatch = 13;
// NaN is unequal even to itself, so it can serve as an input here but not as an expected value
// under EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const LocaleRules kDefaultRules;
// The fields are decimal separator, thousands separator, date order and date separator. The
// default rules behave in these tests as ".", ",", day-month-year and "/".
const LocaleRules kGermanRules{",", ".", DateOrder::DayMonthYear, "."};

// Labels a failing row. Doubles and dates are printed with six decimals, so 2.4999999999999996
// appears as 2.500000; look in the table for the exact input. The kind must match the type held in
// the storage, because std::get throws otherwise.
std::string Describe(const DynamicValue& value) {
  switch (value.kind()) {
    case DynamicValue::Kind::Empty: return "empty";
    case DynamicValue::Kind::Integer16: return "int16 " + std::to_string(std::get<std::int16_t>(value.storage()));
    case DynamicValue::Kind::Integer32: return "int32 " + std::to_string(std::get<std::int32_t>(value.storage()));
    case DynamicValue::Kind::Double: return "double " + std::to_string(std::get<double>(value.storage()));
    case DynamicValue::Kind::Date: return "date " + std::to_string(std::get<DateSerial>(value.storage()).days);
    case DynamicValue::Kind::Text: return "text \"" + std::get<std::string>(value.storage()) + "\"";
  }
  // Reached only by a kind outside the enumerators; the switch has no default.
  return {};
}

struct Int16Case {
  DynamicValue value;
  std::int16_t expected;
  std::int16_t error;
};

TEST(ToInt16, ConvertsEachKind) {
  // Rounding comes first, to the nearest integer with halves going to the even one, and the range
  // check follows. So 32767.4 gives 32767, while 32767.5 becomes 32768 and overflows. Dates
  // convert by their serial number in the same way. Texts are parsed first: "1,234.5" is 1234.5, a
  // half, and gives the even 1234. An empty value is 0, but an empty text is a type mismatch.
  const std::vector<Int16Case> cases = {
      {DynamicValue(), 0, kOk},
      {DynamicValue(std::int16_t{-1}), -1, kOk},
      {DynamicValue(std::int16_t{-32768}), -32768, kOk},
      {DynamicValue(std::int32_t{32767}), 32767, kOk},
      {DynamicValue(std::int32_t{-32768}), -32768, kOk},
      {DynamicValue(std::int32_t{32768}), 0, kOverflow},
      {DynamicValue(std::int32_t{-32769}), 0, kOverflow},
      {DynamicValue(std::int32_t{40000}), 0, kOverflow},
      {DynamicValue(2.5), 2, kOk},
      {DynamicValue(3.5), 4, kOk},
      {DynamicValue(0.5), 0, kOk},
      {DynamicValue(1.5), 2, kOk},
      {DynamicValue(-0.5), 0, kOk},
      {DynamicValue(-2.5), -2, kOk},
      {DynamicValue(-3.5), -4, kOk},
      {DynamicValue(2.4999999999999996), 2, kOk},  // just below a half
      {DynamicValue(2.5000000000000004), 3, kOk},  // just above a half
      {DynamicValue(-1.6), -2, kOk},
      {DynamicValue(32767.4), 32767, kOk},
      {DynamicValue(32766.5), 32766, kOk},
      {DynamicValue(32767.5), 0, kOverflow},  // rounds to 32768
      {DynamicValue(-32768.5), -32768, kOk},  // rounds to the even -32768
      {DynamicValue(-32768.6), 0, kOverflow},
      {DynamicValue(-32769.5), 0, kOverflow},
      {DynamicValue(1e300), 0, kOverflow},
      {DynamicValue(kNaN), 0, kOverflow},
      {DynamicValue(kInf), 0, kOverflow},
      {DynamicValue(-kInf), 0, kOverflow},
      {DynamicValue::FromDate(36906.0), 0, kOverflow},  // 15 January 2001
      {DynamicValue::FromDate(32767.0), 32767, kOk},    // 16 September 1989
      {DynamicValue::FromDate(32768.0), 0, kOverflow},  // 17 September 1989
      {DynamicValue::FromDate(100.5), 100, kOk},
      {DynamicValue::FromDate(-1.5), -2, kOk},
      {DynamicValue("2000"), 2000, kOk},
      {DynamicValue(" 2.5 "), 2, kOk},
      {DynamicValue("-3.5"), -4, kOk},
      {DynamicValue("1,234.5"), 1234, kOk},
      {DynamicValue("32767.5"), 0, kOverflow},
      {DynamicValue("40000"), 0, kOverflow},
      {DynamicValue("1e400"), 0, kOverflow},  // beyond a double
      {DynamicValue("abc"), 0, kTypeMismatch},
      {DynamicValue(""), 0, kTypeMismatch},
      {DynamicValue("1\xC3"), 0, kOverflow},  // malformed UTF-8 is refused before it is read
  };
  for (const Int16Case& c : cases) {
    const Converted<std::int16_t> result = ToInt16(c.value, kDefaultRules);
    EXPECT_EQ(result.error, c.error) << Describe(c.value);
    if (c.error == kOk) {
      EXPECT_EQ(result.value, c.expected) << Describe(c.value);
    }
  }
}

TEST(ToInt16, RoundsHalfToEvenInEveryFpuRoundingMode) {
  // A conversion that leaned on the current mode would fail here: under FE_UPWARD it would turn
  // 2.5 into 3, and under FE_TOWARDZERO 2.6 into 2.
  const std::vector<std::pair<double, std::int16_t>> cases = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {-3.5, -4}, {2.6, 3}, {-2.4, -2}};
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const auto& [x, expected] : cases) {
      const Converted<std::int16_t> result = ToInt16(DynamicValue(x), kDefaultRules);
      EXPECT_EQ(result.error, kOk) << x << " in mode " << mode;
      EXPECT_EQ(result.value, expected) << x << " in mode " << mode;
    }
  }
  // The mode belongs to the thread and outlives the test, so without this line later tests would
  // run with FE_TOWARDZERO.
  std::fesetround(FE_TONEAREST);
}

struct DoubleCase {
  DynamicValue value;
  double expected;
  std::int16_t error;
};

TEST(ToDouble, ConvertsEachKind) {
  // Unlike ToInt16, this conversion passes an infinity through without error, yet a text too large
  // for a double overflows. The two kinds of bad text differ as well: malformed UTF-8 gives 6,
  // while well-formed text that is no number gives 13.
  const std::vector<DoubleCase> cases = {
      {DynamicValue(), 0.0, kOk},
      {DynamicValue(std::int16_t{-32768}), -32768.0, kOk},
      {DynamicValue(std::int32_t{2147483647}), 2147483647.0, kOk},
      {DynamicValue(12123.456), 12123.456, kOk},
      {DynamicValue(-kInf), -kInf, kOk},
      {DynamicValue::FromDate(36906.0), 36906.0, kOk},
      {DynamicValue::FromDate(-1.25), -1.25, kOk},
      {DynamicValue("12123.456"), 12123.456, kOk},
      {DynamicValue("\t1,234,567.25 "), 1234567.25, kOk},
      {DynamicValue("1e308"), 1e308, kOk},
      {DynamicValue("1e309"), 0.0, kOverflow},
      {DynamicValue("-1e309"), 0.0, kOverflow},
      {DynamicValue("12 apples"), 0.0, kTypeMismatch},
      {DynamicValue("\xFF"), 0.0, kOverflow},
      {DynamicValue("\xED\xA0\x80"), 0.0, kOverflow},  // a surrogate
  };
  for (const DoubleCase& c : cases) {
    const Converted<double> result = ToDouble(c.value, kDefaultRules);
    EXPECT_EQ(result.error, c.error) << Describe(c.value);
    if (c.error == kOk) {
      // Compared exactly, with no tolerance: a text must give the very double that the compiler
      // makes of the same literal.
      EXPECT_EQ(result.value, c.expected) << Describe(c.value);
    }
  }
}

TEST(ToDouble, ReadsTextsByTheRegionalSeparators) {
  const Converted<double> german = ToDouble(DynamicValue("1.234,5"), kGermanRules);
  EXPECT_EQ(german.error, kOk);
  EXPECT_EQ(german.value, 1234.5);
  // Under German rules the comma is the decimal separator, and a thousands separator may not
  // follow it, so the point makes the text invalid.
  EXPECT_EQ(ToDouble(DynamicValue("1,234.5"), kGermanRules).error, kTypeMismatch);

  // The rules reach ToInt16 too. The text reads as 1234.5, which rounds to the even 1234; read
  // with a decimal point it could not give that result.
  const Converted<std::int16_t> rounded = ToInt16(DynamicValue("1.234,5"), kGermanRules);
  EXPECT_EQ(rounded.error, kOk);
  EXPECT_EQ(rounded.value, 1234);
}

struct ParseCase {
  std::string text;
  double expected;
  std::int16_t error;
};

void ExpectParses(const std::vector<ParseCase>& cases, const LocaleRules& rules) {
  for (const ParseCase& c : cases) {
    const Converted<double> result = ParseNumber(c.text, rules);
    EXPECT_EQ(result.error, c.error) << '"' << c.text << '"';
    if (c.error == kOk) {
      EXPECT_EQ(result.value, c.expected) << '"' << c.text << '"';
    }
  }
}

TEST(ParseNumber, DefaultRules) {
  // A thousands separator needs a digit on both sides, but group sizes don't matter. Range is
  // judged on the whole number, not on the exponent alone: "0.0000001e316" is 1e309 and overflows.
  // A result too small for a double is 0 without error. Exponents of twenty digits must behave the
  // same way, although they fit no 64-bit integer.
  ExpectParses(
      {
          {"0", 0.0, kOk},
          {"2000", 2000.0, kOk},
          {" \t-12 \t", -12.0, kOk},
          {"+7", 7.0, kOk},
          {"1,234.5", 1234.5, kOk},
          {"1,234,567", 1234567.0, kOk},
          {"12,34", 1234.0, kOk},  // groups are not counted
          {".5", 0.5, kOk},
          {"-.5", -0.5, kOk},
          {"5.", 5.0, kOk},
          {"1e3", 1000.0, kOk},
          {"1.5E-2", 0.015, kOk},
          {"-1e+2", -100.0, kOk},
          {"0.1", 0.1, kOk},
          {"00012", 12.0, kOk},
          {"1e-400", 0.0, kOk},  // underflow
          {"4.9e-324", std::numeric_limits<double>::denorm_min(), kOk},
          {"1e-99999999999999999999", 0.0, kOk},
          {"1.7976931348623157e308", std::numeric_limits<double>::max(), kOk},
          {"1e309", 0.0, kOverflow},
          {"-1e309", 0.0, kOverflow},
          {"0.0000001e316", 0.0, kOverflow},
          {"1e99999999999999999999", 0.0, kOverflow},
          {"", 0.0, kTypeMismatch},
          {" \t ", 0.0, kTypeMismatch},
          {"abc", 0.0, kTypeMismatch},
          {".", 0.0, kTypeMismatch},
          {"-", 0.0, kTypeMismatch},
          {"+-1", 0.0, kTypeMismatch},
          {"--1", 0.0, kTypeMismatch},
          {"1,,234", 0.0, kTypeMismatch},
          {",123", 0.0, kTypeMismatch},
          {"123,", 0.0, kTypeMismatch},
          {"1.2,3", 0.0, kTypeMismatch},  // no grouping after the decimal separator
          {"1.2.3", 0.0, kTypeMismatch},
          {"1e", 0.0, kTypeMismatch},
          {"1e+", 0.0, kTypeMismatch},
          {"e5", 0.0, kTypeMismatch},
          {"1.5e3.2", 0.0, kTypeMismatch},
          {"1 2", 0.0, kTypeMismatch},
          {"12\n", 0.0, kTypeMismatch},  // only spaces and tabs are trimmed
          {"0x10", 0.0, kTypeMismatch},
          {"inf", 0.0, kTypeMismatch},
          {"nan", 0.0, kTypeMismatch},
          {"\xD9\xA1\xD9\xA2", 0.0, kTypeMismatch},  // Arabic-Indic digits
      },
      kDefaultRules);
}

TEST(ParseNumber, GermanRules) {
  // The point is dropped as a thousands separator even where the groups look wrong, so "1.5" gives
  // 15 with no error. Text written for other regional rules can thus change its value silently.
  ExpectParses(
      {
          {"1.234,5", 1234.5, kOk},
          {"1,5", 1.5, kOk},
          {"-1.234.567,25", -1234567.25, kOk},
          {"1.5", 15.0, kOk},  // a point between digits is a thousands separator
          {",25", 0.25, kOk},
          {"1,5e3", 1500.0, kOk},
          {"1,234.5", 0.0, kTypeMismatch},
          {"1.234.", 0.0, kTypeMismatch},
          {"1,2,3", 0.0, kTypeMismatch},
      },
      kGermanRules);
}

TEST(ParseNumber, MultiByteAndMissingSeparators) {
  const LocaleRules narrow_space_grouping{",", "\u202F", DateOrder::DayMonthYear, "/"};
  ExpectParses({{"1\u202F234\u202F567,5", 1234567.5, kOk},
                {"1 234,5", 0.0, kTypeMismatch},
                {"1\u202F", 0.0, kTypeMismatch},
                {"1\xE2\x80", 0.0, kTypeMismatch}},  // a cut separator
               narrow_space_grouping);

  // An empty separator means no grouping. It must not be taken as a match, though an empty string
  // matches at any position.
  const LocaleRules no_grouping{".", "", DateOrder::DayMonthYear, "/"};
  ExpectParses({{"1234.5", 1234.5, kOk}, {"1,234", 0.0, kTypeMismatch}}, no_grouping);

  // Both separators are two bytes long here and share the first byte, so telling them apart takes
  // the second. The ordinary point has no meaning under these rules.
  const LocaleRules arabic_decimal{"\u066B", "\u066C", DateOrder::DayMonthYear, "/"};
  ExpectParses({{"3\u066B5", 3.5, kOk}, {"1\u066C000\u066B25", 1000.25, kOk}, {"3.5", 0.0, kTypeMismatch}},
               arabic_decimal);

  // Where both separators are alike the text can only hold a decimal separator.
  const LocaleRules same_separators{",", ",", DateOrder::DayMonthYear, "/"};
  ExpectParses({{"1,5", 1.5, kOk}, {"1,234,5", 0.0, kTypeMismatch}}, same_separators);
}

TEST(FormatNumber, FifteenSignificantDigitsWithoutTrailingZeros) {
  // The number is rounded to 15 significant digits first, and the decimal exponent of the rounded
  // value picks the notation: plain from -4 to 14, otherwise scientific with at least two exponent
  // digits. So 0.0001 stays plain and 0.00001 becomes "1E-05". 999999999999999.5 has exponent 14
  // before rounding and 15 after it, hence "1E+15". Negative zero loses its sign.
  const std::vector<std::pair<double, std::string>> cases = {
      {12123.456, "12123.456"},
      {0.1, "0.1"},
      {-3.0, "-3"},
      {0.0, "0"},
      {-0.0, "0"},
      {100.0, "100"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-05"},
      {-0.000012345, "-1.2345E-05"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {999999999999999.5, "1E+15"},  // rounds up into the next decade
      {1e15, "1E+15"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e20, "1E+20"},
      {1.5e300, "1.5E+300"},
      {-1.5e-300, "-1.5E-300"},
      {1e100, "1E+100"},
      {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {kNaN, "NaN"},
      {kInf, "Inf"},
      {-kInf, "-Inf"},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(FormatNumber(x, kDefaultRules), expected) << expected;
}

TEST(FormatNumber, UsesTheRegionalDecimalSeparatorAndNoGrouping) {
  const LocaleRules arabic_decimal{"\u066B", "\u066C", DateOrder::DayMonthYear, "/"};
  // The decimal separator is replaced in the scientific form too. 1234567 gets no points, although
  // the German rules have a thousands separator.
  const std::vector<std::tuple<double, const LocaleRules*, std::string>> cases = {
      {12123.456, &kGermanRules, "12123,456"},
      {1234567.0, &kGermanRules, "1234567"},
      {1.5e300, &kGermanRules, "1,5E+300"},
      {0.00012, &kGermanRules, "0,00012"},
      {-2.5, &arabic_decimal, "-2\u066B5"},
  };
  for (const auto& [x, rules, expected] : cases) EXPECT_EQ(FormatNumber(x, *rules), expected) << expected;
}

// printf("%.15G") in the C locale is the reference for finite non-zero values.
TEST(FormatNumber, MatchesPrintfG15OnRandomDoubles) {
  // The fixed seed makes a failure repeatable on the same standard library.
  std::mt19937_64 random(20010115);
  std::uniform_int_distribution<int> decimal_exponent(-30, 30);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int i = 0; i < 20000; ++i) {
    double x = 0.0;
    // Even rounds take 64 random bits as a double, which reaches the whole range, subnormals
    // included. Such values are mostly huge or tiny, so odd rounds build numbers of moderate size,
    // where plain notation and the switch between the two forms get tested.
    if (i % 2 == 0) {
      const std::uint64_t bits = random();
      std::memcpy(&x, &bits, sizeof x);
      // NaN, infinities and zero are skipped because FormatNumber departs from printf there: "NaN"
      // and "Inf" instead of "NAN" and "INF", and "0" for negative zero.
      if (!std::isfinite(x) || x == 0.0) continue;
    } else {
      x = mantissa(random) * std::pow(10.0, decimal_exponent(random));
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", x);
    // An assertion, so the first mismatch ends the test instead of filling the log with thousands
    // of lines.
    ASSERT_EQ(FormatNumber(x, kDefaultRules), expected) << "bits of " << expected;
  }
}

struct TextCase {
  DynamicValue value;
  std::string expected;
  std::int16_t error;
};

void ExpectTexts(const std::vector<TextCase>& cases, const LocaleRules& rules) {
  for (const TextCase& c : cases) {
    const Converted<std::string> result = ToText(c.value, rules);
    EXPECT_EQ(result.error, c.error) << Describe(c.value);
    if (c.error == kOk) {
      EXPECT_EQ(result.value, c.expected) << Describe(c.value);
    }
  }
}

// One second as a fraction of a day, the unit of a date serial.
constexpr double kSecond = 1.0 / 86400.0;

TEST(ToText, NumbersAndTexts) {
  // The lowest int32 is written as -2147483647 - 1 because 2147483648 doesn't fit an int before
  // the minus applies. Numbers follow FormatNumber, so 1e20 turns scientific.
  ExpectTexts(
      {
          {DynamicValue(), "", kOk},
          {DynamicValue(std::int16_t{-1}), "-1", kOk},
          {DynamicValue(std::int16_t{2000}), "2000", kOk},
          {DynamicValue(std::int32_t{40000}), "40000", kOk},
          {DynamicValue(std::int32_t{-2147483647 - 1}), "-2147483648", kOk},
          {DynamicValue(12123.456), "12123.456", kOk},
          {DynamicValue(1e20), "1E+20", kOk},
          {DynamicValue("Quarterly Report"), "Quarterly Report", kOk},
          {DynamicValue("\xC3"), "\xC3", kOk},  // passed on as it is; the caller validates
      },
      kDefaultRules);
  EXPECT_EQ(ToText(DynamicValue(12123.456), kGermanRules).value, "12123,456");
}

TEST(ToText, DatesInDayMonthYear) {
  // Day 0 is 30/12/1899. The time is rounded to whole seconds and left out when it comes to
  // midnight. For -1.25 the day is -1, 29/12/1899, and the time 0.25 of a day, 06:00:00; so -0.5
  // and 0.5 would both mean noon on day 0. The year limit applies after rounding: 2958465.5 is
  // valid, but 0.4 seconds before the end of that day carries into year 10000 and overflows.
  ExpectTexts(
      {
          {DynamicValue::FromDate(36906.0), "15/01/2001", kOk},
          {DynamicValue::FromDate(36906.5), "15/01/2001 12:00:00", kOk},
          {DynamicValue::FromDate(36906.0 + (13 * 3600 + 14 * 60 + 15) * kSecond), "15/01/2001 13:14:15", kOk},
          {DynamicValue::FromDate(36906.0 + 0.4 * kSecond), "15/01/2001", kOk},           // rounds to midnight
          {DynamicValue::FromDate(36906.0 + 0.6 * kSecond), "15/01/2001 00:00:01", kOk},  // rounds up a second
          {DynamicValue::FromDate(36906.0 + 86399.6 * kSecond), "16/01/2001", kOk},       // carries into the next day
          {DynamicValue::FromDate(36906.0 + 86399.4 * kSecond), "15/01/2001 23:59:59", kOk},
          {DynamicValue::FromDate(0.0), "30/12/1899", kOk},
          {DynamicValue::FromDate(1.0), "31/12/1899", kOk},
          {DynamicValue::FromDate(60.0), "28/02/1900", kOk},  // 1900 is no leap year
          {DynamicValue::FromDate(61.0), "01/03/1900", kOk},
          {DynamicValue::FromDate(36585.0), "29/02/2000", kOk},
          {DynamicValue::FromDate(45351.0), "29/02/2024", kOk},
          {DynamicValue::FromDate(-109512.0), "29/02/1600", kOk},
          {DynamicValue::FromDate(-109511.0), "01/03/1600", kOk},
          // Negative serials: the integer part is the day, the fraction taken positive the time.
          {DynamicValue::FromDate(-1.25), "29/12/1899 06:00:00", kOk},
          {DynamicValue::FromDate(-0.5), "30/12/1899 12:00:00", kOk},
          {DynamicValue::FromDate(-1.0 - 86399.6 * kSecond), "30/12/1899", kOk},
          // Years 100 to 9999 only.
          {DynamicValue::FromDate(-657434.0), "01/01/0100", kOk},
          {DynamicValue::FromDate(-657434.5), "01/01/0100 12:00:00", kOk},
          {DynamicValue::FromDate(2958465.0), "31/12/9999", kOk},
          {DynamicValue::FromDate(2958465.5), "31/12/9999 12:00:00", kOk},
          {DynamicValue::FromDate(-657435.0), "", kOverflow},
          {DynamicValue::FromDate(2958466.0), "", kOverflow},
          {DynamicValue::FromDate(2958465.0 + 86399.6 * kSecond), "", kOverflow},  // rounds into year 10000
          {DynamicValue::FromDate(1e300), "", kOverflow},
          {DynamicValue::FromDate(kNaN), "", kOverflow},
          {DynamicValue::FromDate(-kInf), "", kOverflow},
      },
      kDefaultRules);
}

TEST(ToText, DatesFollowTheRegionalOrderAndSeparator) {
  // 13:14:15 is 47655 seconds, added to the serial of 15 January 2001.
  const double date = 36906.0 + (13 * 3600 + 14 * 60 + 15) * kSecond;
  // The rules set the order and the separator of the date, while the time keeps its colons. A
  // separator may be longer than one character, as ". " shows, and a year below 1000 is padded to
  // four digits in any position.
  const std::vector<std::tuple<LocaleRules, double, std::string>> cases = {
      {{".", ",", DateOrder::MonthDayYear, "/"}, 36906.0, "01/15/2001"},
      {{".", ",", DateOrder::MonthDayYear, "/"}, date, "01/15/2001 13:14:15"},
      {{".", ",", DateOrder::YearMonthDay, "-"}, 36906.0, "2001-01-15"},
      {{".", ",", DateOrder::YearMonthDay, "-"}, -657434.0, "0100-01-01"},
      {kGermanRules, date, "15.01.2001 13:14:15"},
      {{",", ".", DateOrder::DayMonthYear, ". "}, 36906.0, "15. 01. 2001"},
  };
  for (const auto& [rules, serial, expected] : cases) {
    const Converted<std::string> result = ToText(DynamicValue::FromDate(serial), rules);
    EXPECT_EQ(result.error, kOk) << expected;
    EXPECT_EQ(result.value, expected);
  }
}

}  // namespace
}  // namespace folharo
