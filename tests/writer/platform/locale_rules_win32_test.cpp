// The regional rules that the Windows locale API gives: the defaults of the
// user's locale, and the user's own choices of separators and short date.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folharo/LocaleRules.hpp"

namespace folharo {
namespace {

std::wstring UserLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 ? name : L"";
}

std::wstring UserLocaleValue(LCTYPE type) {
  wchar_t value[100] = {};
  return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value, 100) > 0 ? value : L"";
}

// Sets one of the user's regional choices, as the Region control panel does,
// and puts the old value back at the end of the test.
class UserChoice {
 public:
  UserChoice(LCTYPE type, const std::wstring& value) : type_(type), old_(UserLocaleValue(type)) {
    set_ = SetLocaleInfoW(LOCALE_USER_DEFAULT, type_, value.c_str()) != 0;
  }
  ~UserChoice() { SetLocaleInfoW(LOCALE_USER_DEFAULT, type_, old_.c_str()); }
  UserChoice(const UserChoice&) = delete;
  UserChoice& operator=(const UserChoice&) = delete;
  bool set() const { return set_; }

 private:
  LCTYPE type_;
  std::wstring old_;
  bool set_ = false;
};

LocaleRules Rules(const char* decimal, const char* thousands, DateOrder order, const char* date_separator) {
  return {decimal, thousands, order, date_separator};
}

// Wine takes the user's locale from LANG / LC_ALL; C and C.UTF-8 give en-US.
TEST(Win32LocaleRules, DefaultsOfTheUsersLocale) {
  const struct {
    const wchar_t* locale;
    LocaleRules rules;
  } cases[] = {
      {L"en-US", Rules(".", ",", DateOrder::MonthDayYear, "/")},
      {L"en-GB", Rules(".", ",", DateOrder::DayMonthYear, "/")},
      {L"de-DE", Rules(",", ".", DateOrder::DayMonthYear, ".")},
      {L"pt-BR", Rules(",", ".", DateOrder::DayMonthYear, "/")},
      {L"ja-JP", Rules(".", ",", DateOrder::YearMonthDay, "/")},
  };
  const std::wstring locale = UserLocaleName();
  for (const auto& c : cases) {
    if (locale != c.locale) continue;
    const LocaleRules rules = PlatformLocaleRules();
    EXPECT_EQ(rules.decimal_separator, c.rules.decimal_separator);
    EXPECT_EQ(rules.thousands_separator, c.rules.thousands_separator);
    EXPECT_EQ(rules.date_order, c.rules.date_order);
    EXPECT_EQ(rules.date_separator, c.rules.date_separator);
    return;
  }
  GTEST_SKIP() << "no expectation for the user locale of this machine";
}

TEST(Win32LocaleRules, TheUsersShortDatePicture) {
  const struct {
    const wchar_t* picture;
    DateOrder order;
    const char* separator;
  } cases[] = {
      {L"dd/MM/yyyy", DateOrder::DayMonthYear, "/"},
      {L"M/d/yy", DateOrder::MonthDayYear, "/"},
      {L"yyyy-MM-dd", DateOrder::YearMonthDay, "-"},
      {L"d.M.yyyy", DateOrder::DayMonthYear, "."},
      {L"d. M. yyyy", DateOrder::DayMonthYear, ". "},
      {L"ddd dd/MM/yyyy", DateOrder::DayMonthYear, "/"},               // the weekday is not the day
      {L"yyyy'年'M'月'd'日'", DateOrder::YearMonthDay, "\xE5\xB9\xB4"},  // quoted literal, as UTF-8
      {L"'d:'MM/dd/yyyy", DateOrder::MonthDayYear, "/"},               // a quoted letter is no field
      {L"gg yyyy/MM/dd", DateOrder::YearMonthDay, "/"},                // the era is no field
      {L"MMMM yyyy", DateOrder::DayMonthYear, "/"},                    // no day: the defaults stay
  };
  for (const auto& c : cases) {
    const UserChoice choice(LOCALE_SSHORTDATE, c.picture);
    ASSERT_TRUE(choice.set());
    const LocaleRules rules = PlatformLocaleRules();
    EXPECT_EQ(rules.date_order, c.order) << c.picture;
    EXPECT_EQ(rules.date_separator, c.separator) << c.picture;
  }
}

TEST(Win32LocaleRules, TheUsersSeparatorsAsUtf8) {
  const UserChoice decimal(LOCALE_SDECIMAL, L"\u066B");      // Arabic decimal separator
  const UserChoice thousands(LOCALE_STHOUSAND, L"\u00A0");   // no-break space
  ASSERT_TRUE(decimal.set() && thousands.set());
  const LocaleRules rules = PlatformLocaleRules();
  EXPECT_EQ(rules.decimal_separator, "\xD9\xAB");
  EXPECT_EQ(rules.thousands_separator, "\xC2\xA0");
}

}  // namespace
}  // namespace folharo
