#pragma once
// What a CSV field becomes in the sheet: an integer, a number, a date, a time
// or a text. Only forms that read back as the same value become numbers or
// dates; anything else stays the text it was, so nothing is silently changed.

#include <string_view>

namespace folharo::convert {

// How a date such as 01/04/2002 is read; by default such dates stay texts.
enum class SlashDates { kText, kDayFirst, kMonthFirst };

struct InferenceRules {
  bool decimal_comma = false;  // 1.234,5 instead of 1234.5
  SlashDates slash_dates = SlashDates::kText;
};

struct InferredValue {
  enum class Kind {
    kEmpty,
    kInteger,         // value is a whole number of at most 15 digits
    kNumber,
    kDate,            // value is a date serial: days from 30 December 1899
    kDateTime,
    kDateTimeSeconds,  // a date and time written with seconds
    kTime,            // value is a fraction of a day
    kTimeSeconds,
    kText,
  };
  Kind kind = Kind::kEmpty;
  double value = 0.0;
};

InferredValue InferValue(std::string_view field, const InferenceRules& rules);

// The date serial of a day in the Gregorian calendar (1900-03-01 is 61).
double DateSerial(int year, int month, int day);

}  // namespace folharo::convert
