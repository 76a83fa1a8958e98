// folharo_style: a folharo::Style put together field by field. The setters
// check what the C types let through and the C++ types would not hold (enum
// values, palette indexes, small integers); folharo_workbook_add_style checks
// the rest.

#include "capi/handles.hpp"

namespace folharo::capi {
namespace {

using folharo::Colour;

// Runs `set` on the style's fields, unless the handle is null.
template <typename Setter>
folharo_status Set(folharo_style* style, Setter&& set) noexcept {
  // The handle is tested before `set` runs, so a null style with a bad value gives
  // FOLHARO_NULL_ARGUMENT, not FOLHARO_OUT_OF_RANGE.
  if (style == nullptr) return FOLHARO_NULL_ARGUMENT;
  // The setters are noexcept, so an exception from a field's assignment has to stop here: past
  // this point it would end the program.
  return Guarded([&] { return set(style->style); });
}

// Must pass before ToColour is called, whose cast keeps only the low 8 bits: 264 would become 8
// and look like a real palette index.
bool ValidColour(int colour) { return colour == FOLHARO_COLOUR_AUTOMATIC || (colour >= 8 && colour <= 63); }

Colour ToColour(int colour) { return Colour::Index(static_cast<std::uint8_t>(colour)); }

// The C constants are the C++ enums' values, so a checked value converts with a cast.
static_assert(FOLHARO_UNDERLINE_DOUBLE == static_cast<int>(Underline::kDouble));
// Pins the upper bound that the setter's range check uses. A value added on one side alone that
// moves this one stops the build instead of shifting what the cast yields.
static_assert(FOLHARO_ALIGN_DISTRIBUTED == static_cast<int>(HorizontalAlignment::kDistributed));
static_assert(FOLHARO_VALIGN_DISTRIBUTED == static_cast<int>(VerticalAlignment::kDistributed));
static_assert(FOLHARO_LINE_DASHED == static_cast<int>(LineStyle::kDashed));
static_assert(FOLHARO_LINE_HAIR == static_cast<int>(LineStyle::kHair));
static_assert(FOLHARO_COLOUR_DARK_GREY == Colour::kDarkGrey && FOLHARO_COLOUR_ORANGE == Colour::kOrange);

}  // namespace
}  // namespace folharo::capi

using folharo::capi::Set;
using folharo::capi::ToColour;
using folharo::capi::ValidColour;

extern "C" {

// The caller owns the result and gives it back to folharo_style_free. Null means there was no
// memory for it; the setters answer a null handle with FOLHARO_NULL_ARGUMENT.
folharo_style* folharo_style_new(void) noexcept { return new (std::nothrow) folharo_style{}; }

// Null is allowed and does nothing.
void folharo_style_free(folharo_style* style) noexcept { delete style; }

// The colour setters take palette indexes, so an RGB value has to come through here first. Passed
// to them directly, 0xFF0000 is refused, but 0x000010 would be taken as index 16.
int folharo_colour_from_rgb(uint32_t rgb) noexcept { return folharo::Colour::Rgb(rgb).index(); }

folharo_status folharo_style_set_font(folharo_style* style, const char* name, double points) noexcept {
  if (name == nullptr) return FOLHARO_NULL_ARGUMENT;
  return Set(style, [&](folharo::Style& s) {
    // If this assignment throws, the size below is not reached and keeps its old value.
    s.font.name = name;
    s.font.points = points;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_bold(folharo_style* style, int on) noexcept {
  return Set(style, [&](folharo::Style& s) {
    s.font.bold = on != 0;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_italic(folharo_style* style, int on) noexcept {
  return Set(style, [&](folharo::Style& s) {
    s.font.italic = on != 0;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_strike_out(folharo_style* style, int on) noexcept {
  return Set(style, [&](folharo::Style& s) {
    s.font.strike_out = on != 0;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_underline(folharo_style* style, int underline) noexcept {
  return Set(style, [&](folharo::Style& s) {
    // Tested as an int, before the cast, so that the field never holds a value without an
    // enumerator. A refused call leaves the style as it was.
    if (underline < FOLHARO_UNDERLINE_NONE || underline > FOLHARO_UNDERLINE_DOUBLE) return FOLHARO_OUT_OF_RANGE;
    s.font.underline = static_cast<folharo::Underline>(underline);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_font_colour(folharo_style* style, int colour) noexcept {
  return Set(style, [&](folharo::Style& s) {
    if (!ValidColour(colour)) return FOLHARO_OUT_OF_RANGE;
    s.font.colour = ToColour(colour);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_number_format_index(folharo_style* style, int built_in) noexcept {
  return Set(style, [&](folharo::Style& s) {
    // The bounds are those of the 16-bit field: without them 65536 would be stored as format 0.
    if (built_in < 0 || built_in > 0xFFFF) return FOLHARO_OUT_OF_RANGE;  // add_style checks the index
    // Replaces both members, so a text from an earlier folharo_style_set_number_format does not
    // stay beside the index.
    s.number_format = {.built_in = static_cast<std::uint16_t>(built_in), .text = {}};
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_number_format(folharo_style* style, const char* format) noexcept {
  if (format == nullptr) return FOLHARO_NULL_ARGUMENT;
  return Set(style, [&](folharo::Style& s) {
    // Sets the text alone; built_in keeps its value. Index 14 and then "0.00" leaves both in the
    // style, while "0.00" and then index 14 leaves only the index.
    s.number_format.text = format;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_horizontal(folharo_style* style, int alignment) noexcept {
  return Set(style, [&](folharo::Style& s) {
    if (alignment < FOLHARO_ALIGN_GENERAL || alignment > FOLHARO_ALIGN_DISTRIBUTED) return FOLHARO_OUT_OF_RANGE;
    s.horizontal = static_cast<folharo::HorizontalAlignment>(alignment);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_vertical(folharo_style* style, int alignment) noexcept {
  return Set(style, [&](folharo::Style& s) {
    if (alignment < FOLHARO_VALIGN_TOP || alignment > FOLHARO_VALIGN_DISTRIBUTED) return FOLHARO_OUT_OF_RANGE;
    s.vertical = static_cast<folharo::VerticalAlignment>(alignment);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_wrap(folharo_style* style, int on) noexcept {
  return Set(style, [&](folharo::Style& s) {
    s.wrap = on != 0;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_indent(folharo_style* style, int levels) noexcept {
  return Set(style, [&](folharo::Style& s) {
    // Checked before narrowing: 256 would otherwise be stored as 0.
    if (levels < 0 || levels > 15) return FOLHARO_OUT_OF_RANGE;
    s.indent = static_cast<std::uint8_t>(levels);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_rotation(folharo_style* style, int degrees) noexcept {
  return Set(style, [&](folharo::Style& s) {
    // Both ends are allowed and fit the signed 8-bit field; an unchecked 270 would be stored as
    // 14.
    if (degrees < -90 || degrees > 90) return FOLHARO_OUT_OF_RANGE;
    s.rotation = static_cast<std::int8_t>(degrees);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_border(folharo_style* style, int edges, int line, int colour) noexcept {
  return Set(style, [&](folharo::Style& s) {
    // `edges` is a set of bits. Zero is refused because it would choose no edge and still report
    // success.
    if (edges <= 0 || edges > FOLHARO_EDGE_ALL) return FOLHARO_OUT_OF_RANGE;
    // The last check before the first assignment, so a refused call changes no edge.
    // FOLHARO_LINE_NONE passes, which lets a call take a border off, but the colour must be valid
    // even then.
    if (line < FOLHARO_LINE_NONE || line > FOLHARO_LINE_HAIR || !ValidColour(colour)) return FOLHARO_OUT_OF_RANGE;
    const folharo::Border border{.style = static_cast<folharo::LineStyle>(line), .colour = ToColour(colour)};
    // Edges not named keep their border, so different lines are built up over several calls:
    // FOLHARO_EDGE_LEFT | FOLHARO_EDGE_BOTTOM sets these two and leaves right and top alone.
    if (edges & FOLHARO_EDGE_LEFT) s.left = border;
    if (edges & FOLHARO_EDGE_RIGHT) s.right = border;
    if (edges & FOLHARO_EDGE_TOP) s.top = border;
    if (edges & FOLHARO_EDGE_BOTTOM) s.bottom = border;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_fill(folharo_style* style, int colour) noexcept {
  return Set(style, [&](folharo::Style& s) {
    // FOLHARO_COLOUR_AUTOMATIC passes as well as the palette indexes.
    if (!ValidColour(colour)) return FOLHARO_OUT_OF_RANGE;
    s.fill = ToColour(colour);
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_locked(folharo_style* style, int on) noexcept {
  return Set(style, [&](folharo::Style& s) {
    s.locked = on != 0;
    return FOLHARO_OK;
  });
}

folharo_status folharo_style_set_formula_hidden(folharo_style* style, int on) noexcept {
  return Set(style, [&](folharo::Style& s) {
    s.formula_hidden = on != 0;
    return FOLHARO_OK;
  });
}

}  // extern "C"
