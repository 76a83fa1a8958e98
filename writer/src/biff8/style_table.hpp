#pragma once
// The cell formats of a workbook built from Style values, each part
// deduplicated: fonts into FONT records, number formats into FORMAT records,
// and the whole into XF records. Equal styles give the same XF.
//
// Fonts 0-3 are the workbook's default font (Arial 10); a font of its own
// gets 5, 6, ... (a reader numbers FONT records so that index 4 never
// exists). Built-in number formats need no FORMAT record, except the eight
// currency and accounting ones that every workbook carries; custom ones are
// numbered from 164. Cell XFs follow the 16 XFs that open the table.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <string>
#include <tuple>
#include <vector>

#include "biff8/record_bytes.hpp"
#include "biff8/records.hpp"
#include "biff8/string_forms.hpp"
#include "biff8/unicode_text.hpp"
#include "folharo/Workbook.hpp"

namespace folharo::biff8 {

class StyleTable {
 public:
  static constexpr std::size_t kMaxCellXfs = 4000;
  static constexpr std::size_t kMaxFonts = 510 - 4;  // besides the four default ones
  static constexpr std::size_t kMaxCustomFormats = 210;
  static constexpr std::uint16_t kShortDate = 14, kDateTime = 22;

  StyleTable();

  // The XF of `style`, added when new. Nothing is added when the result is not kOk.
  Status Add(const Style& style, std::uint16_t& xf);
  // The XF of cell XF `xf` with number format `format`, added when new.
  Status WithFormat(std::uint16_t xf, std::uint16_t format, std::uint16_t& result);
  // Whether cell XF `xf` (or the default one) shows General.
  bool IsGeneral(std::uint16_t xf) const;

  // clsExcelFile's fonts as it numbers them: the first four calls set FONT
  // records 0-3 (Arial 10 where a call is missing), later ones get 5, 6, ...
  // kTooManyFonts past 510 records.
  Status AddNumberedFont(std::uint16_t height_twips, std::uint8_t flags, const UnicodeText& name);
  // A FORMAT record of a number chosen by the caller (clsExcelFile's table).
  void AddNumberedFormat(std::uint16_t index, std::string_view text);
  // The XF of an XF record the caller built, added when new.
  Status AddXf(const Xf& xf, std::uint16_t& index) { return XfOf(xf, index); }

  // FONT, FORMAT and XF records, in that order.
  void Put(RecordBytes& out) const;

 private:
  struct FontEntry {
    std::uint16_t height_twips;
    std::uint8_t flags;
    std::uint16_t colour;
    std::uint8_t underline;
    StoredString name;
  };
  using FontKey = std::tuple<std::string, std::uint16_t, std::uint8_t, std::uint16_t, std::uint8_t>;
  using XfKey = std::array<std::uint8_t, 20>;

  // A font or format that a style would add: Add adds it only with the style's XF.
  struct NewFont {
    FontKey key;
    FontEntry entry;
  };
  struct NewFormat {
    std::string text;
    StoredString stored;
  };
  // The index `font` (or `format`) has, or would get: then `added` holds it. Nothing is added here.
  Status FontOf(const folharo::Font& font, std::uint16_t& index, std::optional<NewFont>& added);
  Status FormatOf(const NumberFormat& format, std::uint16_t& index, std::optional<NewFormat>& added);
  static XfKey KeyOf(const Xf& xf);
  Status XfOf(const Xf& xf, std::uint16_t& index);

  UnicodeText text_;
  std::array<std::optional<FontEntry>, 4> first_fonts_;  // none: the default font
  std::size_t numbered_fonts_ = 0;
  std::vector<FontEntry> fonts_;  // from index 5 on
  std::map<FontKey, std::uint16_t> font_index_;
  std::vector<std::pair<std::uint16_t, StoredString>> formats_;
  std::map<std::string, std::uint16_t> format_index_;
  std::vector<Xf> xfs_;  // the cell XFs, from 16 on
  std::map<XfKey, std::uint16_t> xf_index_;
};

}  // namespace folharo::biff8
