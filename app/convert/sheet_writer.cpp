/*
 * Maps inferred kinds to number formats, once for the built-in table and once for a workbook's own
 * format strings, and picks the writer that will use them. The workbook mapping handles dates
 * itself and falls back on the table's text for the other kinds, so a change to a time or
 * percentage format there reaches both.
 */
#include "sheet_writer.hpp"

#include "excel_file_writer.hpp"
#include "workbook_writer.hpp"

namespace folharo::convert {

CellFormat CellFormatOf(InferredValue::Kind kind) {
  using Kind = InferredValue::Kind;
  switch (kind) {
    case Kind::kPercent: return {kPercentFormat, "0%"};
    case Kind::kPercentFraction: return {kPercentFractionFormat, "0.00%"};
    case Kind::kDate: return {kDateFormat, "dd/ mmm yy"};
    case Kind::kDateTime:
    // Both kinds share a format without seconds, so 14:30:15 is shown as 14:30.
    case Kind::kDateTimeSeconds: return {kDateTimeFormat, "dd/mm/yy hh:mm"};
    case Kind::kTime: return {kTimeFormat, "hh:mm"};
    case Kind::kTimeSeconds: return {kTimeSecondsFormat, "hh:mm:ss"};
    default: return {0, ""};
  }
}

// The views returned are of string literals, so they outlive `value`.
std::string_view WorkbookFormatOf(const InferredValue& value) {
  using Kind = InferredValue::Kind;
  using Order = InferredValue::DateOrder;
  // By order: ISO, day first, month first.
  const auto by_order = [&](std::string_view iso, std::string_view day_first, std::string_view month_first) {
    return value.order == Order::kDayFirst ? day_first : value.order == Order::kMonthFirst ? month_first : iso;
  };
  switch (value.kind) {
    case Kind::kDate: return by_order("yyyy-mm-dd", "dd/mm/yyyy", "mm/dd/yyyy");
    case Kind::kDateTime: return by_order("yyyy-mm-dd hh:mm", "dd/mm/yyyy hh:mm", "mm/dd/yyyy hh:mm");
    case Kind::kDateTimeSeconds: return by_order("yyyy-mm-dd hh:mm:ss", "dd/mm/yyyy hh:mm:ss", "mm/dd/yyyy hh:mm:ss");
    default: return CellFormatOf(value.kind).text;
  }
}

// The `workbook` flag alone decides: a sheet name, frozen header or filter set without it does not
// select a workbook.
std::unique_ptr<SheetWriter> MakeSheetWriter(const SheetPresentation& presentation) {
  if (presentation.workbook) return std::make_unique<WorkbookWriter>(presentation);
  return std::make_unique<ExcelFileWriter>(presentation);
}

}  // namespace folharo::convert
