#pragma once
// The codes that clsExcelFile's arguments carry, by name.

#include <cstdint>

namespace folharo::cell {

// WriteValue's ValueType.
inline constexpr std::int32_t kInteger = 0;
inline constexpr std::int32_t kNumber = 1;
inline constexpr std::int32_t kText = 2;

// CellFontUsed: font 0..3 of the file, in the two top bits of the format byte.
inline constexpr std::int32_t kFont0 = 0;
inline constexpr std::int32_t kFont1 = 64;
inline constexpr std::int32_t kFont2 = 128;
inline constexpr std::int32_t kFont3 = 192;

// Alignment: one of the alignments in bits 0-2, plus any borders and shading.
inline constexpr std::int32_t kGeneralAlignment = 0;
inline constexpr std::int32_t kLeft = 1;
inline constexpr std::int32_t kCentre = 2;
inline constexpr std::int32_t kRight = 3;
inline constexpr std::int32_t kFill = 4;
inline constexpr std::int32_t kLeftBorder = 8;
inline constexpr std::int32_t kRightBorder = 16;
inline constexpr std::int32_t kTopBorder = 32;
inline constexpr std::int32_t kBottomBorder = 64;
inline constexpr std::int32_t kShaded = 128;

// HiddenLocked.
inline constexpr std::int32_t kUnprotected = 0;
inline constexpr std::int32_t kLocked = 64;
inline constexpr std::int32_t kFormulaHidden = 128;

// CellFormat: positions in the built-in number format table.
inline constexpr std::int32_t kGeneral = 0;               // General
inline constexpr std::int32_t kWhole = 1;                 // 0
inline constexpr std::int32_t kTwoDecimals = 2;           // 0.00
inline constexpr std::int32_t kThousands = 3;             // #,##0
inline constexpr std::int32_t kThousandsDecimals = 4;     // #,##0.00
inline constexpr std::int32_t kPercent = 9;               // 0%
inline constexpr std::int32_t kPercentDecimals = 10;      // 0.00%
inline constexpr std::int32_t kScientific = 11;           // 0.00E+00
inline constexpr std::int32_t kDayMonthYear = 12;         // dd/mm/yy
inline constexpr std::int32_t kDayMonthNameYear = 13;     // dd/ mmm yy
inline constexpr std::int32_t kDayMonthName = 14;         // dd/ mmm
inline constexpr std::int32_t kMonthNameYear = 15;        // mmm yy
inline constexpr std::int32_t kHourMinuteAmPm = 16;       // h:mm AM/PM
inline constexpr std::int32_t kHourMinuteSecondAmPm = 17; // h:mm:ss AM/PM
inline constexpr std::int32_t kHourMinute = 18;           // hh:mm
inline constexpr std::int32_t kHourMinuteSecond = 19;     // hh:mm:ss
inline constexpr std::int32_t kDateTime = 20;             // dd/mm/yy hh:mm
inline constexpr std::int32_t kEngineering = 21;          // ##0.0E+0
inline constexpr std::int32_t kMinuteSecond = 22;         // mm:ss
inline constexpr std::int32_t kTextFormat = 23;           // @

// SetMargin's Margin: the record numbers of the four margins.
inline constexpr std::int32_t kLeftMargin = 38;
inline constexpr std::int32_t kRightMargin = 39;
inline constexpr std::int32_t kTopMargin = 40;
inline constexpr std::int32_t kBottomMargin = 41;

// Truth values of PrintGridLines and ProtectSpreadsheet.
inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

}  // namespace folharo::cell
