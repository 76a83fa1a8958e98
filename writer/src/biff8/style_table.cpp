/*
 * Turns styles into record fields and hands out the indexes that refer to them. Add checks a
 * style, asks FormatOf and FontOf which numbers its parts have or would get, packs an Xf, and only
 * then stores the new parts; XfOf finds or appends the XF. New font, custom format and XF numbers
 * are a fixed start plus a container's size, so entries are only appended, and a proposed number
 * holds only until the next entry is stored. text_ is scratch space that each encoding overwrites,
 * so its content is copied into a StoredString. Put writes the records in stored order, which has
 * to match the numbers given out.
 */
#include "biff8/style_table.hpp"

#include <cmath>
#include <string_view>

namespace folharo::biff8 {
namespace {

constexpr std::uint16_t kFirstFont = 5;
constexpr std::uint16_t kFirstCustomFormat = 164;
constexpr std::uint16_t kAutomaticFontColour = 0x7FFF;
constexpr std::uint8_t kAutomaticColour = 64, kWindowBackground = 65;
constexpr std::uint8_t kSolidPattern = 1;
constexpr std::size_t kMaxFormatText = 255;
constexpr std::size_t kMaxFontName = 31;  // what the readers' font dialogs hold; the record allows 255

// Built-in formats whose text is the same in every locale: a custom format of
// exactly this text uses the built-in.
struct BuiltIn {
  std::uint16_t index;
  std::string_view text;
};
constexpr std::array<BuiltIn, 19> kFixedBuiltIns = {{
    {0, "General"},      {1, "0"},          {2, "0.00"},           {3, "#,##0"},     {4, "#,##0.00"},
    {9, "0%"},           {10, "0.00%"},     {11, "0.00E+00"},      {12, "# ?/?"},    {13, "# ?\?/?\?"},
    {18, "h:mm AM/PM"},  {19, "h:mm:ss AM/PM"}, {20, "h:mm"},      {21, "h:mm:ss"},  {45, "mm:ss"},
    {46, "[h]:mm:ss"},   {47, "mm:ss.0"},   {48, "##0.0E+0"},      {49, "@"},
}};

// The currency and accounting formats a workbook carries as FORMAT records.
constexpr std::array<BuiltIn, 8> kCarriedBuiltIns = {{
    {5, R"("$"#,##0_);\("$"#,##0\))"},
    {6, R"("$"#,##0_);[Red]\("$"#,##0\))"},
    {7, R"("$"#,##0.00_);\("$"#,##0.00\))"},
    {8, R"("$"#,##0.00_);[Red]\("$"#,##0.00\))"},
    {42, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))"},
    {41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))"},
    {44, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))"},
    {43, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))"},
}};

// Indexes 23 to 36 and those above 49 are refused when a style names a format by number alone.
bool IsBuiltInFormat(std::uint16_t index) { return index <= 22 || (index >= 37 && index <= 49); }

std::uint8_t LineColour(const Border& border) {
  // The colour of an absent line is dropped, so two styles that differ only there pack to the same
  // bytes and share an XF.
  if (border.style == LineStyle::kNone) return 0;
  return border.colour.automatic() ? kAutomaticColour : border.colour.index();
}

}  // namespace

StyleTable::StyleTable() : text_(kMaxFormatText) {
  for (const BuiltIn& b : kCarriedBuiltIns) {
    text_.Encode(b.text);
    // These go into formats_ but not into format_index_, whose size numbers the custom formats:
    // the first custom one still gets 164.
    formats_.push_back({b.index, StoredString(text_)});
  }
}

Status StyleTable::FontOf(const folharo::Font& font, std::uint16_t& index, std::optional<NewFont>& added) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(font.points >= 1 && font.points <= 409)) return Status::kOutOfRange;
  if (font.underline > Underline::kDouble) return Status::kInvalidArgument;
  if (!text_.Encode(font.name) || text_.size() == 0 || text_.size() > kMaxFontName) return Status::kInvalidText;
  // Height is in twentieths of a point: 10.5 becomes 210, and the upper limit of 409 becomes 8180,
  // well within 16 bits.
  const auto height = static_cast<std::uint16_t>(std::lround(font.points * 20));
  const auto flags = static_cast<std::uint8_t>((font.bold ? 0x01 : 0) | (font.italic ? 0x02 : 0) |
                                               (font.underline != Underline::kNone ? 0x04 : 0) |
                                               (font.strike_out ? 0x08 : 0));
  const std::uint16_t colour = font.colour.automatic() ? kAutomaticFontColour : font.colour.index();
  // No underline and a single one both give 1 here; bit 0x04 of the flags tells them apart.
  const std::uint8_t underline = font.underline == Underline::kDouble ? 2 : 1;
  if (font == folharo::Font{}) {
    index = 0;
    return Status::kOk;
  }
  // The key holds the rounded height, so sizes 11 and 11.01 both give 220 and share one font.
  const FontKey key{font.name, height, flags, colour, underline};
  if (const auto it = font_index_.find(key); it != font_index_.end()) {
    index = it->second;
    return Status::kOk;
  }
  // Tested after the lookup, so a full table still serves the fonts it already has.
  if (fonts_.size() == kMaxFonts) return Status::kTooManyFonts;
  index = static_cast<std::uint16_t>(kFirstFont + fonts_.size());
  added = NewFont{key, {height, flags, colour, underline, StoredString(text_)}};
  return Status::kOk;
}

Status StyleTable::FormatOf(const NumberFormat& format, std::uint16_t& index, std::optional<NewFormat>& added) {
  if (format.text.empty()) {
    if (!IsBuiltInFormat(format.built_in)) return Status::kOutOfRange;
    index = format.built_in;
    return Status::kOk;
  }
  for (const BuiltIn& b : kFixedBuiltIns) {
    if (b.text == format.text) {
      index = b.index;
      return Status::kOk;
    }
  }
  // A text found here was encoded when it was first added, so the checks below are needed for new
  // texts only.
  if (const auto it = format_index_.find(format.text); it != format_index_.end()) {
    index = it->second;
    return Status::kOk;
  }
  if (!text_.Encode(format.text) || text_.size() > kMaxFormatText) return Status::kInvalidText;
  if (format_index_.size() == kMaxCustomFormats) return Status::kTooManyFormats;
  index = static_cast<std::uint16_t>(kFirstCustomFormat + format_index_.size());
  added = NewFormat{format.text, StoredString(text_)};
  return Status::kOk;
}

// The key is the XF's written form, so XFs count as equal exactly when their bytes do. Put has to
// fill all 20 bytes, because the array starts uninitialised.
StyleTable::XfKey StyleTable::KeyOf(const Xf& xf) {
  XfKey key;
  ByteWriter out(key.data());
  xf.Put(out);
  return key;
}

Status StyleTable::XfOf(const Xf& xf, std::uint16_t& index) {
  const XfKey key = KeyOf(xf);
  if (const auto it = xf_index_.find(key); it != xf_index_.end()) {
    index = it->second;
    return Status::kOk;
  }
  if (xfs_.size() == kMaxCellXfs) return Status::kTooManyStyles;
  // xfs_[i] has index kFirstCellXf + i; IsGeneral and WithFormat subtract the same start to get
  // back to the entry.
  index = static_cast<std::uint16_t>(Xf::kFirstCellXf + xfs_.size());
  xfs_.push_back(xf);
  xf_index_.emplace(key, index);
  return Status::kOk;
}

Status StyleTable::Add(const Style& style, std::uint16_t& xf_index) {
  if (style == Style{}) {
    xf_index = Xf::kDefaultCellXf;
    return Status::kOk;
  }
  if (style.indent > 15 || style.rotation < -90 || style.rotation > 90) return Status::kOutOfRange;
  if (style.horizontal > HorizontalAlignment::kDistributed || style.vertical > VerticalAlignment::kDistributed) {
    return Status::kInvalidArgument;
  }
  for (const Border* b : {&style.left, &style.right, &style.top, &style.bottom}) {
    if (b->style > LineStyle::kHair) return Status::kInvalidArgument;
  }
  // Everything is checked before anything is added: a refused style changes nothing.
  std::uint16_t format = 0;
  std::optional<NewFormat> new_format;
  if (const Status s = FormatOf(style.number_format, format, new_format); s != Status::kOk) return s;
  std::uint16_t font = 0;
  std::optional<NewFont> new_font;
  if (const Status s = FontOf(style.font, font, new_font); s != Status::kOk) return s;

  Xf xf;
  xf.font = font;
  xf.format = format;
  xf.protection_and_parent = static_cast<std::uint16_t>((style.locked ? 1 : 0) | (style.formula_hidden ? 2 : 0));
  // Horizontal alignment starts at bit 0, wrap is bit 3 and vertical starts at bit 4: horizontal
  // 2, wrapped, vertical 1 gives 2 + 8 + 16 = 26.
  xf.alignment = static_cast<std::uint8_t>(static_cast<unsigned>(style.horizontal) | (style.wrap ? 0x08 : 0) |
                                           static_cast<unsigned>(style.vertical) << 4);
  // Downward angles are stored above 90: -30 becomes 120 and -90 becomes 180, while 0 to 90 stay
  // as they are.
  xf.rotation = static_cast<std::uint8_t>(style.rotation >= 0 ? style.rotation : 90 - style.rotation);
  xf.indent = style.indent;
  xf.used_groups = 0xFC;
  auto line = [](const Border& b) { return static_cast<std::uint32_t>(b.style); };
  // Four bits for each line style, then seven for each colour, left at bit 16 and right at bit 23.
  // The top and bottom colours no longer fit and open the next field.
  xf.borders = line(style.left) | line(style.right) << 4 | line(style.top) << 8 | line(style.bottom) << 12 |
               std::uint32_t{LineColour(style.left)} << 16 | std::uint32_t{LineColour(style.right)} << 23;
  xf.colours_and_fill = std::uint32_t{LineColour(style.top)} | std::uint32_t{LineColour(style.bottom)} << 7;
  if (!style.fill.automatic()) {
    xf.colours_and_fill |= std::uint32_t{kSolidPattern} << 26;
    // The fill colour takes the low seven bits and the background the next seven: colour 10 gives
    // 10 + 65 * 128 = 8330.
    xf.pattern_colours = static_cast<std::uint16_t>(style.fill.index() | kWindowBackground << 7);
  }
  // An XF with a new font or format is new itself.
  if (!new_font && !new_format) return XfOf(xf, xf_index);
  // Checked before the font and format are stored; otherwise XfOf could still refuse below and
  // leave them behind without an XF.
  if (xfs_.size() == kMaxCellXfs) return Status::kTooManyStyles;
  if (new_format) {
    formats_.push_back({format, std::move(new_format->stored)});
    format_index_.emplace(std::move(new_format->text), format);
  }
  if (new_font) {
    fonts_.push_back(std::move(new_font->entry));
    font_index_.emplace(std::move(new_font->key), font);
  }
  return XfOf(xf, xf_index);
}

bool StyleTable::IsGeneral(std::uint16_t xf) const {
  // `xf` must be an index this table gave out, since the subscript is not checked. Every XF before
  // the cell XFs counts as General.
  return xf < Xf::kFirstCellXf || xfs_[xf - Xf::kFirstCellXf].format == 0;
}

Status StyleTable::WithFormat(std::uint16_t xf_index, std::uint16_t format, std::uint16_t& result) {
  // A copy, not a reference: XfOf may append to xfs_ and move its elements.
  Xf xf = xf_index < Xf::kFirstCellXf ? Xf::Style(Xf::kDefaultCellXf) : xfs_[xf_index - Xf::kFirstCellXf];
  xf.format = format;
  // The same value as in Add, so the result can match an XF that Add built with this format.
  xf.used_groups = 0xFC;
  return XfOf(xf, result);
}

Status StyleTable::AddNumberedFont(std::uint16_t height_twips, std::uint8_t flags, const UnicodeText& name) {
  FontEntry font{height_twips, flags, kAutomaticFontColour, 1, StoredString(name)};
  // Later calls append to fonts_ without a lookup or an entry in font_index_: equal fonts stay
  // separate, FontOf does not find them, but they do advance the number it gives next.
  if (numbered_fonts_ < first_fonts_.size()) {
    first_fonts_[numbered_fonts_++] = std::move(font);
    return Status::kOk;
  }
  if (fonts_.size() == kMaxFonts) return Status::kTooManyFonts;
  fonts_.push_back(std::move(font));
  return Status::kOk;
}

void StyleTable::AddNumberedFormat(std::uint16_t index, std::string_view text) {
  text_.Encode(text);
  formats_.push_back({index, StoredString(text_)});
}

void StyleTable::Put(RecordBytes& out) const {
  // All four slots are written even when unset, because FONT records carry no index: a missing one
  // would shift every font after it.
  for (const std::optional<FontEntry>& f : first_fonts_) {
    if (f) {
      out.Add(biff8::Font{f->height_twips, f->flags, f->name.view(), f->colour, f->underline});
    } else {
      out.Add(biff8::Font{200, 0, AsciiString("Arial")});
    }
  }
  for (const FontEntry& f : fonts_) {
    out.Add(biff8::Font{f.height_twips, f.flags, f.name.view(), f.colour, f.underline});
  }
  // FORMAT records carry their own index, so their order does not affect which format an XF refers
  // to.
  for (const auto& [index, text] : formats_) out.Add(biff8::Format{index, text.view()});
  // XF records are numbered by position too, so these must come first for xfs_[0] to land on
  // kFirstCellXf.
  for (std::uint16_t i = 0; i < Xf::kFirstCellXf; ++i) out.Add(Xf::Style(i));
  for (const Xf& xf : xfs_) out.Add(xf);
}

}  // namespace folharo::biff8
