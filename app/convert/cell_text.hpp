#pragma once
// What a text cell of a file format can hold: its length in the format's
// units, a cut at that length, and the characters a Windows-1252 file lacks.
// Texts are valid UTF-8 (the input decoder saw to it).

#include <cstddef>
#include <functional>
#include <string_view>

#include "sheet_limits.hpp"

namespace folharo::convert {

// The length of a text as `limits` counts it: characters, or UTF-16 code units.
std::size_t CellTextLength(std::string_view utf8, const SheetLimits& limits);

// The longest front of `utf8` that fits `limits`, cut between characters.
std::string_view CutToCellLength(std::string_view utf8, const SheetLimits& limits);

bool InWindows1252(char32_t code_point);

// Calls `found` with each character Windows-1252 lacks and its byte offset in `utf8`.
void ForEachNonWindows1252(std::string_view utf8, const std::function<void(char32_t, std::size_t)>& found);

}  // namespace folharo::convert
