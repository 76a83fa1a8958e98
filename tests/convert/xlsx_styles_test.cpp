// The styles part of an .xlsx as the cell formats of an .xls: number
// formats that show dates, theme colours with their tints, and the nearest
// palette entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colours.hpp"
#include "xlsx_styles.hpp"

namespace folharo::convert::xlsx {
namespace {

XmlReader ReaderOf(const std::string& xml) {
  return XmlReader([xml, done = false]() mutable -> std::string_view {
    if (done) return {};
    done = true;
    return xml;
  }, "xl/styles.xml");
}

TEST(XlsxStyles, TellsDateFormatsFromOthers) {
  struct Case {
    std::uint32_t id;
    std::string code;
    bool date;
  };
  const std::vector<Case> cases = {
      {14, "", true},  {22, "", true},  {45, "", true},  {30, "", true},  // East Asian short date
      {0, "", false},  {10, "", false}, {49, "", false},
      {164, "yyyy-mm-dd", true},
      {164, "[h]:mm", true},
      {164, "[Red]0.00", false},            // a colour in brackets is no date part
      {164, "0.00\" days\"", false},        // nor are letters in quotes
      {164, "#,##0\\ \\d", false},          // or after a backslash
      {164, "0.00;[Red]-0.00;\"-\"", false},
      {164, "[$-409]mmm d, yyyy", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDateFormat(c.id, c.code), c.date) << c.id << " " << c.code;
}

TEST(XlsxStyles, TintsLightenAndDarkenAsOfficeDoes) {
  EXPECT_EQ(Tinted(0x4F81BD, 0), 0x4F81BDu);
  EXPECT_EQ(Tinted(0x000000, 0.5), 0x808080u);
  EXPECT_EQ(Tinted(0xFFFFFF, -0.5), 0x808080u);
  EXPECT_EQ(Tinted(0xFFFFFF, -0.1499984740745262), 0xD9D9D9u);  // Office's "White, Background 1, Darker 15%"
  EXPECT_EQ(Tinted(0x4F81BD, 0.7999816888943144), 0xDCE6F2u);   // "Blue, Accent 1, Lighter 80%"
}

TEST(XlsxStyles, CellFormatsTakeTheirFontsFillsBordersAndAlignment) {
  ThemeColours theme = DefaultThemeColours();
  theme[4] = 0xFF0000;  // accent 1 red
  XmlReader xml = ReaderOf(
      "<styleSheet><numFmts><numFmt numFmtId=\"170\" formatCode=\"0.0&quot;x&quot;\"/></numFmts>"
      "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
      "<font><b/><i val=\"0\"/><u val=\"double\"/><strike/><sz val=\"14.5\"/><color theme=\"4\"/><name val=\"Cambria\"/></font></fonts>"
      "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF0000FF\"/><bgColor indexed=\"64\"/></patternFill></fill>"
      "<fill><patternFill patternType=\"lightGrid\"><fgColor indexed=\"10\"/></patternFill></fill></fills>"
      "<borders><border/><border diagonalUp=\"1\"><left style=\"thin\"><color indexed=\"12\"/></left><right style=\"mediumDashDot\"/>"
      "<top style=\"double\"/><bottom/><diagonal style=\"thin\"/></border></borders>"
      "<cellXfs><xf/><xf numFmtId=\"170\" fontId=\"1\" fillId=\"2\" borderId=\"1\"><alignment horizontal=\"center\" "
      "vertical=\"top\" wrapText=\"1\" textRotation=\"135\"/><protection locked=\"0\" hidden=\"1\"/></xf>"
      "<xf numFmtId=\"4\" fillId=\"3\"><alignment horizontal=\"right\" indent=\"20\" textRotation=\"255\"/></xf>"
      "<xf numFmtId=\"57\" fontId=\"9\"/></cellXfs></styleSheet>");
  const StyleTable table(xml, theme);
  ASSERT_EQ(table.size(), 4u);
  const Style& rich = table.at(1);
  EXPECT_EQ(rich.number_format.text, "0.0\"x\"");
  EXPECT_EQ(rich.font.name, "Cambria");
  EXPECT_DOUBLE_EQ(rich.font.points, 14.5);
  EXPECT_TRUE(rich.font.bold);
  EXPECT_FALSE(rich.font.italic);
  EXPECT_EQ(rich.font.underline, Underline::kDouble);
  EXPECT_TRUE(rich.font.strike_out);
  EXPECT_EQ(rich.font.colour, Colour::Index(Colour::kRed));
  EXPECT_EQ(rich.fill, Colour::Index(Colour::kBlue));
  EXPECT_EQ(rich.left.style, LineStyle::kThin);
  EXPECT_EQ(rich.left.colour, Colour::Index(Colour::kBlue));
  EXPECT_EQ(rich.right.style, LineStyle::kMedium);  // medium dash-dot: the nearest line the .xls has
  EXPECT_EQ(rich.top.style, LineStyle::kDouble);
  EXPECT_EQ(rich.bottom.style, LineStyle::kNone);
  EXPECT_EQ(rich.horizontal, HorizontalAlignment::kCentre);
  EXPECT_EQ(rich.vertical, VerticalAlignment::kTop);
  EXPECT_TRUE(rich.wrap);
  EXPECT_EQ(rich.rotation, -45);
  EXPECT_FALSE(rich.locked);
  EXPECT_TRUE(rich.formula_hidden);
  const Style& plain = table.at(2);
  EXPECT_EQ(plain.number_format.built_in, 4);
  EXPECT_EQ(plain.fill, Colour::Index(Colour::kRed));  // a pattern, written solid
  EXPECT_EQ(plain.indent, 15);
  EXPECT_EQ(plain.rotation, 0);
  EXPECT_EQ(plain.font.name, "Calibri");                // no fontId: font 0
  EXPECT_EQ(table.at(3).font.name, "Arial");            // a font the list lacks: the writer's default
  EXPECT_EQ(table.at(3).number_format.built_in, 14);    // an East Asian date, shown as the short date
  EXPECT_TRUE(table.IsDate(3));
  EXPECT_FALSE(table.IsDate(2));
  EXPECT_EQ(table.losses().patterned_fills, 1u);
  EXPECT_EQ(table.losses().diagonal_borders, 1u);
  EXPECT_EQ(table.losses().border_styles, 1u);
  EXPECT_EQ(table.losses().vertical_text, 1u);
}

}  // namespace
}  // namespace folharo::convert::xlsx
