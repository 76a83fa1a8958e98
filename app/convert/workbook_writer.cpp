/*
 * Writes converted cells into one workbook through folharo::Workbook, sheet after sheet. Both Open
 * calls set up the file layer and go through Start to the first StartSheet; NextSheet and Close
 * run FinishSheet first, which needs the extent of the cells written so far. Cells come in with
 * rows and columns from 1 and go out from 0, with styles that StyleOf makes once and reuses across
 * sheets. Cell writes answer with a status as a number, which Describe turns into words; the other
 * steps also name the call that failed.
 */
#include "workbook_writer.hpp"

#include <algorithm>

#include "folharo/errors.hpp"
#include "sheet_names.hpp"

namespace folharo::convert {
namespace {

std::int16_t CodeOf(Status status) { return static_cast<std::int16_t>(status); }

std::optional<WriterFailure> Failed(Status status, std::string_view call) {
  if (status == Status::kOk) return std::nullopt;
  return WriterFailure{CodeOf(status), call};
}

}  // namespace

WorkbookWriter::WorkbookWriter(const SheetPresentation& presentation) : presentation_(presentation) {}

std::optional<WriterFailure> WorkbookWriter::Open(OutputFile& output, const std::string& scratch_near) {
  files_ = std::make_shared<WriterFiles>(output, scratch_near);
  return Start(std::string(WriterFiles::kOutputName));
}

std::optional<WriterFailure> WorkbookWriter::Open(std::FILE* stream) {
  files_ = std::make_shared<WriterFiles>(stream);
  return Start(std::string(WriterFiles::kOutputName));
}

std::optional<WriterFailure> WorkbookWriter::Start(const std::string& name) {
  if (const auto failure = Failed(book_.Open(*files_, name), "CreateFile")) return failure;
  // The password is set once the book is open and before its first sheet is added.
  if (presentation_.password) {
    if (const auto failure = Failed(book_.SetFilePassword(*presentation_.password), "SetFilePassword")) return failure;
  }
  return StartSheet();
}

std::optional<WriterFailure> WorkbookWriter::StartSheet() {
  // The count goes up before its use, so the first sheet asks SheetName for number 1.
  SheetResult added = book_.AddSheet(SheetName(presentation_.sheet_name, ++sheets_));
  if (const auto failure = Failed(added.status, "AddSheet")) return failure;
  sheet_ = added.sheet;
  // FinishSheet takes the filter's range from these, so the previous sheet's extent must not carry
  // over.
  last_row_ = last_column_ = 0;
  const std::vector<std::int16_t>& widths = presentation_.column_widths;
  for (std::size_t k = 0; k < widths.size() && k < kWidthColumns; ++k) {
    const auto column = static_cast<std::uint32_t>(k);
    if (const auto failure = Failed(sheet_.SetColumnWidth(column, column, widths[k]), "SetColumnWidth")) {
      return failure;
    }
  }
  if (presentation_.title || presentation_.footer) {
    PageSetup page;
    page.header = presentation_.title.value_or("");
    page.footer = presentation_.footer.value_or("");
    if (const auto failure = Failed(sheet_.SetPageSetup(page), "SetPageSetup")) return failure;
  }
  if (presentation_.protect) {
    if (const auto failure = Failed(sheet_.Protect(), "Protect")) return failure;
  }
  if (presentation_.freeze_header) return Failed(sheet_.FreezePanes(1, 0), "FreezePanes");
  return std::nullopt;
}

// The filter's range is known once the sheet's last cell is: the header row
// over every column written, down to the last row.
std::optional<WriterFailure> WorkbookWriter::FinishSheet() {
  // Zero means that no cell was written here; the subtraction below would give -1, a huge number
  // once unsigned.
  if (!presentation_.autofilter || last_row_ == 0) return std::nullopt;
  // With cells down to row 20 and out to column 4, the filter runs from 0, 0 to 19, 3.
  const auto last_row = static_cast<std::uint32_t>(last_row_ - 1), last_column = static_cast<std::uint32_t>(last_column_ - 1);
  return Failed(sheet_.AutoFilter(0, 0, last_row, last_column), "AutoFilter");
}

// The order matters: StartSheet replaces sheet_ and clears the extent, both of which the filter of
// the old sheet needs.
std::optional<WriterFailure> WorkbookWriter::NextSheet() {
  if (const auto failure = FinishSheet()) return failure;
  return StartSheet();
}

Status WorkbookWriter::StyleOf(const InferredValue& value, bool bold, StyleId& style) {
  // A kind takes kDateOrders slots in a row: kind 2 with order 1 gives 2 * 3 + 1 = 7. The order
  // must stay below 3, or it would reach the next kind's slots.
  const std::size_t slot = static_cast<std::size_t>(value.kind) * kDateOrders + static_cast<std::size_t>(value.order);
  std::optional<StyleId>& kept = bold ? bold_ : styles_[slot];
  if (!kept) {
    Style wanted;
    wanted.font.bold = bold;
    wanted.number_format.text = std::string(WorkbookFormatOf(value));
    const StyleResult added = book_.AddStyle(wanted);
    if (added.status != Status::kOk) return added.status;
    // Kept only on success, so after a failure the next such cell tries again.
    kept = added.style;
  }
  style = *kept;
  return Status::kOk;
}

// Only cells that were accepted widen the extent, and the maximum lets them come in any order.
Status WorkbookWriter::Written(Status status, std::int32_t row, std::int32_t column) {
  if (status == Status::kOk) {
    last_row_ = std::max(last_row_, row);
    last_column_ = std::max(last_column_, column);
  }
  return status;
}

std::int16_t WorkbookWriter::WriteText(std::int32_t row, std::int32_t column, std::string_view text, bool bold) {
  StyleId style;
  if (const Status s = StyleOf({InferredValue::Kind::kText, 0}, bold, style); s != Status::kOk) return CodeOf(s);
  const auto r = static_cast<std::uint32_t>(row - 1), c = static_cast<std::uint32_t>(column - 1);
  return CodeOf(Written(sheet_.Text(r, c, text, style), row, column));
}

std::int16_t WorkbookWriter::WriteInferred(std::int32_t row, std::int32_t column, const InferredValue& value) {
  if (!IsValue(value.kind)) return 0;  // texts go through WriteText, which checks them first
  StyleId style;
  if (const Status s = StyleOf(value, false, style); s != Status::kOk) return CodeOf(s);
  // A date cell holds its day count, a percentage its fraction; the format shows it as written.
  const auto r = static_cast<std::uint32_t>(row - 1), c = static_cast<std::uint32_t>(column - 1);
  return CodeOf(Written(sheet_.Number(r, c, value.value, style), row, column));
}

std::optional<WriterFailure> WorkbookWriter::Close() {
  if (const auto failure = FinishSheet()) return failure;
  return Failed(book_.Close(), "CloseFile");
}

// The system's own error comes first, whatever the code, as it is the most specific; then the
// workbook's file error, then the status's general message. files_ is null until Open.
std::string WorkbookWriter::Describe(std::int16_t code) const {
  if (files_) {
    if (const std::error_code failure = files_->failure()) return failure.message();
  }
  const auto status = static_cast<Status>(code);
  if (status == Status::kFileError) return std::string(error::Description(book_.file_error()));
  return std::string(Message(status));
}

}  // namespace folharo::convert
