// The user's regional rules from the Windows locale API.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "folharo/LocaleRules.hpp"
#include "platform/win32_utf16.hpp"

namespace folharo {
namespace {

// One value of the user's default locale; nullopt when Windows has none.
std::optional<std::wstring> UserLocaleValue(LCTYPE type) {
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring value(static_cast<std::size_t>(length), L'\0');
  const int written = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value.data(), length);
  if (written <= 0) return std::nullopt;
  value.resize(static_cast<std::size_t>(written - 1));  // the count includes the terminator
  return value;
}

struct ShortDateRules {
  DateOrder order;
  std::string separator;
};

// Reads a short-date picture such as "dd/MM/yyyy", "M/d/yyyy" or "yyyy-MM-dd":
// the order is that of the first d (day), M (month) and y (year) runs, and the
// separator is the literal text between the first two runs. Text in single
// quotes is literal; "ddd" and "dddd" name the weekday and are not the day.
std::optional<ShortDateRules> ReadShortDatePicture(std::wstring_view picture) {
  std::wstring fields;          // the field letters in picture order: 'd', 'M', 'y'
  std::wstring first_separator; // literal text after the first field
  bool quoted = false;
  std::size_t i = 0;
  while (i < picture.size()) {
    const wchar_t c = picture[i];
    if (c == L'\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (!quoted && (c == L'd' || c == L'M' || c == L'y' || c == L'g')) {
      std::size_t run = i;
      while (run < picture.size() && picture[run] == c) ++run;
      const bool weekday = c == L'd' && run - i > 2;
      if (c != L'g' && !weekday && fields.find(c) == std::wstring::npos) fields += c;
      i = run;
      continue;
    }
    if (fields.size() == 1) first_separator += c;
    ++i;
  }
  if (fields == L"dMy") return ShortDateRules{DateOrder::DayMonthYear, win32::ToUtf8(first_separator)};
  if (fields == L"Mdy") return ShortDateRules{DateOrder::MonthDayYear, win32::ToUtf8(first_separator)};
  if (fields == L"yMd") return ShortDateRules{DateOrder::YearMonthDay, win32::ToUtf8(first_separator)};
  return std::nullopt;
}

}  // namespace

LocaleRules PlatformLocaleRules() {
  LocaleRules rules;
  if (const auto decimal = UserLocaleValue(LOCALE_SDECIMAL); decimal && !decimal->empty())
    rules.decimal_separator = win32::ToUtf8(*decimal);
  if (const auto thousands = UserLocaleValue(LOCALE_STHOUSAND)) rules.thousands_separator = win32::ToUtf8(*thousands);
  if (const auto picture = UserLocaleValue(LOCALE_SSHORTDATE)) {
    if (const auto date = ReadShortDatePicture(*picture)) {
      rules.date_order = date->order;
      rules.date_separator = date->separator;
    }
  }
  return rules;
}

}  // namespace folharo
