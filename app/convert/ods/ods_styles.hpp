#pragma once
// The styles of an OpenDocument spreadsheet (those of styles.xml and the
// automatic ones of content.xml): cell styles with their parents, as the
// folharo::Style each becomes; column widths and row heights; and the data
// styles (number:date-style, number:number-style, ...) as the format codes
// of an .xls.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "folharo/Workbook.hpp"
#include "xml_reader.hpp"

namespace folharo::convert::ods {

class OdsStyles {
 public:
  // Reads the styles of `xml` up to the document's body (content.xml), or
  // to its end (styles.xml); true when it stopped at the body, whose
  // spreadsheet comes next.
  bool Read(xlsx::XmlReader& xml);

  // The style of a cell style by name, its parents' properties under its
  // own; the default style for a name there is none of.
  const Style& Cell(const std::string& name);
  // A column's width in characters of the default font's digit, a row's
  // height in points: from their styles, when they set one.
  std::optional<double> ColumnWidth(const std::string& name) const;
  std::optional<double> RowHeight(const std::string& name) const;

 private:
  struct Raw {
    std::string parent;
    std::map<std::string, std::string, std::less<>> properties;  // by local name: "font-weight", "border-left", ...
  };
  void ReadStyle(xlsx::XmlReader& xml);
  void ReadDataStyle(xlsx::XmlReader& xml);
  std::map<std::string, std::string, std::less<>> Resolved(const std::string& name, int depth) const;

  std::map<std::string, Raw, std::less<>> cells_;
  std::map<std::string, double, std::less<>> column_widths_, row_heights_;
  std::map<std::string, std::string, std::less<>> data_styles_;  // name to format code
  std::map<std::string, Style, std::less<>> resolved_;
  Style default_;
};

// A length of the format ("2.258cm", "0.889in", "12pt", "4mm") in points.
std::optional<double> Points(std::string_view length);

}  // namespace folharo::convert::ods
