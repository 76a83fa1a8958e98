#pragma once
// Which names a sheet may have, and the form in which two names that differ
// only in case are equal.
//
// A name is 1 to 31 UTF-16 code units, holds none of [ ] : * ? / \ and does
// not start or end with an apostrophe. Case is folded for ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic (the scripts whose capitals sit at a
// fixed distance from their small letters); other letters compare as they are.

#include <span>
#include <string>

namespace folharo::biff8 {

inline constexpr std::size_t kMaxSheetName = 31;

bool IsValidSheetName(std::span<const char16_t> units);
std::u16string FoldedSheetName(std::span<const char16_t> units);

}  // namespace folharo::biff8
