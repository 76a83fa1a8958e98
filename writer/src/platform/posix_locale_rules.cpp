// The user's regional rules on POSIX systems, read from the locale that the
// environment names. setlocale() is never called: it would change the whole
// process. Each category is loaded on its own with newlocale() instead.

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "folharo/LocaleRules.hpp"

namespace folharo {
namespace {

class LoadedLocale {
 public:
  LoadedLocale(int category_mask, const char* name) : handle_(newlocale(category_mask, name, locale_t{})) {}
  ~LoadedLocale() {
    if (handle_ != locale_t{}) freelocale(handle_);
  }
  LoadedLocale(const LoadedLocale&) = delete;
  LoadedLocale& operator=(const LoadedLocale&) = delete;

  bool loaded() const { return handle_ != locale_t{}; }
  std::string_view Item(nl_item item) const { return nl_langinfo_l(item, handle_); }

 private:
  locale_t handle_;
};

class CharsetConverter {
 public:
  CharsetConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~CharsetConverter() {
    if (opened()) iconv_close(handle_);
  }
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool opened() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string_view text) const {
    std::string input(text);
    std::string output(text.size() * 4 + 4, '\0');  // enough for any charset into UTF-8
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    if (iconv(handle_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
    output.resize(output.size() - out_left);
    return output;
  }

 private:
  iconv_t handle_;
};

// The locale name that governs a category, by the POSIX precedence: LC_ALL,
// then the category's own variable, then LANG; a variable set to "" counts as unset.
std::string LocaleName(const char* category_variable) {
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool IsCLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.");
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

// nl_langinfo_l() answers in the locale's own charset (LC_CTYPE); the rules hold UTF-8.
std::optional<std::string> LocaleTextAsUtf8(const LoadedLocale& locale, nl_item item) {
  const std::string_view text = locale.Item(item);
  const std::string_view codeset = locale.Item(CODESET);
  if (IsAscii(text) || codeset == "UTF-8") return std::string(text);
  const CharsetConverter converter("UTF-8", std::string(codeset).c_str());
  if (!converter.opened()) return std::nullopt;
  return converter.Convert(text);
}

struct DateRules {
  DateOrder order;
  std::string separator;
};

// Reads the order of day, month and year, and the text between the first two
// of them, from a strftime() date format such as "%d.%m.%Y" or "%-m/%-d/%y".
std::optional<DateRules> DateRulesFromFormat(std::string_view format) {
  std::string order;  // the fields in format order: 'd', 'm', 'y'
  std::string literal;
  std::string separator;
  const auto add_field = [&](char field) {
    if (order.find(field) != std::string::npos) return;
    if (order.size() == 1) separator = literal;
    order += field;
    literal.clear();
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      literal += format[i];
      continue;
    }
    ++i;
    while (i < format.size() && std::string_view("-_0^#123456789EO").find(format[i]) != std::string_view::npos) ++i;
    if (i == format.size()) break;
    switch (format[i]) {
      case 'd':
      case 'e':
        add_field('d');
        break;
      case 'm':
      case 'b':
      case 'B':
      case 'h':
        add_field('m');
        break;
      case 'y':
      case 'Y':
        add_field('y');
        break;
      case 'D':  // %m/%d/%y
        add_field('m');
        literal = "/";
        add_field('d');
        literal = "/";
        add_field('y');
        break;
      case 'F':  // %Y-%m-%d
        add_field('y');
        literal = "-";
        add_field('m');
        literal = "-";
        add_field('d');
        break;
      case '%':
        literal += '%';
        break;
      default:  // weekday, century and the like: no field of a short date
        break;
    }
  }
  if (order == "dmy") return DateRules{DateOrder::DayMonthYear, separator};
  if (order == "mdy") return DateRules{DateOrder::MonthDayYear, separator};
  if (order == "ymd") return DateRules{DateOrder::YearMonthDay, separator};
  return std::nullopt;
}

}  // namespace

LocaleRules PlatformLocaleRules() {
  LocaleRules rules;

  const std::string numeric_name = LocaleName("LC_NUMERIC");
  if (!IsCLocale(numeric_name)) {
    const LoadedLocale numeric(LC_NUMERIC_MASK | LC_CTYPE_MASK, numeric_name.c_str());
    if (numeric.loaded()) {
      const std::optional<std::string> decimal = LocaleTextAsUtf8(numeric, RADIXCHAR);
      const std::optional<std::string> thousands = LocaleTextAsUtf8(numeric, THOUSEP);
      if (decimal && !decimal->empty()) rules.decimal_separator = *decimal;
      if (thousands) rules.thousands_separator = *thousands;  // "" where the locale groups no digits
    }
  }

  const std::string time_name = LocaleName("LC_TIME");
  if (!IsCLocale(time_name)) {
    const LoadedLocale time(LC_TIME_MASK | LC_CTYPE_MASK, time_name.c_str());
    if (time.loaded()) {
      const std::optional<std::string> format = LocaleTextAsUtf8(time, D_FMT);
      const std::optional<DateRules> date = format ? DateRulesFromFormat(*format) : std::nullopt;
      if (date) {
        rules.date_order = date->order;
        rules.date_separator = date->separator;
      }
    }
  }
  return rules;
}

}  // namespace folharo
