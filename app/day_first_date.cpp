#include "day_first_date.hpp"

#include <cstdint>

namespace folharo::app {
namespace {

// Reads exactly `width` decimal digits; nullopt when any is not a digit.
std::optional<int> ReadDigits(std::string_view text, std::size_t width) {
  if (text.size() != width) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 March of year 0 in the proleptic Gregorian calendar; counting
// from March puts the leap day at the end of each counted year.
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;  // years are positive here
  const int year_of_era = y - era * 400;
  const int month_from_march = month > 2 ? month - 3 : month + 9;
  const int day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return std::int64_t{era} * 146097 + day_of_era;
}

constexpr std::int64_t kSerialDayZero = DaysFromCivil(1899, 12, 30);
static_assert(DaysFromCivil(2001, 1, 15) - kSerialDayZero == 36906);

}  // namespace

std::optional<double> ParseDayFirstDate(std::string_view text) {
  // "dd/mm/yyyy": ten characters with the slashes at 2 and 5.
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const auto day = ReadDigits(text.substr(0, 2), 2);
  const auto month = ReadDigits(text.substr(3, 2), 2);
  const auto year = ReadDigits(text.substr(6, 4), 4);
  if (!day || !month || !year) return std::nullopt;
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  return static_cast<double>(DaysFromCivil(*year, *month, *day) - kSerialDayZero);
}

}  // namespace folharo::app
