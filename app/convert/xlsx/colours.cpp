/*
 * Resolves the colour attributes of a tag to a Colour of the workbook library. ReadThemeColours
 * fills the table that ColourOf looks theme numbers up in, and Tinted shifts the result's
 * lightness. Input that cannot be read raises no error here: a theme entry keeps its default, a
 * tint counts as 0 and a colour becomes automatic.
 */
#include "colours.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace folharo::convert::xlsx {
namespace {

// The whole text must be digits: trailing characters, an empty text or a value over 32 bits give
// nothing.
std::optional<std::uint32_t> Hex(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> Decimal(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

double Number(std::string_view text) {
  try {
    return std::stod(std::string(text));
  } catch (...) {
    return 0;
  }
}

// The eight colours every legacy palette starts with: indexes 0..7 are 8..15.
constexpr std::uint8_t kFirstPaletteEntry = 8;
constexpr std::uint8_t kSystemForeground = 64;

}  // namespace

ThemeColours DefaultThemeColours() {
  // Office 2007-2010's theme: window, window text, light 2, dark 2, accents 1-6, links.
  return {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
          0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
}

ThemeColours ReadThemeColours(XmlReader& xml) {
  using Event = XmlReader::Event;
  // Starting from the defaults means that an entry missing from the scheme, or unreadable, still
  // has a colour.
  ThemeColours colours = DefaultThemeColours();
  // The scheme's order (dark 1, light 1, dark 2, light 2, ...) to the cells' numbering.
  constexpr std::array<std::string_view, 12> kNames = {"lt1", "dk1", "lt2", "dk2", "accent1", "accent2",
                                                       "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
  bool in_scheme = false;
  // Set by an entry's tag and used by the colour tag inside it, which comes as a later event.
  std::size_t current = kNames.size();  // the scheme entry being read; none
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd && xml.name() == "clrScheme") in_scheme = false;
    if (e != Event::kStart) continue;
    if (xml.name() == "clrScheme") {
      in_scheme = true;
      continue;
    }
    if (!in_scheme) continue;
    const auto named = std::find(kNames.begin(), kNames.end(), xml.name());
    if (named != kNames.end()) {
      current = static_cast<std::size_t>(named - kNames.begin());
    } else if (current < kNames.size() && (xml.name() == "srgbClr" || xml.name() == "sysClr")) {
      // A sysClr names a system colour in val; its RGB value is in lastClr.
      const std::optional<std::string_view> value = xml.Attribute(xml.name() == "srgbClr" ? "val" : "lastClr");
      if (value) {
        if (const std::optional<std::uint32_t> rgb = Hex(*value)) colours[current] = *rgb & 0xFFFFFF;
      }
      // Only the first colour after an entry's tag counts.
      current = kNames.size();
    }
  }
  return colours;
}

// Goes from RGB to hue, saturation and lightness, moves the lightness, and goes back. Black with a
// tint of 0.5 gets lightness 0.5, so 127.5 rounds to 128 in each channel: 0x808080.
std::uint32_t Tinted(std::uint32_t rgb, double tint) {
  double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  double hue = 0, saturation = 0, lightness = (high + low) / 2;
  // Greys skip this: they have no hue, and d would be a zero divisor.
  if (high != low) {
    const double d = high - low;
    saturation = lightness > 0.5 ? d / (2 - high - low) : d / (high + low);
    // The hue is counted in sixths of the circle from the strongest channel; adding 6 keeps it
    // from going negative between red and blue.
    if (high == r) hue = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g) hue = (b - r) / d + 2;
    else hue = (r - g) / d + 4;
    hue /= 6;
  }
  // A negative tint scales towards black, a positive one towards white: lightness 0.4 becomes 0.3
  // at -0.25 and 0.7 at 0.5.
  lightness = tint < 0 ? lightness * (1 + tint) : lightness * (1 - tint) + tint;
  lightness = std::clamp(lightness, 0.0, 1.0);
  const auto channel = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  if (saturation == 0) {
    r = g = b = lightness;
  } else {
    // q and p are the highest and lowest channel values, with the lightness midway between them.
    const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    r = channel(p, q, hue + 1.0 / 3);
    g = channel(p, q, hue);
    b = channel(p, q, hue - 1.0 / 3);
  }
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The first attribute present decides, in the order auto, rgb, theme, indexed; an unreadable rgb
// does not fall back to theme.
Colour ColourOf(const XmlReader& xml, const ThemeColours& theme) {
  if (xml.Attribute("auto") == "1" || xml.Attribute("auto") == "true") return Colour::Automatic();
  const double tint = Number(xml.Attribute("tint").value_or("0"));
  std::optional<std::uint32_t> rgb;
  if (const std::optional<std::string_view> argb = xml.Attribute("rgb")) {
    rgb = Hex(*argb);
    // Drops the alpha byte: FF1F497D becomes 1F497D.
    if (rgb) *rgb &= 0xFFFFFF;
  } else if (const std::optional<std::string_view> entry = xml.Attribute("theme")) {
    const std::optional<std::uint32_t> index = Decimal(*entry);
    if (index && *index < theme.size()) rgb = theme[*index];
  } else if (const std::optional<std::string_view> indexed = xml.Attribute("indexed")) {
    const std::optional<std::uint32_t> index = Decimal(*indexed);
    if (!index || *index >= kSystemForeground) return Colour::Automatic();
    // The entry itself (a tint on it is rare, and left out).
    return Colour::Index(static_cast<std::uint8_t>(*index < kFirstPaletteEntry ? *index + kFirstPaletteEntry : *index));
  }
  if (!rgb) return Colour::Automatic();
  // Without a tint the value skips Tinted, so no rounding can change it.
  return Colour::Rgb(tint == 0 ? *rgb : Tinted(*rgb, tint));
}

}  // namespace folharo::convert::xlsx
