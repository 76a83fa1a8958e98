#pragma once
// Reads "dd/mm/yyyy" texts as dates, whatever the user's locale, so the sample
// worksheet is the same file everywhere.

#include <optional>
#include <string_view>

namespace folharo::app {

// The date serial (days from 30 December 1899) of a day-first date text such
// as "15/01/2001"; nullopt when the text is not a valid date.
std::optional<double> ParseDayFirstDate(std::string_view text);

}  // namespace folharo::app
