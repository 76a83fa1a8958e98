#pragma once
// What a CSV field becomes in the sheet: an integer, a number, a percentage,
// a date, a time or a text. Only forms that read back as the same value
// become numbers or dates; anything else stays the text it was, so nothing is
// silently changed. Spaces around a field do not keep it from being a number
// (a text keeps them).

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
    kPercent,          // 12%: value is 0.12
    kPercentFraction,  // 12.5%: a percentage written with decimals
    kDate,            // value is a date serial: days from 30 December 1899
    kDateTime,
    kDateTimeSeconds,  // a date and time written with seconds
    kTime,            // value is a fraction of a day
    kTimeSeconds,
    kText,
  };
  // How a date was written, so that the cell shows it in the same order:
  // 2024-03-01 (ISO 8601), or a slash date read day or month first.
  enum class DateOrder { kIso, kDayFirst, kMonthFirst };
  Kind kind = Kind::kEmpty;
  double value = 0.0;
  DateOrder order = DateOrder::kIso;
};

InferredValue InferValue(std::string_view field, const InferenceRules& rules);

// A number, percentage, date or time: a cell that holds a value.
constexpr bool IsValue(InferredValue::Kind kind) {
  return kind != InferredValue::Kind::kEmpty && kind != InferredValue::Kind::kText;
}

// Digits that are an identifier rather than a quantity, which no number
// cell shows as written: a code with leading zeros (02134) or a whole
// number of more than 15 digits (a card number).
enum class Code { kNone, kLeadingZeros, kLongDigits };
Code CodeOf(std::string_view field);

// A text under `rules` that is a number written the other way, with a
// decimal comma where `rules` read a decimal point or the reverse (1,99
// without --decimal-comma; 3.25 with it).
bool IsOtherLocaleNumber(std::string_view field, const InferenceRules& rules);

// The field without the spaces and tabs around it.
std::string_view Trimmed(std::string_view field);

// The date serial of a day in the Gregorian calendar (1900-03-01 is 61).
double DateSerial(int year, int month, int day);

}  // namespace folharo::convert
