#pragma once
// A decimal number as people write it (-12, 3.25, .5, 1.5e-3, or with a
// decimal comma 1.234,5), read into the double that holds it exactly as
// written, or refused.

#include <optional>
#include <string_view>

namespace folharo::convert {

struct DecimalNumber {
  double value = 0;
  bool whole = false;          // digits only: no decimal mark and no exponent
  bool fraction = false;       // has digits after the decimal mark
};

// `text` as a number, when it is one and the double it reads as gives back
// the same decimal value: the shortest decimal form of that double has the
// same digits, whatever the notation (trailing zeros, an exponent, a '+' on
// the exponent). So 0.23837975086644292 is a number and
// 0.1000000000000000055511151231257827, which reads as 0.1, is not. Whole
// numbers of more than 15 digits (identifiers, card numbers) and whole
// numbers with leading zeros (codes) are refused too: a sheet shows 15
// digits, and no number shows the zeros. `power_of_ten` scales the value,
// -2 for a percentage, before it is checked.
std::optional<DecimalNumber> ParseDecimalNumber(std::string_view text, bool decimal_comma, int power_of_ten = 0);

}  // namespace folharo::convert
