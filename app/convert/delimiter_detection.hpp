#pragma once
// Finds the delimiter of delimited text from its first lines.

#include <string_view>

namespace folharo::convert {

inline constexpr char kCandidateDelimiters[] = {',', '\t', ';', '|'};

// The candidate that splits the first lines of `sample` most consistently
// (quotes respected): the same number of times on the most lines, then the
// most times, then the first in the order , TAB ; |. `fallback` when none of
// them occurs outside quotes. Lines that start with '#' are comments and not
// looked at, unless all are. `sample_is_whole` tells whether the sample ends
// where the input ends (else its last line may be cut and is not counted).
// Candidates outside `allowed` are not considered.
char DetectDelimiter(std::string_view sample, bool sample_is_whole, char fallback,
                     std::string_view allowed = std::string_view(kCandidateDelimiters, 4));

}  // namespace folharo::convert
