#pragma once
// The cell formats of a workbook (xl/styles.xml: its cellXfs, with their
// number formats, fonts, fills, borders, alignment and protection) as the
// folharo::Style each becomes, as far as an .xls cell format holds it.

#include <cstdint>
#include <string>
#include <vector>

#include "colours.hpp"
#include "folharo/Workbook.hpp"
#include "xml_reader.hpp"

namespace folharo::convert::xlsx {

// What of the formats the .xls cannot hold, counted for one warning each.
struct StyleLosses {
  std::size_t patterned_fills = 0;  // written as solid fills of their colour
  std::size_t gradient_fills = 0;   // written as solid fills of their first colour
  std::size_t diagonal_borders = 0;
  std::size_t border_styles = 0;    // dash-dot and medium dashed lines, written as the nearest
  std::size_t vertical_text = 0;    // stacked letters, written unrotated
};

class StyleTable {
 public:
  // The workbook's default format only: for a package without a styles part.
  StyleTable();
  // Reads the styles part.
  StyleTable(XmlReader& xml, const ThemeColours& colours);

  // Cell format `index` of the part (the cells' s="n"); false when there is none.
  bool Has(std::size_t index) const { return index < styles_.size(); }
  const Style& at(std::size_t index) const { return styles_[index]; }
  // Whether its number format shows a date or time.
  bool IsDate(std::size_t index) const { return dates_[index]; }
  std::size_t size() const { return styles_.size(); }
  const StyleLosses& losses() const { return losses_; }

 private:
  std::vector<Style> styles_;
  std::vector<bool> dates_;
  StyleLosses losses_;
};

// Whether a number format (a built-in one's id, else its code) shows dates or times.
bool IsDateFormat(std::uint32_t id, std::string_view code);

}  // namespace folharo::convert::xlsx
