/*
 * Runs ParseDayFirstDate over one table that pairs each text with the day serial it must give, or
 * with nullopt when it must be refused.
 */
#include "day_first_date.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace folharo::app {
namespace {

struct DateCase {
  // Days from 30/12/1899, negative before it: 28/02/1900 is 60 and 01/03/1900 is 61, as 1900 has
  // no leap day. Refusal is an empty optional, distinct from the valid serial 0.
  std::string_view text;
  std::optional<double> serial;
};

TEST(ParseDayFirstDate, ReadsDayMonthYearAndRefusesAnythingElse) {
  const std::vector<DateCase> cases = {
      // The four dates of the sample worksheet.
      {"15/01/2001", 36906}, {"31/12/1999", 36525}, {"01/04/2002", 37347}, {"21/10/1998", 36089},
      // Day 0 and its neighbours, and the leap-year rules.
      {"30/12/1899", 0}, {"31/12/1899", 1}, {"29/12/1899", -1}, {"29/02/2000", 36585},
      {"28/02/1900", 60}, {"01/03/1900", 61}, {"29/02/2004", 38046}, {"31/12/9999", 2958465},
      // Not dates.
      {"31/02/2001", std::nullopt}, {"29/02/1900", std::nullopt}, {"29/02/2001", std::nullopt},
      {"31/04/2002", std::nullopt}, {"00/01/2001", std::nullopt}, {"15/00/2001", std::nullopt},
      {"15/13/2001", std::nullopt}, {"32/01/2001", std::nullopt}, {"01/01/0000", std::nullopt},
      // Not the dd/mm/yyyy shape.
      {"", std::nullopt}, {"1/1/2001x", std::nullopt}, {"1/1/2001", std::nullopt},
      {"15/01/2001 ", std::nullopt}, {" 15/01/2001", std::nullopt}, {"15-01-2001", std::nullopt},
      {"15/01/01", std::nullopt}, {"2001/01/15", std::nullopt}, {"+5/01/2001", std::nullopt},
      {"15/1a/2001", std::nullopt}};
  for (const DateCase& c : cases) {
    // A mismatch does not stop the loop, and the quotes make a leading or trailing space visible
    // in the message.
    EXPECT_EQ(ParseDayFirstDate(c.text), c.serial) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace folharo::app
