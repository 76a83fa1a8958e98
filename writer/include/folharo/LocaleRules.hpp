#pragma once
// The regional rules that cell values follow when a text is read as a number,
// or a number or date is written as a text. Each platform reads them from the
// user's settings; where none are set the defaults below apply.

#include <string>

namespace folharo {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct LocaleRules {
  std::string decimal_separator = ".";   // UTF-8
  std::string thousands_separator = ",";
  DateOrder date_order = DateOrder::DayMonthYear;
  std::string date_separator = "/";

  bool operator==(const LocaleRules&) const = default;
};

// The user's regional rules on the platform the library was built for.
LocaleRules PlatformLocaleRules();

}  // namespace folharo
