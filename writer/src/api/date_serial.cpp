/*
 * Turns a date and time into a serial number: whole days, with 1900-01-01 as 1, plus the time as a
 * fraction. DateSerial checks the fields first because the helpers index by month without testing
 * it.
 */
#include "api/date_serial.hpp"

namespace folharo {
namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int year_of_era = y - era * 400;
  // Years are counted from March, which puts the leap day last: 1 March gives 0.
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return long{era} * 146097 + day_of_era - 719468;
}

}  // namespace

std::optional<double> DateSerial(const DateTime& when) {
  if (when.year < 1900 || when.year > 9999 || when.month < 1 || when.month > 12) return std::nullopt;
  if (when.day < 1 || when.day > DaysIn(when.year, when.month)) return std::nullopt;
  if (when.hour < 0 || when.hour > 23 || when.minute < 0 || when.minute > 59) return std::nullopt;
  // Written as a negated range so that NaN is refused too.
  if (!(when.second >= 0 && when.second < 60)) return std::nullopt;
  long days = DaysFromCivil(when.year, when.month, when.day) - DaysFromCivil(1899, 12, 31);
  // 1900-02-28 stays 59, while 1900-03-01 moves from 60 to 61.
  if (days >= 60) ++days;  // past the 1900-02-29 of the numbering
  const double seconds = when.hour * 3600.0 + when.minute * 60.0 + when.second;
  return static_cast<double>(days) + seconds / 86400.0;
}

}  // namespace folharo
