/*
 * Maps inferred kinds to number formats and picks the writer for a conversion. The position and
 * the text in a CellFormat must name the same format, since WorkbookWriter uses the text alone.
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
    case Kind::kDateTimeSeconds: return {kDateTimeFormat, "dd/mm/yy hh:mm"};
    case Kind::kTime: return {kTimeFormat, "hh:mm"};
    case Kind::kTimeSeconds: return {kTimeSecondsFormat, "hh:mm:ss"};
    // Integers, other numbers, texts and empty fields have no format of their own and stay
    // General.
    default: return {0, ""};
  }
}

std::unique_ptr<SheetWriter> MakeSheetWriter(const SheetPresentation& presentation) {
  if (presentation.workbook) return std::make_unique<WorkbookWriter>(presentation);
  return std::make_unique<ExcelFileWriter>(presentation);
}

}  // namespace folharo::convert
