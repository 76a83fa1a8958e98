#include "decimal_number.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace folharo::convert {
namespace {

// The shortest decimal form of any double has at most 17 significant digits;
// a text with more cannot be the value of a double.
constexpr std::size_t kMaxSignificantDigits = 17;
// Every decimal of at most 15 significant digits comes back from the nearest
// normal double unchanged.
constexpr std::size_t kDigitsEveryDoubleKeeps = 15;
// A sheet shows 15 digits: a longer whole number is an identifier.
constexpr std::size_t kMaxWholeDigits = 15;
// Far beyond the exponent of any double; bounds the arithmetic.
constexpr std::int32_t kMaxExponent = 100'000;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number reduced to its significant digits and a power of ten:
// value = digits x 10^scale, without leading or trailing zeros.
struct Decomposed {
  std::uint64_t digits = 0;  // at most 17 of them: below 2^63
  std::size_t count = 0;
  std::int64_t scale = 0;
  std::size_t whole_digits = 0;
  bool whole = true;
  bool fraction = false;
  bool leading_zero = false;

  bool operator==(const Decomposed& other) const { return digits == other.digits && scale == other.scale; }
};

// Collects the digits of one number, dropping leading zeros and holding
// trailing ones back until a non-zero digit shows they are significant.
class DigitCollector {
 public:
  // False once there are more significant digits than a double has.
  bool Take(char digit) {
    if (digit == '0') {
      if (number_.count > 0) ++pending_zeros_;
      return true;
    }
    if (number_.count + pending_zeros_ + 1 > kMaxSignificantDigits) return false;
    for (; pending_zeros_ > 0; --pending_zeros_, ++number_.count) number_.digits *= 10;
    number_.digits = number_.digits * 10 + static_cast<std::uint64_t>(digit - '0');
    ++number_.count;
    return true;
  }
  Decomposed& number() { return number_; }
  std::size_t trailing_zeros() const { return pending_zeros_; }

 private:
  Decomposed number_;
  std::size_t pending_zeros_ = 0;
};

// Reads [-]digits[mark digits][e[+-]digits], the whole part optionally in
// groups of three (1.234.567) when `grouping`.
std::optional<Decomposed> Decompose(std::string_view s, char mark, bool grouping) {
  DigitCollector collector;
  Decomposed& number = collector.number();
  std::size_t at = 0;
  if (at < s.size() && s[at] == '-') ++at;

  const std::size_t whole_start = at;
  std::size_t group = 0;
  bool grouped = false;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (IsDigit(c)) {
      if (!collector.Take(c)) return std::nullopt;
      ++number.whole_digits;
      ++group;
    } else if (grouping && c == '.') {
      if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return std::nullopt;
  number.leading_zero = number.whole_digits > 1 && s[whole_start] == '0';

  std::int64_t fraction_digits = 0;
  if (at < s.size() && s[at] == mark) {
    number.whole = false;
    for (++at; at < s.size() && IsDigit(s[at]); ++at, ++fraction_digits) {
      if (!collector.Take(s[at])) return std::nullopt;
    }
    if (fraction_digits == 0) return std::nullopt;  // 5. and a lone mark
    number.fraction = true;
  } else if (number.whole_digits == 0) {
    return std::nullopt;
  }

  std::int64_t exponent = 0;
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    number.whole = false;
    ++at;
    bool negative = false;
    if (at < s.size() && (s[at] == '-' || s[at] == '+')) negative = s[at++] == '-';
    const std::size_t exponent_start = at;
    for (; at < s.size() && IsDigit(s[at]); ++at) {
      exponent = exponent * 10 + (s[at] - '0');
      if (exponent > kMaxExponent) return std::nullopt;
    }
    if (at == exponent_start) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (at != s.size()) return std::nullopt;
  number.scale = static_cast<std::int64_t>(collector.trailing_zeros()) - fraction_digits + exponent;
  if (number.count == 0) number.scale = 0;  // zero, however written
  return number;
}

// The common form, [-]digits[mark digits] of at most 15 digits, in one pass;
// nullopt leaves every other form (and every error) to Decompose.
std::optional<Decomposed> DecomposeShort(std::string_view s, char mark) {
  Decomposed number;
  std::size_t at = s[0] == '-' ? 1 : 0;
  const std::size_t whole_start = at;
  // Reads digits from `at` on; of more than 15 the value wraps, and is then refused.
  const auto read_digits = [&] {
    const std::size_t first = at;
    for (; at < s.size() && IsDigit(s[at]); ++at) {
      number.digits = number.digits * 10 + static_cast<std::uint64_t>(s[at] - '0');
    }
    return at - first;
  };
  const std::size_t whole_digits = read_digits();
  const bool fraction = at < s.size() && s[at] == mark;
  std::size_t fraction_digits = 0;
  if (fraction) {
    ++at;
    fraction_digits = read_digits();
  }
  const std::size_t digits = whole_digits + fraction_digits;
  if (at != s.size() || digits == 0 || digits > kDigitsEveryDoubleKeeps || (fraction && fraction_digits == 0)) {
    return std::nullopt;
  }
  number.whole_digits = digits - fraction_digits;
  number.whole = !fraction;
  number.fraction = fraction;
  number.leading_zero = number.whole_digits > 1 && s[whole_start] == '0';
  number.count = digits;  // an upper bound of the significant ones: all that matters is that it is at most 15
  number.scale = -static_cast<std::int64_t>(fraction_digits);
  if (number.digits == 0) {
    number.scale = 0;
  } else {
    for (; number.digits % 10 == 0; number.digits /= 10) ++number.scale;
  }
  return number;
}

}  // namespace

std::optional<DecimalNumber> ParseDecimalNumber(std::string_view text, bool decimal_comma, int power_of_ten) {
  if (text.empty()) return std::nullopt;
  const bool negative = text[0] == '-';
  const char mark = decimal_comma ? ',' : '.';
  std::optional<Decomposed> number = DecomposeShort(text, mark);
  if (!number) number = Decompose(text, mark, decimal_comma);
  if (!number || number->leading_zero) return std::nullopt;
  if (number->whole && number->whole_digits > kMaxWholeDigits) return std::nullopt;
  number->scale += power_of_ten;

  double value = 0;
  if (number->count <= kDigitsEveryDoubleKeeps && number->scale >= -22 && number->scale <= 22) {
    // Both operands exact, so the one rounding of the product or quotient is
    // the nearest double, as from_chars would give.
    const auto digits = static_cast<double>(number->digits);
    const auto power = static_cast<std::size_t>(number->scale < 0 ? -number->scale : number->scale);
    value = number->scale < 0 ? digits / kExactPowersOfTen[power] : digits * kExactPowersOfTen[power];
    if (negative) value = -value;
  } else {
    // The digits and the power of ten in the C form: from_chars rounds them
    // to the nearest double.
    std::array<char, 48> normal{};  // a sign, 17 digits, 'e' and a signed exponent of at most 7 digits
    char* const end = normal.data() + normal.size();
    char* out = normal.data();
    if (negative) *out++ = '-';
    const std::to_chars_result digits = std::to_chars(out, end - 10, number->digits);
    if (digits.ec != std::errc()) return std::nullopt;
    out = digits.ptr;
    *out++ = 'e';
    const std::to_chars_result exponent = std::to_chars(out, end, number->scale);
    if (exponent.ec != std::errc()) return std::nullopt;
    out = exponent.ptr;
    const auto [parsed, failure] = std::from_chars(normal.data(), out, value);
    // Out of range (1e999, or 1e-999 that would read as 0) changes the value.
    if (failure != std::errc() || parsed != out) return std::nullopt;
  }

  // Only a long or subnormal number can lose digits; the shortest form of its
  // double tells whether it did.
  const bool exact_anyway = number->count <= kDigitsEveryDoubleKeeps &&
                            (value == 0 || std::fabs(value) >= std::numeric_limits<double>::min());
  if (!exact_anyway) {
    std::array<char, 32> shortest{};
    const auto written = std::to_chars(shortest.data(), shortest.data() + shortest.size(), std::fabs(value));
    const std::optional<Decomposed> back =
        Decompose(std::string_view(shortest.data(), static_cast<std::size_t>(written.ptr - shortest.data())), '.',
                  false);
    if (!back || !(*back == *number)) return std::nullopt;
  }
  if (value == 0) value = 0;  // -0 shows as 0 anyway; keep the sign out of the cell
  return DecimalNumber{value, number->whole && power_of_ten == 0, number->fraction};
}

}  // namespace folharo::convert
