#pragma once
// The workbook's style for each cell format of the .xlsx, added the first
// time a cell uses it. What the .xls cannot hold degrades step by step, each
// step counted for a warning: past 210 custom number formats a format
// becomes General, past 506 fonts a font becomes the default one, past
// 4,000 cell formats a cell gets the default format.

#include <cstddef>
#include <optional>
#include <vector>

#include "folharo/Workbook.hpp"
#include "xlsx_styles.hpp"

namespace folharo::convert::xlsx {

struct StyleFallbacks {
  std::size_t general_formats = 0;
  std::size_t default_fonts = 0;
  std::size_t default_styles = 0;
};

// Adds `style` to `book`, degraded step by step (and counted) while the
// writer refuses it for its limits. An OutputFailure when the writer fails.
StyleId AddStyleWithFallbacks(Workbook& book, Style style, StyleFallbacks& fallbacks);

class StyleIds {
 public:
  StyleIds(Workbook& book, const StyleTable& table) : book_(book), table_(table), ids_(table.size()) {}

  // The style of cell format `index`, which the table has. An OutputFailure
  // when the writer fails as a whole.
  StyleId Of(std::size_t index);
  const StyleFallbacks& fallbacks() const { return fallbacks_; }

 private:
  Workbook& book_;
  const StyleTable& table_;
  std::vector<std::optional<StyleId>> ids_;
  StyleFallbacks fallbacks_;
};

}  // namespace folharo::convert::xlsx
