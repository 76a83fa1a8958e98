/*
 * Reads the styles part of a workbook into a table of finished cell styles, with a parallel list
 * telling which of them show dates. The constructor makes one forward pass: number formats, fonts,
 * fills and borders go into temporary lists, and each cell format then copies from them by index.
 * The lists must therefore come before the cell formats in the XML. Whatever has no counterpart in
 * the target style is replaced by a near one and counted in the losses, per entry of the styles
 * and not per cell using it.
 */
#include "xlsx_styles.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

namespace folharo::convert::xlsx {
namespace {

using Event = XmlReader::Event;

// The built-in formats an .xls names by number; the others are the locale's
// dates of East Asian versions (27-36, 50-58), shown as the short date.
bool IsXlsBuiltIn(std::uint32_t id) { return id <= 22 || (id >= 37 && id <= 49); }
bool IsEastAsianDate(std::uint32_t id) { return (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }
constexpr std::uint16_t kShortDate = 14;
constexpr std::size_t kMaxEntries = 1 << 16;  // of each list: more than any workbook has
constexpr std::size_t kMaxFontName = 31;

// Falls back when the attribute is missing, does not begin with a digit ("-1") or exceeds 32 bits
// ("4294967296"). Parsing stops at the first character that is no digit, so "12x" gives 12.
std::uint32_t Unsigned(std::optional<std::string_view> text, std::uint32_t fallback = 0) {
  if (!text) return fallback;
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  return failure == std::errc() ? value : fallback;
}

double Real(std::optional<std::string_view> text, double fallback) {
  if (!text) return fallback;
  double value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  return failure == std::errc() ? value : fallback;
}

// A boolean element or attribute: <b/>, <b val="0"/>, wrapText="1".
bool Flag(std::optional<std::string_view> value, bool absent) {
  // The caller decides what a missing attribute means: <b/> turns bold on, while an absent
  // wrapText leaves wrapping off. A value that is present but not listed below counts as false.
  if (!value) return absent;
  return *value == "1" || *value == "true" || *value == "on";
}

// Styles with an exact counterpart are matched first; the rest are counted as a loss and
// approximated. "mediumDashDot" becomes medium and "dashDotDot" becomes dashed. The prefix test
// needs plain "medium" to be handled above it, or that would be counted as well.
LineStyle LineOf(std::string_view style, StyleLosses& losses) {
  if (style == "thin") return LineStyle::kThin;
  if (style == "medium") return LineStyle::kMedium;
  if (style == "dashed") return LineStyle::kDashed;
  if (style == "dotted") return LineStyle::kDotted;
  if (style == "thick") return LineStyle::kThick;
  if (style == "double") return LineStyle::kDouble;
  if (style == "hair") return LineStyle::kHair;
  if (style.empty() || style == "none") return LineStyle::kNone;
  ++losses.border_styles;
  return style.starts_with("medium") || style == "slantDashDot" ? LineStyle::kMedium : LineStyle::kDashed;
}

// An absent or unknown value gives general alignment, so the caller can pass an empty string for a
// missing attribute.
HorizontalAlignment HorizontalOf(std::string_view value) {
  if (value == "left") return HorizontalAlignment::kLeft;
  if (value == "center") return HorizontalAlignment::kCentre;
  if (value == "right") return HorizontalAlignment::kRight;
  if (value == "fill") return HorizontalAlignment::kFill;
  if (value == "justify") return HorizontalAlignment::kJustify;
  if (value == "centerContinuous") return HorizontalAlignment::kCentreAcrossSelection;
  if (value == "distributed") return HorizontalAlignment::kDistributed;
  return HorizontalAlignment::kGeneral;
}

VerticalAlignment VerticalOf(std::string_view value) {
  if (value == "top") return VerticalAlignment::kTop;
  if (value == "center") return VerticalAlignment::kCentre;
  if (value == "justify") return VerticalAlignment::kJustify;
  if (value == "distributed") return VerticalAlignment::kDistributed;
  return VerticalAlignment::kBottom;
}

// What is kept of a fill: patterns and gradients are reduced to a single colour.
struct Fill {
  Colour colour;
};

// One <border> entry, held until the cell formats copy its four sides. Diagonals have no place
// here and are only counted.
struct Borders {
  Border left, right, top, bottom;
};

// Expects the reader on the <font> start tag and leaves it on the matching end tag, as do the fill
// and border readers, so the caller's next event lies beyond the element.
Font ReadFont(XmlReader& xml, const ThemeColours& colours) {
  Font font;
  font.points = 11;  // a <font> without <sz> is Office's default size
  // Ends of nested elements do not take the depth below this value; only the end of the element
  // itself does, and that stops the loop.
  const std::size_t depth = xml.depth();
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd && xml.depth() < depth) break;
    if (e != Event::kStart) continue;
    const std::string_view name = xml.name();
    const std::optional<std::string_view> value = xml.Attribute("val");
    if (name == "name" || name == "rFont") {
      std::string text(value.value_or("Arial"));
      if (text.empty()) text = "Arial";
      if (text.size() > kMaxFontName) text.resize(kMaxFontName);
      font.name = text;
    } else if (name == "sz") {
      // A size that is missing or unreadable becomes 11; others are held within 1 to 409, so "0"
      // gives 1 and "500" gives 409.
      font.points = std::clamp(Real(value, 11), 1.0, 409.0);
    } else if (name == "b") {
      font.bold = Flag(value, true);
    } else if (name == "i") {
      font.italic = Flag(value, true);
    } else if (name == "strike") {
      font.strike_out = Flag(value, true);
    } else if (name == "u") {
      // <u/> without a value means a single underline. The accounting variants lose their
      // distinction: "doubleAccounting" becomes double, "singleAccounting" single.
      const std::string_view kind = value.value_or("single");
      font.underline = kind == "none" ? Underline::kNone : kind.starts_with("double") ? Underline::kDouble : Underline::kSingle;
    } else if (name == "color") {
      font.colour = ColourOf(xml, colours);
    }
  }
  return font;
}

// Colours are only collected during the loop and the choice is made after it, because the pattern
// type and the colours arrive as separate elements.
Fill ReadFill(XmlReader& xml, const ThemeColours& colours, StyleLosses& losses) {
  Fill fill;
  std::string pattern = "none";
  std::optional<Colour> foreground, background, first_stop;
  bool gradient = false;
  const std::size_t depth = xml.depth();
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd && xml.depth() < depth) break;
    if (e != Event::kStart) continue;
    if (xml.name() == "patternFill") {
      pattern = xml.Attribute("patternType").value_or("none");
    } else if (xml.name() == "fgColor") {
      foreground = ColourOf(xml, colours);
    } else if (xml.name() == "bgColor") {
      background = ColourOf(xml, colours);
    } else if (xml.name() == "gradientFill") {
      // From here on <color> elements are taken as gradient stops, and only the first one is kept.
      gradient = true;
    } else if (xml.name() == "color" && gradient && !first_stop) {
      first_stop = ColourOf(xml, colours);
    }
  }
  if (gradient) {
    ++losses.gradient_fills;
    fill.colour = first_stop.value_or(Colour());
  } else if (pattern == "solid") {
    // A solid fill shows its foreground colour; the background serves only if no foreground is
    // given.
    fill.colour = foreground.value_or(background.value_or(Colour()));
  } else if (pattern != "none" && pattern != "gray125") {
    // gray125 is the fill every styles part lists second, which no cell shows as a colour.
    ++losses.patterned_fills;
    // Other patterns keep just their foreground: a "darkGrid" with a red foreground turns into
    // plain red and its background is dropped.
    fill.colour = foreground.value_or(Colour());
  }
  return fill;
}

Borders ReadBorders(XmlReader& xml, const ThemeColours& colours, StyleLosses& losses) {
  Borders borders;
  Border* side = nullptr;
  const std::size_t depth = xml.depth();
  // The flags are attributes of <border> itself, so they have to be read before Next() moves on to
  // the children.
  bool diagonal = Flag(xml.Attribute("diagonalUp"), false) || Flag(xml.Attribute("diagonalDown"), false);
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd && xml.depth() < depth) break;
    if (e == Event::kEnd) continue;
    if (e != Event::kStart) continue;
    const std::string_view name = xml.name();
    if (name == "left" || name == "start") side = &borders.left;
    else if (name == "right" || name == "end") side = &borders.right;
    else if (name == "top") side = &borders.top;
    else if (name == "bottom") side = &borders.bottom;
    else if (name == "diagonal") {
      // Clearing the side keeps the diagonal's <color> from overwriting the colour of the side
      // read before it.
      side = nullptr;
      // A direction flag without a line style draws nothing, so it is not counted as a loss.
      if (xml.Attribute("style").value_or("none") == "none") diagonal = false;
      continue;
    } else if (name == "color" && side) {
      side->colour = ColourOf(xml, colours);
      continue;
    } else {
      side = nullptr;
      continue;
    }
    side->style = LineOf(xml.Attribute("style").value_or("none"), losses);
  }
  if (diagonal) ++losses.diagonal_borders;
  return borders;
}

// The limit is checked before the push, so a list holds at most kMaxEntries items.
template <typename Item>
void Add(XmlReader& xml, std::vector<Item>& items, Item item) {
  if (items.size() == kMaxEntries) xml.Fail("more than 65,536 entries in a list of the styles");
  items.push_back(std::move(item));
}

}  // namespace

// Decides by id first, then by scanning the code up to its first semicolon. "[Red]0.00" is no
// date, as the d is inside brackets; "[h]:mm" is one by its brackets, and "yyyy" by its first
// letter. An unclosed quote or bracket gives false.
bool IsDateFormat(std::uint32_t id, std::string_view code) {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || IsEastAsianDate(id)) return true;
  if (code.empty()) return false;
  // Letters inside quotes, after a backslash or in [brackets] (colours, conditions) are no date parts,
  // but [h], [m] and [s] are elapsed times.
  for (std::size_t k = 0; k < code.size(); ++k) {
    const char c = code[k];
    if (c == '"') {
      k = code.find('"', k + 1);
      if (k == std::string_view::npos) return false;
    } else if (c == '\\' || c == '_' || c == '*') {
      // These three characters take the next one as a literal, a width or a fill character, so it
      // must not be tested as a date letter.
      ++k;
    } else if (c == '[') {
      const std::size_t end = code.find(']', k);
      if (end == std::string_view::npos) return false;
      const std::string_view inside = code.substr(k + 1, end - k - 1);
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
      k = end;
    } else if (std::string_view("dmyhsDMYHS").find(c) != std::string_view::npos) {
      return true;
    } else if (c == ';') {
      return false;  // the first section decides
    }
  }
  return false;
}

// For a workbook without styles: a single default style at index 0, not a date.
StyleTable::StyleTable() : styles_(1), dates_(1, false) {}

StyleTable::StyleTable(XmlReader& xml, const ThemeColours& colours) {
  std::map<std::uint32_t, std::string> codes;
  std::vector<Font> fonts;
  std::vector<Fill> fills;
  std::vector<Borders> borders;
  std::string section;  // the list being read: "fonts", "fills", "borders", "cellXfs", ...
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    // Only the end of the list itself resets the section; the ends of its entries are consumed by
    // the readers or carry another name.
    if (e == Event::kEnd && xml.name() == section) section.clear();
    if (e != Event::kStart) continue;
    const std::string_view name = xml.name();
    if (name == "numFmts" || name == "fonts" || name == "fills" || name == "borders" || name == "cellXfs" ||
        name == "cellStyleXfs" || name == "dxfs" || name == "cellStyles") {
      // Tracking cellStyleXfs, dxfs and cellStyles, which are otherwise ignored, keeps their <xf>,
      // <font> or <fill> elements out of the lists. An extra entry there would shift the indices
      // cell formats refer to.
      section = name;
    } else if (section == "numFmts" && name == "numFmt") {
      if (codes.size() == kMaxEntries) xml.Fail("more than 65,536 number formats");
      // If an id is repeated, the last code wins.
      codes[Unsigned(xml.Attribute("numFmtId"))] = xml.Attribute("formatCode").value_or("");
    } else if (section == "fonts" && name == "font") {
      Add(xml, fonts, ReadFont(xml, colours));
    } else if (section == "fills" && name == "fill") {
      Add(xml, fills, ReadFill(xml, colours, losses_));
    } else if (section == "borders" && name == "border") {
      Add(xml, borders, ReadBorders(xml, colours, losses_));
    } else if (section == "cellXfs" && name == "xf") {
      Style style;
      // The ids are copied out first, since the loop below moves the reader on to the children of
      // <xf>.
      const std::uint32_t format = Unsigned(xml.Attribute("numFmtId"));
      const std::uint32_t font = Unsigned(xml.Attribute("fontId"));
      const std::uint32_t fill = Unsigned(xml.Attribute("fillId"));
      const std::uint32_t border = Unsigned(xml.Attribute("borderId"));
      std::string code;
      // A code defined by the workbook takes precedence over the built-in meaning of the same id.
      // An id that matches no case keeps the default number format.
      if (const auto found = codes.find(format); found != codes.end()) {
        code = found->second;
        style.number_format.text = code;
      } else if (IsXlsBuiltIn(format)) {
        style.number_format.built_in = static_cast<std::uint16_t>(format);
      } else if (IsEastAsianDate(format)) {
        style.number_format.built_in = kShortDate;
      }
      // An index past the end of its list is ignored and the style keeps its default for that
      // part.
      if (font < fonts.size()) style.font = fonts[font];
      if (fill < fills.size()) style.fill = fills[fill].colour;
      if (border < borders.size()) {
        style.left = borders[border].left;
        style.right = borders[border].right;
        style.top = borders[border].top;
        style.bottom = borders[border].bottom;
      }
      const std::size_t depth = xml.depth();
      for (Event inner; (inner = xml.Next()) != Event::kEndOfDocument;) {
        if (inner == Event::kEnd && xml.depth() < depth) break;
        if (inner != Event::kStart) continue;
        if (xml.name() == "alignment") {
          style.horizontal = HorizontalOf(xml.Attribute("horizontal").value_or(""));
          style.vertical = VerticalOf(xml.Attribute("vertical").value_or("bottom"));
          style.wrap = Flag(xml.Attribute("wrapText"), false);
          // Capped at 15 before the narrowing cast, so a large value cannot wrap around.
          style.indent = static_cast<std::uint8_t>(std::min<std::uint32_t>(Unsigned(xml.Attribute("indent")), 15));
          if (style.indent > 0 && style.horizontal != HorizontalAlignment::kLeft &&
              style.horizontal != HorizontalAlignment::kRight) {
            style.horizontal = HorizontalAlignment::kLeft;  // an indent goes with left or right alignment
          }
          const std::uint32_t rotation = Unsigned(xml.Attribute("textRotation"));
          if (rotation <= 90) {
            style.rotation = static_cast<std::int8_t>(rotation);
          } else if (rotation <= 180) {
            // 91 to 180 stand for downward angles, stored as negatives: 135 becomes -45 and 180
            // becomes -90.
            style.rotation = static_cast<std::int8_t>(90 - static_cast<int>(rotation));
          } else {
            ++losses_.vertical_text;  // 255: letters stacked
          }
        } else if (xml.name() == "protection") {
          style.locked = Flag(xml.Attribute("locked"), true);
          style.formula_hidden = Flag(xml.Attribute("hidden"), false);
        }
      }
      if (styles_.size() == kMaxEntries) xml.Fail("more than 65,536 cell formats");
      styles_.push_back(std::move(style));
      // Pushed together with the style so that both lists share one index. Where the workbook
      // defines the id itself, 0 is passed and the code alone decides: id 14 redefined as "0.00"
      // is not a date.
      dates_.push_back(IsDateFormat(codes.contains(format) ? 0 : format, code));
    }
  }
  // Without any cell formats the table still gets its default entry, so index 0 exists after
  // either constructor.
  if (styles_.empty()) {
    styles_.emplace_back();
    dates_.push_back(false);
  }
}

}  // namespace folharo::convert::xlsx
