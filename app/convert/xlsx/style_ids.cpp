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
  if (kept) return *kept;
  Style style = table_.at(index);
  StyleResult added = book_.AddStyle(style);
  if (added.status == Status::kTooManyFormats || (added.status == Status::kInvalidText && !style.number_format.text.empty())) {
    ++fallbacks_.general_formats;
    style.number_format = {};
    added = book_.AddStyle(style);
  }
  if (added.status == Status::kTooManyFonts || added.status == Status::kOutOfRange || added.status == Status::kInvalidText) {
    ++fallbacks_.default_fonts;
    style.font = {};
    added = book_.AddStyle(style);
  }
  if (IsRefusal(added.status)) {
    ++fallbacks_.default_styles;
    added = {Status::kOk, StyleId()};
  }
  if (added.status != Status::kOk) throw OutputFailure{added.status};
  kept = added.style;
  return *kept;
}

}  // namespace folharo::convert::xlsx
