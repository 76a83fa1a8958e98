#pragma once
// The 24-entry format table in BIFF8 numbers. Indexes 0-163 are the reader's
// built-in formats and need no FORMAT record; a table text with no built-in of
// exactly that text gets a FORMAT record numbered from 164, in table order.

#include <array>
#include <cstdint>

#include "common/format_table.hpp"

namespace folharo::biff8 {

inline constexpr std::uint16_t kFirstUserFormat = 164;

inline constexpr std::array<std::uint16_t, kBuiltInFormats.size()> kFormatIndex = {
    0,   1,   2,   3,   4,                 // General, 0, 0.00, #,##0, #,##0.00
    164, 165, 166, 167,                    // the four "$" currency texts
    9,   10,  11,                          // 0%, 0.00%, 0.00E+00
    168, 169, 170, 171,                    // dd/mm/yy, dd/ mmm yy, dd/ mmm, mmm yy
    18,  19,                               // h:mm AM/PM, h:mm:ss AM/PM
    172, 173, 174,                         // hh:mm, hh:mm:ss, dd/mm/yy hh:mm
    48,  45,  49,                          // ##0.0E+0, mm:ss, @
};

// The BIFF8 format of a cell's format bits; a position past the table is General.
constexpr std::uint16_t FormatIndexOf(std::uint8_t format_and_font) {
  const unsigned position = format_and_font & 0x3F;
  return position < kFormatIndex.size() ? kFormatIndex[position] : 0;
}

}  // namespace folharo::biff8
