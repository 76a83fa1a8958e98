/*
 * Reads a word in one pass, left to right: an optional $, letters, an optional $, digits, and then
 * the word must end. Which of the two parts are present decides the shape. The result starts as
 * kNone, so a plain early return means the word is no reference, and the address is filled in only
 * after the sheet's limits are checked.
 */
#include "biff8/formula/reference_word.hpp"

namespace folharo::biff8::formula {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ReferenceWord ReadReferenceWord(std::string_view word) {
  ReferenceWord result;
  std::size_t at = 0;
  const bool column_absolute = at < word.size() && word[at] == '$';
  if (column_absolute) ++at;
  const std::size_t letters_begin = at;
  std::uint32_t column = 0;
  // Base 26 without a zero digit: IV gives 9 * 26 + 22 = 256, the last column. A fourth letter is
  // read only to reject the word below.
  while (at < word.size() && IsLetter(word[at]) && at - letters_begin < 4) {
    column = column * 26 + static_cast<std::uint32_t>((word[at] | 0x20) - 'a' + 1);
    ++at;
  }
  const std::size_t letters = at - letters_begin;
  if (letters > 3) return result;
  const bool row_absolute = at < word.size() && word[at] == '$';
  if (row_absolute) ++at;
  const std::size_t digits_begin = at;
  std::uint64_t row = 0;
  // Stops once the row is past 65536, so a long run of digits cannot overflow the number.
  while (at < word.size() && IsDigit(word[at]) && row <= kSheetRows) {
    row = row * 10 + static_cast<std::uint64_t>(word[at] - '0');
    ++at;
  }
  while (at < word.size() && IsDigit(word[at])) ++at;  // a row this long is past the sheet anyway
  const std::size_t digits = at - digits_begin;
  if (at != word.size() || (letters == 0 && digits == 0)) return result;
  if (letters == 0 && (!column_absolute || row_absolute)) return result;  // a row is "$1"; "1" is a number token
  if (digits == 0 && row_absolute) return result;    // "A$" is nothing

  // XFD1 has the shape of a cell but column 16384, so it is reported as outside the sheet, not as
  // a possible name. Row 0 counts as outside too.
  if ((letters > 0 && column > kSheetColumns) || (digits > 0 && (row == 0 || row > kSheetRows))) {
    result.shape = ReferenceShape::kOutsideSheet;
    return result;
  }
  result.address.column_relative = !column_absolute;
  result.address.row_relative = !row_absolute;
  if (letters > 0) result.address.column = static_cast<std::uint16_t>(column - 1);
  if (digits > 0) result.address.row = static_cast<std::uint16_t>(row - 1);
  result.shape = letters == 0 ? ReferenceShape::kRow : digits == 0 ? ReferenceShape::kColumn : ReferenceShape::kCell;
  if (result.shape == ReferenceShape::kRow) result.address.row_relative = false;  // "$1": the $ is the row's
  return result;
}

}  // namespace folharo::biff8::formula
