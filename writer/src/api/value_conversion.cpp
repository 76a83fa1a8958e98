/*
 * Converts cell values to a 16-bit integer, a double or text, and returns an error number beside
 * the result. The DynamicValue overloads visit the stored alternative and hand plain numbers and
 * numeric texts to the overloads for those types, so both routes agree. Text on its way to a
 * number is checked for its encoding, then rebuilt by ParseNumber in the plain ASCII form
 * std::from_chars reads; integers go on to Int16FromDouble. In the other direction doubles pass
 * through FormatNumber and dates through DateText. No state is kept between calls, and the locale
 * rules are only read.
 */
#include "api/value_conversion.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <variant>

#include "folharo/errors.hpp"
#include "common/text_codec.hpp"

// Locale-independent throughout: std::to_chars and std::from_chars only, so a
// setlocale() elsewhere in the process changes nothing here.

namespace folharo {
namespace {

constexpr Converted<std::int16_t> kInt16Overflow{0, error::kOverflow};
constexpr Converted<double> kDoubleOverflow{0.0, error::kOverflow};
constexpr Converted<double> kNotANumber{0.0, error::kTypeMismatch};

// Only the success of the code-page conversion counts here; the converted text is dropped.
bool IsValidUtf8(std::string_view text) { return ToWindows1252(text).has_value(); }

// Nearest integer, exact halves to the even neighbour. floor() and the
// subtraction are exact, so the FPU rounding mode plays no part.
double RoundHalfToEven(double x) {
  // floor() goes down for negatives too, so the fraction is never negative: -2.5 gives below -3
  // and fraction 0.5, and as -3 is odd the result is -2. Likewise 2.5 gives 2 and 3.5 gives 4.
  const double below = std::floor(x);
  const double fraction = x - below;
  if (fraction > 0.5) return below + 1.0;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

Converted<std::int16_t> Int16FromDouble(double x) {
  if (!std::isfinite(x)) return kInt16Overflow;
  const double rounded = RoundHalfToEven(x);
  // The range is tested after rounding and before the cast, which is undefined for a value that
  // does not fit. 32767.4 rounds to 32767 and passes, 32767.5 rounds to 32768 and overflows, and
  // -32768.5 rounds to -32768 and still fits.
  if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > std::numeric_limits<std::int16_t>::max()) {
    return kInt16Overflow;
  }
  return {static_cast<std::int16_t>(rounded), error::kNone};
}

// Zeros go between the sign and the digits, so -5 with min_digits 2 becomes "-05". A number longer
// than min_digits is never cut.
void AppendDecimal(std::string& out, long long value, int min_digits = 1) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
  const auto digits = static_cast<int>(result.ptr - buffer);
  if (value < 0) out += '-';
  if (digits < min_digits) out.append(static_cast<std::size_t>(min_digits - digits), '0');
  out.append(buffer, result.ptr);
}

std::string DecimalText(long long value) {
  std::string text;
  AppendDecimal(text, value);
  return text;
}

// The power of ten of the leading significant digit of a plain ASCII number
// "-?D+(.D+)?(e[+-]?D+)?" (0 for zero): tells an overflow
// from an underflow when std::from_chars reports a result out of range.
long long DecimalMagnitude(std::string_view number) {
  const std::size_t exponent_at = number.find('e');
  const std::string_view mantissa = number.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = number.substr(exponent_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    for (const char digit : digits) {
      exponent = std::min(exponent * 10 + (digit - '0'), 1'000'000'000LL);  // saturates, far beyond any double
    }
    if (negative) exponent = -exponent;
  }
  // Without a point, find() gives npos and min() puts the point at the end of the mantissa, just
  // after the last integer digit.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first_significant = mantissa.find_first_of("123456789");
  // A mantissa of zeros has no leading digit, so its exponent is ignored.
  if (first_significant == std::string_view::npos) return 0;
  // Distance from the point gives the power of ten: "123.4" has the point at 3 and the first digit
  // at 0, giving 2; "0.05" has them at 1 and 3, giving -2. A leading minus shifts both positions
  // alike and cancels out.
  const long long position = first_significant < point
                                 ? static_cast<long long>(point - first_significant) - 1
                                 : -static_cast<long long>(first_significant - point);
  return position + exponent;
}

// Day `days` counted from 1 January 1970 as a proleptic Gregorian date
// (H. Hinnant's civil_from_days).
struct CivilDate {
  long long year;
  int month;
  int day;
};

CivilDate CivilFromDays(long long days) {
  // Moves day 0 to 1 March of year 0, so that a leap day comes last in its shifted year and cannot
  // disturb the month arithmetic. Day 0 of 1970 becomes 719468: era 4, year_of_era 369,
  // day_of_year 306, shifted_month 10, hence 1 January 1970.
  days += 719468;
  // An era is 400 years, 146097 days. Subtracting 146096 first makes the division round down for
  // negative counts, which keeps day_of_era in 0..146096.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long day_of_era = days - era * 146097;
  const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Five months from March take 31+30+31+30+31 = 153 days, so this integer formula finds the month
  // without a table.
  const long long shifted_month = (5 * day_of_year + 2) / 153;  // March = 0
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

Converted<std::string> DateText(double serial, const LocaleRules& locale) {
  constexpr long long kFirstDay = -657434;  // 1 January 100
  constexpr long long kLastDay = 2958465;   // 31 December 9999
  // This puts serial 0 on 30 December 1899.
  constexpr long long kSerialOf1970 = 25569;
  constexpr long long kSecondsPerDay = 86400;
  const Converted<std::string> overflow{"", error::kOverflow};

  // Tested on the double, before the cast below, because casting a NaN or a huge value to an
  // integer is undefined. The bounds lie a whole day out so that a time of day on the first or
  // last day still passes: -657434.75 is 1 January 100, 18:00.
  if (!std::isfinite(serial) || serial <= kFirstDay - 1.0 || serial >= kLastDay + 1.0) return overflow;
  // A negative serial holds the day in its integer part and the time of day in
  // its fraction taken positive: -1.25 is 29 December 1899, 06:00.
  const double whole_days = std::trunc(serial);
  long long day = static_cast<long long>(whole_days);
  long long seconds = std::llround(std::fabs(serial - whole_days) * kSecondsPerDay);
  // Rounding to whole seconds can fill the day: a fraction of 0.999999 is 86399.91 seconds, which
  // rounds to 86400 and must become midnight of the next day instead of 24:00:00.
  if (seconds == kSecondsPerDay) {
    seconds = 0;
    ++day;
  }
  // Checked again because that carry can push 31 December 9999 past the last day.
  if (day < kFirstDay || day > kLastDay) return overflow;

  const CivilDate date = CivilFromDays(day - kSerialOf1970);
  std::string text;
  // Fields are padded with zeros, so year 100 prints as "0100". The last field of each order is
  // added without a separator.
  const auto append_field = [&](long long value, int digits, bool separator_after) {
    AppendDecimal(text, value, digits);
    if (separator_after) text += locale.date_separator;
  };
  switch (locale.date_order) {
    case DateOrder::DayMonthYear:
      append_field(date.day, 2, true);
      append_field(date.month, 2, true);
      append_field(date.year, 4, false);
      break;
    case DateOrder::MonthDayYear:
      append_field(date.month, 2, true);
      append_field(date.day, 2, true);
      append_field(date.year, 4, false);
      break;
    case DateOrder::YearMonthDay:
      append_field(date.year, 4, true);
      append_field(date.month, 2, true);
      append_field(date.day, 2, false);
      break;
  }
  // Midnight prints the date alone. The colons are fixed; the locale sets only the date separator
  // and the order of the fields.
  if (seconds != 0) {
    text += ' ';
    AppendDecimal(text, seconds / 3600, 2);
    text += ':';
    AppendDecimal(text, seconds / 60 % 60, 2);
    text += ':';
    AppendDecimal(text, seconds % 60, 2);
  }
  return {std::move(text), error::kNone};
}

// Bytes of multi-byte UTF-8 characters fail this test, and no locale can widen it.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimSpacesAndTabs(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Merges several lambdas into one callable for std::visit. For a given type, a lambda that names
// it is preferred to an equally good generic one, so `auto` takes only what the others leave.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

// Works from left to right with `pos`, copying accepted characters into `ascii` in the form
// std::from_chars needs: no plus sign in front, no grouping, a point for the decimal separator.
// With "," and "." as separators, "+1,234.5" becomes "1234.5".
Converted<double> ParseNumber(std::string_view text, const LocaleRules& locale) {
  text = TrimSpacesAndTabs(text);
  const std::string& decimal = locale.decimal_separator;
  const std::string& thousands = locale.thousands_separator;
  // Where both separators are the same string it can only be the decimal one.
  const bool grouping = !thousands.empty() && thousands != decimal;

  std::size_t pos = 0;
  const auto digit_at = [&](std::size_t at) { return at < text.size() && IsAsciiDigit(text[at]); };
  const auto separator_at = [&](const std::string& separator) {
    return !separator.empty() && text.substr(pos).starts_with(separator);
  };

  std::string ascii;  // the number rebuilt as "-?D+(.D+)?(e[+-]?D+)?"
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') ascii += '-';
    ++pos;
  }
  // Marks where digits start after a possible '-', so the length of `ascii` tells whether an
  // integer digit has been read.
  const std::size_t integer_start = ascii.size();
  // A thousands separator counts only between two digits, but group lengths are not checked: with
  // ",", "1,2,3" reads as 123, while "1,,2" stops at the first comma and is rejected below.
  for (;;) {
    if (digit_at(pos)) {
      ascii += text[pos++];
    } else if (grouping && ascii.size() > integer_start && separator_at(thousands) &&
               digit_at(pos + thousands.size())) {
      pos += thousands.size();
    } else {
      break;
    }
  }
  const bool has_integer_digits = ascii.size() > integer_start;
  bool has_fraction_digits = false;
  if (separator_at(decimal)) {
    pos += decimal.size();
    // Collected apart so that the point is written only when digits follow: "5." becomes "5" and
    // ".5" becomes "0.5". A lone separator leaves both flags false.
    std::string fraction;
    while (digit_at(pos)) fraction += text[pos++];
    has_fraction_digits = !fraction.empty();
    if (has_fraction_digits) {
      if (!has_integer_digits) ascii += '0';
      ascii += '.';
      ascii += fraction;
    }
  }
  if (!has_integer_digits && !has_fraction_digits) return kNotANumber;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    // Written in lower case whatever the input, because DecimalMagnitude looks for 'e'.
    ascii += 'e';
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ascii += text[pos++];
    if (!digit_at(pos)) return kNotANumber;
    while (digit_at(pos)) ascii += text[pos++];
  }
  // Leftover characters, such as the letters of "12abc" or a space inside the number, make the
  // whole text no number.
  if (pos != text.size()) return kNotANumber;

  double value = 0.0;
  const char* const end = ascii.data() + ascii.size();
  const auto [stop, failure] = std::from_chars(ascii.data(), end, value);
  // std::from_chars reports too large and too small alike and leaves `value` untouched. The
  // magnitude decides: "1e400" gives 400 and overflows, "1e-400" gives -400 and becomes a zero
  // that keeps its sign.
  if (failure == std::errc::result_out_of_range) {
    if (DecimalMagnitude(ascii) > 0) return kDoubleOverflow;
    return {ascii.front() == '-' ? -0.0 : 0.0, error::kNone};
  }
  if (failure != std::errc{} || stop != end) return kNotANumber;
  if (std::isinf(value)) return kDoubleOverflow;
  return {value, error::kNone};
}

// Takes the rounded digits and the exponent from the scientific form, then places the separator
// itself. 12123.456 gives digits "12123456" and exponent 4, so five digits go before the
// separator.
std::string FormatNumber(double x, const LocaleRules& locale) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  // Must come before the trimming of zeros below, which would leave no digit at all.
  if (x == 0.0) return "0";  // negative zero too

  // 15 significant digits, rounded exactly: "-d.dddddddddddddde+XX".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 14);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = scientific.front() == '-';
  if (negative) scientific.remove_prefix(1);
  const std::size_t exponent_at = scientific.find('e');
  std::string digits(1, scientific.front());
  digits.append(scientific.substr(2, exponent_at - 2));
  digits.erase(digits.find_last_not_of('0') + 1);  // the first digit is never 0
  int exponent = 0;
  // Starts after the sign because std::from_chars does not accept '+'; the sign is applied on the
  // next line.
  std::from_chars(scientific.data() + exponent_at + 2, scientific.data() + scientific.size(), exponent);
  if (scientific[exponent_at + 1] == '-') exponent = -exponent;

  std::string text = negative ? "-" : "";
  // The exponent is the one after rounding, so 999999999999999.9 has already become 1e+15 and
  // prints as "1E+15".
  if (exponent > -5 && exponent < 15) {
    if (exponent < 0) {
      text += '0';
      text += locale.decimal_separator;
      // Exponent -4 puts three zeros after the separator: 0.00012 has digits "12" and prints as
      // "0.00012" with a point.
      text.append(static_cast<std::size_t>(-exponent - 1), '0');
      text += digits;
    } else {
      const auto integer_digits = static_cast<std::size_t>(exponent + 1);
      if (digits.size() <= integer_digits) {
        text += digits;
        // Restores the zeros trimmed earlier: 1500 has digits "15" and needs four integer digits.
        text.append(integer_digits - digits.size(), '0');
      } else {
        text.append(digits, 0, integer_digits);
        text += locale.decimal_separator;
        text.append(digits, integer_digits);
      }
    }
  } else {
    text += digits.front();
    if (digits.size() > 1) {
      text += locale.decimal_separator;
      text.append(digits, 1);
    }
    text += 'E';
    text += exponent < 0 ? '-' : '+';
    // The exponent has at least two digits, as in "2E-07", and three where needed, as in "1E+100".
    AppendDecimal(text, exponent < 0 ? -exponent : exponent, 2);
  }
  return text;
}

Converted<std::int16_t> ToInt16(std::int16_t value, const LocaleRules&) { return {value, error::kNone}; }

Converted<std::int16_t> ToInt16(std::int32_t value, const LocaleRules&) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
    return kInt16Overflow;
  }
  return {static_cast<std::int16_t>(value), error::kNone};
}

Converted<std::int16_t> ToInt16(double value, const LocaleRules&) { return Int16FromDouble(value); }

Converted<std::int16_t> ToInt16(std::string_view text, const LocaleRules& locale) {
  // Text that fails the encoding check reports overflow, not a type mismatch, before any parsing.
  if (!IsValidUtf8(text)) return kInt16Overflow;
  const Converted<double> number = ParseNumber(text, locale);
  // Passes on the parser's own error, so "abc" gives a type mismatch and "1e400" an overflow;
  // "40000" parses and overflows only in the step after.
  if (number.error != error::kNone) return {0, number.error};
  return Int16FromDouble(number.value);
}

Converted<double> ToDouble(std::int16_t value, const LocaleRules&) { return {static_cast<double>(value), error::kNone}; }
Converted<double> ToDouble(std::int32_t value, const LocaleRules&) { return {static_cast<double>(value), error::kNone}; }
// Passes the double through as it is, NaN and infinities included.
Converted<double> ToDouble(double value, const LocaleRules&) { return {value, error::kNone}; }

Converted<double> ToDouble(std::string_view text, const LocaleRules& locale) {
  if (!IsValidUtf8(text)) return kDoubleOverflow;
  return ParseNumber(text, locale);
}

Converted<std::string> ToText(std::int16_t value, const LocaleRules&) { return {DecimalText(value), error::kNone}; }
Converted<std::string> ToText(std::int32_t value, const LocaleRules&) { return {DecimalText(value), error::kNone}; }
Converted<std::string> ToText(double value, const LocaleRules& locale) {
  return {FormatNumber(value, locale), error::kNone};
}

Converted<std::int16_t> ToInt16(const DynamicValue& value, const LocaleRules& locale) {
  // Dates round like doubles, so a time past noon moves an even or odd day up to the next number,
  // while exact noon goes to the even one.
  return std::visit(
      Overloaded{
          [](std::monostate) { return Converted<std::int16_t>{0, error::kNone}; },
          [](DateSerial date) { return Int16FromDouble(date.days); },
          [&locale](const std::string& text) { return ToInt16(std::string_view(text), locale); },
          [&locale](auto v) { return ToInt16(v, locale); },
      },
      value.storage());
}

Converted<double> ToDouble(const DynamicValue& value, const LocaleRules& locale) {
  // A date keeps its fraction here, so the time of day survives, unlike in ToInt16.
  return std::visit(
      Overloaded{
          [](std::monostate) { return Converted<double>{0.0, error::kNone}; },
          [](DateSerial date) { return Converted<double>{date.days, error::kNone}; },
          [&locale](const std::string& text) { return ToDouble(std::string_view(text), locale); },
          [&locale](auto v) { return ToDouble(v, locale); },
      },
      value.storage());
}

Converted<std::string> ToText(const DynamicValue& value, const LocaleRules& locale) {
  // A stored text comes back unchanged, and an empty value gives an empty text. The date handler
  // is the one that can report an error, from DateText's range checks.
  return std::visit(
      Overloaded{
          [](std::monostate) { return Converted<std::string>{"", error::kNone}; },
          [&locale](DateSerial date) { return DateText(date.days, locale); },
          [](const std::string& text) { return Converted<std::string>{text, error::kNone}; },
          [&locale](auto v) { return ToText(v, locale); },
      },
      value.storage());
}

}  // namespace folharo
