#pragma once
// The first line "sep=;" that Excel writes into a CSV (and reads) to name
// its delimiter: not a row of the sheet.

#include <cstddef>
#include <optional>
#include <string_view>

namespace folharo::convert {

struct SeparatorLine {
  char delimiter;
  std::size_t bytes;  // of the line, its line break included
};

// The separator line at the start of `text` (the input's first piece, UTF-8),
// if there is one: "sep=" in any case, one ASCII character other than a
// quote, then a line break or the end of the input (`complete`: `text` is
// all of it). The line may be in double quotes, as some writers put it.
std::optional<SeparatorLine> FindSeparatorLine(std::string_view text, bool complete);

}  // namespace folharo::convert
