#pragma once
// How a cell value becomes the number or text its record needs.

#include <cstdint>
#include <string>
#include <string_view>

#include "folharo/DynamicValue.hpp"
#include "folharo/LocaleRules.hpp"

namespace folharo {

template <typename T>
struct Converted {
  T value{};
  std::int16_t error = 0;  // 0, 6 (overflow) or 13 (type mismatch)
};

// Empty gives 0; doubles, dates and numeric texts round half to even; 6 outside
// -32768..32767 (or NaN); 13 for a text that is not a number.
Converted<std::int16_t> ToInt16(const DynamicValue& value, const LocaleRules& locale);

// Empty gives 0; a date gives its day count; 13 for a text that is not a number,
// 6 for one beyond the range of a double.
Converted<double> ToDouble(const DynamicValue& value, const LocaleRules& locale);

// The UTF-8 text of a value: integers in decimal, doubles with at most 15
// significant digits ("12123.456", "1E+20"), dates as the regional short date
// with the time when it is not midnight. 6 for a date outside years 100..9999.
Converted<std::string> ToText(const DynamicValue& value, const LocaleRules& locale);

// The same three conversions for a value given as it is, not wrapped in a
// DynamicValue: each gives what the DynamicValue holding that value gives.
Converted<std::int16_t> ToInt16(std::int16_t value, const LocaleRules& locale);
Converted<std::int16_t> ToInt16(std::int32_t value, const LocaleRules& locale);
Converted<std::int16_t> ToInt16(double value, const LocaleRules& locale);
Converted<std::int16_t> ToInt16(std::string_view text, const LocaleRules& locale);
Converted<double> ToDouble(std::int16_t value, const LocaleRules& locale);
Converted<double> ToDouble(std::int32_t value, const LocaleRules& locale);
Converted<double> ToDouble(double value, const LocaleRules& locale);
Converted<double> ToDouble(std::string_view text, const LocaleRules& locale);
Converted<std::string> ToText(std::int16_t value, const LocaleRules& locale);
Converted<std::string> ToText(std::int32_t value, const LocaleRules& locale);
Converted<std::string> ToText(double value, const LocaleRules& locale);

// Reads a text as a number by the regional separators: surrounding spaces, a
// sign, thousands separators in the integer part, one decimal separator, an
// exponent. 13 when it is not a number, 6 when beyond the range of a double.
Converted<double> ParseNumber(std::string_view text, const LocaleRules& locale);

// The text of a double: at most 15 significant digits, no trailing zeros,
// exponent form ("1E+20", "1E-05") outside 1e-5 < |x| < 1e15, regional decimal
// separator.
std::string FormatNumber(double x, const LocaleRules& locale);

}  // namespace folharo
