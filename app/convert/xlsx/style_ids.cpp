/*
 * Turns the index of a cell format into a style of the output workbook, adding it on first use and
 * keeping the id, so that a fallback is counted once however many cells share the format. A
 * refused style is tried again without its number format, then without its font, and at last gives
 * way to the default style.
 */
#include "style_ids.hpp"

#include "conversion_errors.hpp"

namespace folharo::convert::xlsx {
namespace {

// The writer's refusals of a style that a simpler style gets past; anything else stops the conversion.
bool IsRefusal(Status status) {
  return status == Status::kTooManyFormats || status == Status::kTooManyFonts || status == Status::kTooManyStyles ||
         status == Status::kOutOfRange || status == Status::kInvalidText;
}

}  // namespace

StyleId StyleIds::Of(std::size_t index) {
  std::optional<StyleId>& kept = ids_[index];
  if (!kept) kept = AddStyleWithFallbacks(book_, table_.at(index), fallbacks_);
  return *kept;
}

StyleId AddStyleWithFallbacks(Workbook& book, Style style, StyleFallbacks& fallbacks) {
  StyleResult added = book.AddStyle(style);
  // kInvalidText does not tell which text is at fault: a number format with text is dropped first,
  // the font only if the refusal stays.
  if (added.status == Status::kTooManyFormats || (added.status == Status::kInvalidText && !style.number_format.text.empty())) {
    ++fallbacks.general_formats;
    style.number_format = {};
    added = book.AddStyle(style);
  }
  if (added.status == Status::kTooManyFonts || added.status == Status::kOutOfRange || added.status == Status::kInvalidText) {
    ++fallbacks.default_fonts;
    style.font = {};
    added = book.AddStyle(style);
  }
  if (IsRefusal(added.status)) {
    ++fallbacks.default_styles;
    added = {Status::kOk, StyleId()};
  }
  if (added.status != Status::kOk) throw OutputFailure{added.status};
  return added.style;
}

}  // namespace folharo::convert::xlsx
