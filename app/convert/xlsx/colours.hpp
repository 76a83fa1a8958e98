#pragma once
// The colours of an .xlsx (an ARGB value, an index of the legacy palette, or
// an entry of the theme lightened or darkened by a tint) as the nearest entry
// of the .xls standard palette, which is all a BIFF8 cell format names.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "folharo/Workbook.hpp"
#include "xml_reader.hpp"

namespace folharo::convert::xlsx {

// The theme's twelve colours, as a cell's theme="n" numbers them: light 1,
// dark 1, light 2, dark 2, accents 1 to 6, hyperlink, followed hyperlink.
using ThemeColours = std::array<std::uint32_t, 12>;

// Office's default theme, for a package without one.
ThemeColours DefaultThemeColours();

// The colour scheme of a theme part (xl/theme/theme1.xml).
ThemeColours ReadThemeColours(XmlReader& xml);

// The colour of the latest start tag of `xml` (<color>, <fgColor>, ...):
// automatic when it says so or says nothing. An indexed colour is the
// standard palette's entry (a palette of the workbook's own is not read).
Colour ColourOf(const XmlReader& xml, const ThemeColours& theme);

// An RGB colour lightened (tint > 0) or darkened (tint < 0) as Office does,
// through its lightness.
std::uint32_t Tinted(std::uint32_t rgb, double tint);

}  // namespace folharo::convert::xlsx
