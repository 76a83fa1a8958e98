/*
 * Writes one sheet cell by cell through clsExcelFile and turns its nonzero codes into a
 * WriterFailure that names the failed call. Either Open builds the shared WriterFiles and hands
 * over to Start, which creates the file and sets password, fonts, header, footer and column widths
 * before a cell can be written. WriteText and WriteInferred then pass the writer's code straight
 * back, and Close finishes the file and drops the writer. The steps must run in that order, since
 * the write methods and Close use the writer unchecked.
 */
#include "excel_file_writer.hpp"

#include <limits>

#include "folharo/DynamicValue.hpp"
#include "folharo/LocaleRules.hpp"
#include "folharo/errors.hpp"

namespace folharo::convert {
namespace {

constexpr std::int32_t kIntegerCell = 0;
constexpr std::int32_t kNumberCell = 1;
constexpr std::int32_t kTextCell = 2;
constexpr std::int32_t kRegularFont = 0;
constexpr std::int32_t kBoldFont = 64;  // font 1
constexpr std::int32_t kGeneralAlignment = 0;
constexpr std::int32_t kLocked = 64;  // so that --protect protects the cells
constexpr std::int16_t kTrue = -1;
constexpr std::string_view kFontName = "Arial";
constexpr std::int16_t kFontHeight = 10;

// Reads a code out of a variant result: a 16-bit integer as it is, a 32-bit one narrowed, and a
// value of another type as 0, which callers take as success.
std::int16_t ResultOf(const DynamicValue& result) {
  if (const auto* small = std::get_if<std::int16_t>(&result.storage())) return *small;
  if (const auto* large = std::get_if<std::int32_t>(&result.storage())) return static_cast<std::int16_t>(*large);
  return 0;
}

}  // namespace

ExcelFileWriter::ExcelFileWriter(const SheetPresentation& presentation) : presentation_(presentation) {}

std::optional<WriterFailure> ExcelFileWriter::Open(OutputFile& output, const std::string& scratch_near) {
  // Must exist before Start, which hands this object to the writer.
  files_ = std::make_shared<WriterFiles>(output, scratch_near);
  return Start(std::string(WriterFiles::kOutputName));
}

std::optional<WriterFailure> ExcelFileWriter::Open(std::FILE* stream) {
  files_ = std::make_shared<WriterFiles>(stream);
  return Start(std::string(WriterFiles::kOutputName));
}

std::string ExcelFileWriter::Describe(std::int16_t code) const {
  if (files_) {
    // A system failure recorded by the files takes precedence over the writer's code, because its
    // message tells the actual cause.
    if (const std::error_code failure = files_->failure()) return failure.message();
  }
  return std::string(error::Description(code));
}

std::optional<WriterFailure> ExcelFileWriter::Start(const std::string& name) {
  // Values reach the writer typed, so no regional setting of this machine changes them.
  writer_ = std::make_unique<clsExcelFile>(files_, LocaleRules{}, presentation_.format);
  // Zero means success throughout, so the first nonzero code ends the setup and travels up with
  // the call's name.
  if (const std::int16_t e = writer_->CreateFile(name)) return WriterFailure{e, "CreateFile"};
  if (presentation_.password) {
    if (const std::int16_t e = writer_->SetFilePassword(*presentation_.password)) {
      return WriterFailure{e, "SetFilePassword"};
    }
  }
  // Regular first, bold second: kRegularFont and kBoldFont refer to the fonts by this order, so
  // swapping the calls would swap the looks.
  if (const std::int16_t e = writer_->SetFont(kFontName, kFontHeight, 0)) return WriterFailure{e, "SetFont"};
  if (const std::int16_t e = writer_->SetFont(kFontName, kFontHeight, 1)) return WriterFailure{e, "SetFont"};
  if (presentation_.title) {
    if (const std::int16_t e = writer_->SetHeader(*presentation_.title)) return WriterFailure{e, "SetHeader"};
  }
  if (presentation_.footer) {
    if (const std::int16_t e = writer_->SetFooter(*presentation_.footer)) return WriterFailure{e, "SetFooter"};
  }
  const std::vector<std::int16_t>& widths = presentation_.column_widths;
  for (std::size_t k = 0; k < widths.size() && k < kWidthColumns; ++k) {
    // Columns count from 1 here, so widths[0] goes to column 1; widths past kWidthColumns are
    // ignored.
    const auto column = static_cast<std::uint8_t>(k + 1);
    if (const std::int16_t e = ResultOf(writer_->SetColumnWidth(column, column, widths[k]))) {
      return WriterFailure{e, "SetColumnWidth"};
    }
  }
  return std::nullopt;
}

std::int16_t ExcelFileWriter::WriteText(std::int32_t row, std::int32_t column, std::string_view text, bool bold) {
  return writer_->WriteValue(kTextCell, bold ? kBoldFont : kRegularFont, kGeneralAlignment, kLocked, row, column,
                             text);
}

std::int16_t ExcelFileWriter::WriteInferred(std::int32_t row, std::int32_t column, const InferredValue& value) {
  using Kind = InferredValue::Kind;
  switch (value.kind) {
    case Kind::kEmpty:
    // Nothing is written for these two kinds, and 0 reports success.
    case Kind::kText: return 0;  // texts go through WriteText, which checks them first
    case Kind::kInteger:
      // BIFF's INTEGER cell holds an unsigned 16-bit value, the writer's a signed one:
      // 0..32767 suits both; every other integer is an exact double.
      if (value.value >= 0 && value.value <= std::numeric_limits<std::int16_t>::max()) {
        return writer_->WriteValue(kIntegerCell, kRegularFont, kGeneralAlignment, kLocked, row, column,
                                   static_cast<std::int16_t>(value.value));
      }
      // For example 32767 still becomes an integer cell, while 32768 and -1 come here.
      return writer_->WriteValue(kNumberCell, kRegularFont, kGeneralAlignment, kLocked, row, column, value.value);
    case Kind::kNumber:
      return writer_->WriteValue(kNumberCell, kRegularFont, kGeneralAlignment, kLocked, row, column, value.value);
    default:
      // A date cell holds its day count as a double, a percentage its fraction;
      // the format shows it as written.
      return writer_->WriteValue(kNumberCell, kRegularFont, kGeneralAlignment, kLocked, row, column, value.value,
                                 CellFormatOf(value.kind).position);
  }
}

// The options that ask for a second sheet choose a workbook.
std::optional<WriterFailure> ExcelFileWriter::NextSheet() { return WriterFailure{error::kInvalidCall, "NextSheet"}; }

std::optional<WriterFailure> ExcelFileWriter::Close() {
  // Has to precede CloseFile, after which the writer is gone.
  if (presentation_.protect) writer_->ProtectSpreadsheet(kTrue);
  const std::int16_t e = writer_->CloseFile();
  // Released even when CloseFile failed; files_ stays, so Describe can still give the system's
  // reason.
  writer_.reset();
  if (e != 0) return WriterFailure{e, "CloseFile"};
  return std::nullopt;
}

}  // namespace folharo::convert
