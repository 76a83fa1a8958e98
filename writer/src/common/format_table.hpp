#pragma once
// The built-in number formats every file carries, right after BOF. A cell's
// format index is a position in this table.

#include <array>
#include <cstdint>
#include <string_view>

namespace folharo {

inline constexpr std::array<std::string_view, 24> kBuiltInFormats = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    R"(#,##0 "$";-#,##0 "$")",
    R"(#,##0 "$";[Red]-#,##0 "$")",
    R"(#,##0.00 "$";-#,##0.00 "$")",
    R"(#,##0.00 "$";[Red]-#,##0.00 "$")",
    "0%",
    "0.00%",
    "0.00E+00",
    "dd/mm/yy",
    "dd/ mmm yy",
    "dd/ mmm",
    "mmm yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "hh:mm",
    "hh:mm:ss",
    "dd/mm/yy hh:mm",
    "##0.0E+0",
    "mm:ss",
    "@",
};

// FORMATCOUNT holds the table's highest position, not its size.
inline constexpr std::int16_t kFormatCountValue = static_cast<std::int16_t>(kBuiltInFormats.size() - 1);

}  // namespace folharo
