/*
 * Tries the forms a field may have in a fixed order and returns the first that fits: ISO date,
 * number or percentage, time, then slash date if the rules allow it. Each parser must account for
 * the whole field and returns nothing otherwise, so a partial match falls through to the next form
 * and in the end to text. Dates become day serials, times fractions of a day, and a date with a
 * time is their sum. The other functions build on this to spot identifiers and numbers of the
 * other decimal convention.
 */
#include "type_inference.hpp"

#include "decimal_number.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

namespace folharo::convert {
namespace {

using Kind = InferredValue::Kind;

constexpr std::size_t kMaxWholeDigits = 15;  // as a sheet shows them

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1 January 1970 of a Gregorian date (H. Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last in its year.
  y -= m <= 2;
  // Division truncates towards zero; the -399 makes negative years round down to their era of 400
  // years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days. 1 January 1970 gives year 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table.
int DaysInMonth(int y, int m) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Reads exactly `width` digits at `at`.
std::optional<int> Digits(std::string_view s, std::size_t at, std::size_t width) {
  if (at + width > s.size()) return std::nullopt;
  int value = 0;
  for (std::size_t k = at; k < at + width; ++k) {
    if (!IsDigit(s[k])) return std::nullopt;
    value = value * 10 + (s[k] - '0');
  }
  return value;
}

// Reads one or two digits at `at`, moving `at` past them.
std::optional<int> OneOrTwoDigits(std::string_view s, std::size_t& at) {
  // Takes at most two digits; a third stays at `at`, where the callers' test for a separator
  // refuses it.
  if (at >= s.size() || !IsDigit(s[at])) return std::nullopt;
  int value = s[at++] - '0';
  if (at < s.size() && IsDigit(s[at])) value = value * 10 + (s[at++] - '0');
  return value;
}

// Spreadsheets count 1900 as a leap year; from 1 March 1900 on their serials
// and the calendar agree, so earlier dates stay texts rather than show a day off.
std::optional<double> CalendarSerial(int year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an index.
  if (year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  // 28 February 1900 would come out as serial 60, which a spreadsheet shows as 29 February.
  if (year < 1900 || (year == 1900 && month < 3)) return std::nullopt;
  return DateSerial(year, month, day);
}

// `seconds` tells whether the text had a seconds part, even 00, and so chooses between the kinds
// with and without seconds.
struct TimeOfDay {
  double fraction;
  bool seconds;
};

// H:MM, HH:MM, HH:MM:SS or HH:MM:SS.fff making up all of `s`.
std::optional<TimeOfDay> ParseTime(std::string_view s) {
  std::size_t at = 0;
  const std::optional<int> hours = OneOrTwoDigits(s, at);
  if (!hours || *hours > 23 || at >= s.size() || s[at] != ':') return std::nullopt;
  const std::optional<int> minutes = Digits(s, at + 1, 2);
  if (!minutes || *minutes > 59) return std::nullopt;
  // Past the colon and the two minute digits.
  at += 3;
  double seconds = 0;
  bool with_seconds = false;
  if (at < s.size()) {
    if (s[at] != ':') return std::nullopt;
    const std::optional<int> whole = Digits(s, at + 1, 2);
    if (!whole || *whole > 59) return std::nullopt;
    at += 3;
    seconds = *whole;
    with_seconds = true;
    if (at < s.size()) {
      // A point needs at least one digit after it: 14:30:00. is refused.
      if (s[at] != '.' || at + 1 == s.size()) return std::nullopt;
      double scale = 0.1;
      for (++at; at < s.size(); ++at) {
        if (!IsDigit(s[at])) return std::nullopt;
        seconds += (s[at] - '0') * scale;
        scale /= 10;
      }
    }
  }
  // 14:30 gives 52200 seconds of 86400, about 0.6042.
  return TimeOfDay{((*hours * 60.0 + *minutes) * 60.0 + seconds) / 86400.0, with_seconds};
}

// A date followed by nothing, or by one separator and a time of day.
std::optional<InferredValue> WithOptionalTime(double serial, std::string_view rest, std::string_view separators) {
  if (rest.empty()) return InferredValue{Kind::kDate, serial};
  if (separators.find(rest[0]) == std::string_view::npos) return std::nullopt;
  // ParseTime must use up the rest, so a trailing zone as in 2024-03-01T14:30Z makes the whole
  // date fail.
  const std::optional<TimeOfDay> time = ParseTime(rest.substr(1));
  if (!time) return std::nullopt;
  return InferredValue{time->seconds ? Kind::kDateTimeSeconds : Kind::kDateTime, serial + time->fraction};
}

// 2024-03-01, 2024-03-01T14:30, 2024-03-01 14:30:00 (no time zone: a cell has none).
std::optional<InferredValue> ParseIsoDate(std::string_view s) {
  // The length test comes first, as it makes the reads at 4 and 7 valid.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  const std::optional<int> year = Digits(s, 0, 4);
  const std::optional<int> month = Digits(s, 5, 2);
  const std::optional<int> day = Digits(s, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::optional<double> serial = CalendarSerial(*year, *month, *day);
  if (!serial) return std::nullopt;
  return WithOptionalTime(*serial, s.substr(10), "T ");
}

// 01/04/2002, 1.4.2002 or 01-04-2002, day or month first as the rules say.
std::optional<InferredValue> ParseSlashDate(std::string_view s, SlashDates order) {
  std::size_t at = 0;
  const std::optional<int> first = OneOrTwoDigits(s, at);
  if (!first || at >= s.size()) return std::nullopt;
  const char separator = s[at];
  if (separator != '/' && separator != '.' && separator != '-') return std::nullopt;
  ++at;
  const std::optional<int> second = OneOrTwoDigits(s, at);
  // Both separators must be the same: 1/4-2002 is refused.
  if (!second || at >= s.size() || s[at] != separator) return std::nullopt;
  const std::optional<int> year = Digits(s, at + 1, 4);  // a two-digit year leaves the century open
  if (!year) return std::nullopt;
  const bool day_first = order == SlashDates::kDayFirst;
  // 01/04/2002 is 1 April (serial 37347) day first and 4 January (37260) month first. A day above
  // 12 in the month's place is refused, not swapped.
  const std::optional<double> serial = CalendarSerial(*year, day_first ? *second : *first, day_first ? *first : *second);
  if (!serial) return std::nullopt;
  // `at` is on the second separator, so +5 passes it and the four year digits. A fifth digit is
  // then no valid separator and fails the date.
  std::optional<InferredValue> date = WithOptionalTime(*serial, s.substr(at + 5), " ");
  if (date) date->order = day_first ? InferredValue::DateOrder::kDayFirst : InferredValue::DateOrder::kMonthFirst;
  return date;
}

// `s` must not be empty, since back() is read at once; InferValue sees to that. For a percentage
// the parser gets the -2 and its value is used as it stands, with no division by 100 here.
std::optional<InferredValue> ParseNumber(std::string_view s, bool decimal_comma) {
  if (s.back() == '%') {
    const std::optional<DecimalNumber> percent = ParseDecimalNumber(s.substr(0, s.size() - 1), decimal_comma, -2);
    if (!percent) return std::nullopt;
    return InferredValue{percent->fraction ? Kind::kPercentFraction : Kind::kPercent, percent->value};
  }
  const std::optional<DecimalNumber> number = ParseDecimalNumber(s, decimal_comma);
  if (!number) return std::nullopt;
  return InferredValue{number->whole ? Kind::kInteger : Kind::kNumber, number->value};
}

}  // namespace

// 30 December 1899 is day 0, so 2024-03-01 is 45352. Nothing is checked here: CalendarSerial does
// that for parsed fields, and other callers must pass a real date.
double DateSerial(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                             DaysFromCivil(1899, 12, 30));
}

// A field of blanks alone gives an empty view. Otherwise the result points into `field` and lives
// no longer than its text.
std::string_view Trimmed(std::string_view field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(" \t") - first + 1);
}

InferredValue InferValue(std::string_view field, const InferenceRules& rules) {
  if (field.empty()) return {Kind::kEmpty, 0};
  if (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' || field.back() == '\t') {
    field = Trimmed(field);
    // Blanks alone are a text, not an empty cell: kEmpty is for a field of no characters.
    if (field.empty()) return {Kind::kText, 0};
  }
  const char first = field[0];
  // Turns away most words at their first character. A leading plus sign also makes a text.
  if (!IsDigit(first) && first != '-' && first != '.') return {Kind::kText, 0};
  // A date first: its test is short, and no number has a '-' at both 4 and 7.
  if (IsDigit(first)) {
    if (const auto date = ParseIsoDate(field)) return *date;
  }
  // Comes before the time and slash date tests, so a form that also reads as a number is a number.
  if (const auto number = ParseNumber(field, rules.decimal_comma)) return *number;
  // A leading '-' or '.' can only begin a number; the forms below start with a digit.
  if (!IsDigit(first)) return {Kind::kText, 0};
  if (const auto time = ParseTime(field)) return {time->seconds ? Kind::kTimeSeconds : Kind::kTime, time->fraction};
  if (rules.slash_dates != SlashDates::kText) {
    if (const auto date = ParseSlashDate(field, rules.slash_dates)) return *date;
  }
  return {Kind::kText, 0};
}

// Blanks and one minus sign are ignored, and what remains must be digits alone: 02134 and -007
// have leading zeros, while 0 and 0.5 are no codes. Leading zeros are tested first, so a 20-digit
// field starting with 0 is kLeadingZeros, not kLongDigits.
Code CodeOf(std::string_view field) {
  field = Trimmed(field);
  if (!field.empty() && field[0] == '-') field.remove_prefix(1);
  if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) return Code::kNone;
  if (field.size() > 1 && field[0] == '0') return Code::kLeadingZeros;
  if (field.size() > kMaxWholeDigits) return Code::kLongDigits;
  return Code::kNone;
}

// Infers the field again with the decimal sign flipped in a copy of the rules, after ruling out
// fields that already hold a value. Dates and times do not count in the second reading, as the
// decimal sign plays no part in them.
bool IsOtherLocaleNumber(std::string_view field, const InferenceRules& rules) {
  if (IsValue(InferValue(field, rules).kind)) return false;
  InferenceRules other = rules;
  other.decimal_comma = !rules.decimal_comma;
  const Kind kind = InferValue(field, other).kind;
  return kind == Kind::kInteger || kind == Kind::kNumber || kind == Kind::kPercent || kind == Kind::kPercentFraction;
}

}  // namespace folharo::convert
