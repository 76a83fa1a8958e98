/*
 * Collects the cell styles, column widths, row heights and number formats of an OpenDocument part
 * and turns them into the writer's Style on request. Read walks a part up to its body and passes
 * each style to ReadStyle or ReadDataStyle, which store raw properties and finished format codes
 * by name. Cell later merges a style with its parents through Resolved, converts the result with
 * StyleOf and keeps it in resolved_. All parts must therefore be read before the first call of
 * Cell, since a kept Style is not built again.
 */
#include "ods_styles.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace folharo::convert::ods {
namespace {

using Event = xlsx::XmlReader::Event;
using xlsx::Named;

constexpr std::size_t kMaxStyles = 1 << 16;
constexpr int kMaxParents = 16;  // a longer chain of parents is taken for a loop
constexpr std::size_t kMaxFontName = 31;

// Takes the number at the start and ignores what follows, so "90deg" gives 90; text that does not
// start with a number gives nullopt.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || text.empty()) return std::nullopt;
  return value;
}

// "#ff0000" to a palette colour; automatic for anything else ("transparent").
std::optional<Colour> ColourOf(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  const auto [end, failure] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
  if (failure != std::errc() || end != text.data() + 7) return std::nullopt;
  return Colour::Rgb(rgb);
}

// "0.74pt solid #000000": the line and its colour, as an .xls border draws it.
Border BorderOf(std::string_view text) {
  Border border;
  double points = 0.75;
  std::string_view kind = "none";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view token = text.substr(at, end - at);
    if (const std::optional<Colour> colour = ColourOf(token)) border.colour = *colour;
    else if (const std::optional<double> length = Points(token)) points = *length;
    else if (!token.empty()) kind = token;
    at = end + 1;
  }
  if (kind.find("double") != std::string_view::npos) border.style = LineStyle::kDouble;  // double, double-thin, thin-double
  else if (kind == "dashed" || kind == "dash-dot" || kind == "dash-dot-dot" || kind == "long-dash") border.style = LineStyle::kDashed;
  else if (kind == "dotted" || kind == "fine-dashed") border.style = LineStyle::kDotted;
  else if (kind == "solid") {
    border.style = points < 0.5 ? LineStyle::kHair : points < 1.4 ? LineStyle::kThin : points < 2.3 ? LineStyle::kMedium : LineStyle::kThick;
  }
  return border;
}

// Builds a Style from properties already merged with those of the parents. A property that is
// absent, or a value not recognised, mostly leaves the writer's default in place.
Style StyleOf(const std::map<std::string, std::string, std::less<>>& properties,
              const std::map<std::string, std::string, std::less<>>& data_styles) {
  Style style;
  const auto get = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto found = properties.find(name);
    if (found == properties.end()) return std::nullopt;
    return std::string_view(found->second);
  };
  if (const auto name = get("font-name")) {
    std::string font(*name);
    if (font.size() > kMaxFontName) font.resize(kMaxFontName);
    if (!font.empty()) style.font.name = font;
  }
  if (const auto size = get("font-size")) {
    if (const std::optional<double> points = Points(*size)) style.font.points = std::clamp(*points, 1.0, 409.0);
  }
  if (const auto weight = get("font-weight")) {
    // Weights come as words or numbers: "normal" is no number, counts as 400 and is not bold,
    // while "700" is.
    style.font.bold = *weight == "bold" || Number(*weight).value_or(400) >= 600;
  }
  if (const auto posture = get("font-style")) style.font.italic = *posture == "italic" || *posture == "oblique";
  if (const auto underline = get("text-underline-style"); underline && *underline != "none") {
    style.font.underline = get("text-underline-type") == "double" ? Underline::kDouble : Underline::kSingle;
  }
  if (const auto strike = get("text-line-through-style"); strike && *strike != "none") style.font.strike_out = true;
  // With the window font colour in use, a colour that is also given does not count and the
  // automatic one stays.
  if (get("use-window-font-color") != "true") {
    if (const auto colour = get("color")) style.font.colour = ColourOf(*colour).value_or(Colour());
  }
  if (const auto fill = get("background-color")) style.fill = ColourOf(*fill).value_or(Colour());
  // The common border has to come first, so that a single side set after it replaces just that
  // side.
  if (const auto all = get("border")) style.left = style.right = style.top = style.bottom = BorderOf(*all);
  if (const auto left = get("border-left")) style.left = BorderOf(*left);
  if (const auto right = get("border-right")) style.right = BorderOf(*right);
  if (const auto top = get("border-top")) style.top = BorderOf(*top);
  if (const auto bottom = get("border-bottom")) style.bottom = BorderOf(*bottom);
  // With "value-type" as the source, the type of the value decides the alignment, so the one given
  // is ignored.
  if (const auto align = get("text-align"); align && get("text-align-source") != "value-type") {
    if (*align == "start" || *align == "left") style.horizontal = HorizontalAlignment::kLeft;
    else if (*align == "center") style.horizontal = HorizontalAlignment::kCentre;
    else if (*align == "end" || *align == "right") style.horizontal = HorizontalAlignment::kRight;
    else if (*align == "justify") style.horizontal = HorizontalAlignment::kJustify;
  }
  if (const auto vertical = get("vertical-align")) {
    if (*vertical == "top") style.vertical = VerticalAlignment::kTop;
    else if (*vertical == "middle") style.vertical = VerticalAlignment::kCentre;
  }
  style.wrap = get("wrap-option") == "wrap";
  if (const auto angle = get("rotation-angle")) {
    const double degrees = Number(*angle).value_or(0);
    // The .xls turn runs from -90 to 90 degrees here: 45 stays 45, and 315 becomes -45. Angles in
    // between, such as 180, leave the text unturned. Fractions are cut off.
    if (degrees > 0 && degrees <= 90) style.rotation = static_cast<std::int8_t>(degrees);
    else if (degrees >= 270 && degrees < 360) style.rotation = static_cast<std::int8_t>(degrees - 360);
  }
  if (const auto protect = get("cell-protect")) {
    // "hidden-and-protected" contains "protected", so it both locks the cell and hides its
    // formula; "none" matches neither and unlocks it.
    style.locked = protect->find("protected") != std::string_view::npos;
    style.formula_hidden = protect->find("formula-hidden") != std::string_view::npos ||
                           protect->find("hidden-and-protected") != std::string_view::npos;
  }
  if (const auto data = get("data-style-name")) {
    // If the data style is unknown or gave no code, the format stays empty, and the conversion can
    // put in one that suits the cell's type.
    if (const auto found = data_styles.find(*data); found != data_styles.end()) style.number_format.text = found->second;
  }
  return style;
}

}  // namespace

// Splits the text at the first character that cannot belong to a number: "2.54cm" is 2.54 and
// "cm", which gives 72 points. A number without a unit, a word such as "solid" and a percentage
// give nullopt; BorderOf relies on this to tell widths from line kinds.
std::optional<double> Points(std::string_view length) {
  const std::size_t unit = length.find_first_not_of("0123456789.-");
  if (unit == 0 || unit == std::string_view::npos) return std::nullopt;
  const std::optional<double> value = Number(length.substr(0, unit));
  if (!value) return std::nullopt;
  const std::string_view name = length.substr(unit);
  if (name == "pt") return *value;
  if (name == "in") return *value * 72;
  if (name == "cm") return *value * 72 / 2.54;
  if (name == "mm") return *value * 72 / 25.4;
  if (name == "pc") return *value * 12;
  return std::nullopt;
}

// Returns true with the reader standing on the start of the body, so that the caller can go on
// reading there, and false if the part ends first. Calls add up: a later part replaces styles of
// the same name.
bool OdsStyles::Read(xlsx::XmlReader& xml) {
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e != Event::kStart) continue;
    const std::string_view name = xml.name();
    if (Named(name, "body")) return true;
    if (Named(name, "style")) ReadStyle(xml);
    else if (name.ends_with("-style") && name != "style") ReadDataStyle(xml);
  }
  return false;
}

// Reads one style to its end. Widths and heights are converted at once, but cell properties stay
// as text, because the parent may be defined later in the file or in another part.
void OdsStyles::ReadStyle(xlsx::XmlReader& xml) {
  const std::string family(xml.Attribute("family").value_or(""));
  const std::string name(xml.Attribute("name").value_or(""));
  Raw raw;
  raw.parent = xml.Attribute("parent-style-name").value_or("");
  if (const auto data = xml.Attribute("data-style-name")) raw.properties["data-style-name"] = *data;
  const std::size_t depth = xml.depth();
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd && xml.depth() < depth) break;
    if (e != Event::kStart) continue;
    const std::string_view element = xml.name();
    if (Named(element, "table-column-properties")) {
      if (const auto width = xml.Attribute("column-width")) {
        // Characters, as LibreOffice counts them when it writes an .xls or .xlsx: 7 points each.
        if (const std::optional<double> points = Points(*width)) column_widths_[name] = std::clamp(*points / 7, 0.0, 255.0);
      }
    } else if (Named(element, "table-row-properties")) {
      const auto height = xml.Attribute("row-height");
      // An optimal height is not stored, so RowHeight finds none and the conversion sets no height
      // for the row.
      if (height && xml.Attribute("use-optimal-row-height") != "true") {
        if (const std::optional<double> points = Points(*height)) row_heights_[name] = std::clamp(*points, 0.1, 409.5);
      }
    } else if (element.ends_with("-properties")) {
      // Text, paragraph and cell properties go into one map, which lets Resolved merge a style
      // with its parents key by key.
      for (const char* property : {"font-name", "font-size", "font-weight", "font-style", "text-underline-style",
                                   "text-underline-type", "text-line-through-style", "color", "use-window-font-color",
                                   "background-color", "border", "border-left", "border-right", "border-top",
                                   "border-bottom", "text-align", "text-align-source", "vertical-align", "wrap-option",
                                   "rotation-angle", "cell-protect"}) {
        if (const auto value = xml.Attribute(property)) raw.properties[property] = *value;
      }
    }
  }
  // Styles of other families are read through to their end too, which moves the reader past them,
  // but their properties are dropped.
  if (family == "table-cell" && !name.empty()) {
    if (cells_.size() == kMaxStyles) xml.Fail("more than 65,536 cell styles");
    cells_[name] = std::move(raw);
  }
}

// The format code of a data style, element by element: "yyyy-mm-dd",
// "#,##0.00", "0.00%", "hh:mm:ss", "#,##0.00 \"€\"".
void OdsStyles::ReadDataStyle(xlsx::XmlReader& xml) {
  // Copied, because the name changes as the reader moves on to the elements inside.
  const std::string kind(xml.name());
  const std::string name(xml.Attribute("name").value_or(""));
  std::string code;
  const std::size_t depth = xml.depth();
  // Literal text goes in quotes, so that its letters are not read as format codes. Quote marks
  // within it are dropped, as they would end the literal early. The separators listed stay bare; a
  // "%" has to, since only an unquoted one shows 0.5 as 50%.
  const auto quoted = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c == '"') continue;
      out.push_back(c);
    }
    if (out == "-" || out == "/" || out == ":" || out == " " || out == "." || out == "," || out == "%") return out;
    return out.empty() ? out : "\"" + out + "\"";
  };
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd && xml.depth() < depth) break;
    if (e != Event::kStart) continue;
    const std::string_view element = xml.name();
    const bool long_form = xml.Attribute("style") == "long";
    if (Named(element, "year")) code += long_form ? "yyyy" : "yy";
    else if (Named(element, "month")) {
      const bool textual = xml.Attribute("textual") == "true";
      code += textual ? (long_form ? "mmmm" : "mmm") : (long_form ? "mm" : "m");
    } else if (Named(element, "day")) code += long_form ? "dd" : "d";
    else if (Named(element, "day-of-week")) code += long_form ? "dddd" : "ddd";
    else if (Named(element, "hours")) code += long_form ? "hh" : "h";
    else if (Named(element, "minutes")) code += long_form ? "mm" : "m";
    else if (Named(element, "seconds")) code += long_form ? "ss" : "s";
    else if (Named(element, "am-pm")) code += "AM/PM";
    else if (Named(element, "number") || Named(element, "scientific-number")) {
      // Two decimal places with grouping give "#,##0.00", and a scientific number with two gives
      // "0.00E+00". Zero places add no point, and the cap of 30 bounds the length of the code.
      const int decimals = static_cast<int>(Number(xml.Attribute("decimal-places").value_or("0")).value_or(0));
      code += xml.Attribute("grouping") == "true" ? "#,##0" : "0";
      if (decimals > 0) code += "." + std::string(static_cast<std::size_t>(std::min(decimals, 30)), '0');
      if (Named(element, "scientific-number")) code += "E+00";
    } else if (Named(element, "text")) code += quoted(xml.ReadText());
    else if (Named(element, "currency-symbol")) code += quoted(xml.ReadText());
  }
  // Without an entry here, a cell style that names this data style gets no number format from it.
  if (kind == "boolean-style" || kind == "text-style" || code.empty() || name.empty()) return;
  if (data_styles_.size() == kMaxStyles) xml.Fail("more than 65,536 data styles");
  data_styles_[name] = code;
}

// Starts from the parent's properties and lays the style's own over them, so the nearest
// definition wins. An unknown parent adds nothing. In a loop of two styles that name each other,
// the recursion ends with an empty map once depth passes 16.
std::map<std::string, std::string, std::less<>> OdsStyles::Resolved(const std::string& name, int depth) const {
  const auto found = cells_.find(name);
  if (found == cells_.end() || depth > kMaxParents) return {};
  std::map<std::string, std::string, std::less<>> properties =
      found->second.parent.empty() ? std::map<std::string, std::string, std::less<>>{} : Resolved(found->second.parent, depth + 1);
  for (const auto& [key, value] : found->second.properties) properties[key] = value;
  return properties;
}

// Merges and converts a style once and answers later calls from resolved_. An unknown or empty
// name gives the default style and is not stored, so stray names do not fill the map.
const Style& OdsStyles::Cell(const std::string& name) {
  if (const auto found = resolved_.find(name); found != resolved_.end()) return found->second;
  if (!cells_.contains(name)) return default_;
  return resolved_.emplace(name, StyleOf(Resolved(name, 0), data_styles_)).first->second;
}

std::optional<double> OdsStyles::ColumnWidth(const std::string& name) const {
  const auto found = column_widths_.find(name);
  if (found == column_widths_.end()) return std::nullopt;
  return found->second;
}

// In points; nullopt covers both an unknown style and a row left at its optimal height.
std::optional<double> OdsStyles::RowHeight(const std::string& name) const {
  const auto found = row_heights_.find(name);
  if (found == row_heights_.end()) return std::nullopt;
  return found->second;
}

}  // namespace folharo::convert::ods
