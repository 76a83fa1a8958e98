/*
 * Appends one sheet's settings to a record buffer in a fixed order, mixing constant values with
 * those of the sheet. Optional settings that are not set leave out their record, while plain flags
 * are written as 0 or 1.
 */
#include "biff8/sheet_settings.hpp"

namespace folharo::biff8 {

void AddSheetSettings(const SheetSettings& s, RecordBytes& r) {
  constexpr std::uint16_t kSheetOptions = 0x04C1;  // outline symbols below and right, automatic styles
  constexpr std::uint16_t kFitToPage = 0x0100;
  r.Add(Short{number::kCalcMode, 1});
  r.Add(Short{number::kCalcCount, 100});
  r.Add(Short{number::kCalcRefMode, 1});
  r.Add(Short{number::kCalcIter, 0});
  r.Add(Double{number::kCalcDelta, 0.001});
  r.Add(Short{number::kSaveRecalc, 1});
  r.Add(Short{number::kPrintRowCol, 0});
  r.Add(Short{number::kPrintGrid, s.print_grid ? std::uint16_t{1} : std::uint16_t{0}});
  r.Add(Short{number::kGridSet, 1});
  r.Add(Guts{});
  // The flag tells whether the sheet sets its own height; if not, 255 twips (12.75 points) fills
  // the field.
  r.Add(DefaultRowHeight{s.default_row_height.has_value(), s.default_row_height.value_or(SheetSettings::kNoDefaultHeight)});
  // With fit to pages the value is 0x04C1 | 0x0100 = 0x05C1.
  r.Add(Short{number::kWsBool, static_cast<std::uint16_t>(kSheetOptions | (s.fit_to_pages ? kFitToPage : 0))});
  if (!s.row_breaks.empty()) r.Add(HorizontalPageBreaks{s.row_breaks});
  if (!s.column_breaks.empty()) r.Add(VerticalPageBreaks{s.column_breaks});
  r.Add(HeaderFooter{number::kHeader, s.header});
  r.Add(HeaderFooter{number::kFooter, s.footer});
  r.Add(Short{number::kHCenter, s.centre_horizontally ? std::uint16_t{1} : std::uint16_t{0}});
  r.Add(Short{number::kVCenter, s.centre_vertically ? std::uint16_t{1} : std::uint16_t{0}});
  for (std::size_t i = 0; i < s.margins.size(); ++i) {
    // The index is added to the left margin's record number, so the array's order must match the
    // four consecutive numbers: the top margin, at index 2, gets kLeftMargin + 2.
    if (s.margins[i]) r.Add(Double{static_cast<std::uint16_t>(number::kLeftMargin + i), *s.margins[i]});
  }
  r.Add(s.setup);
  // Three cases: unset writes no record, false writes 0 and true writes 1.
  if (s.protect) r.Add(Short{number::kProtect, *s.protect ? std::uint16_t{1} : std::uint16_t{0}});
  if (s.protect_objects) {
    r.Add(Short{number::kScenProtect, 1});
    r.Add(Short{number::kObjProtect, 1});
  }
  if (s.password_hash) r.Add(Short{number::kPassword, *s.password_hash});
}

}  // namespace folharo::biff8
