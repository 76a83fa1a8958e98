/*
 * Turns a caller's cell, font, margin and layout calls into the records of one spreadsheet format,
 * BIFF2 or BIFF8, fixed at construction. Arguments are range-checked, shifted from 1-based to
 * 0-based and scaled here, then passed to format_, which does the writing; trouble comes back as a
 * result code. CreateFile takes a process-wide file number and opens the output, and CloseFile
 * finishes the file and hands over the page breaks collected in between. Cell values go through a
 * short path when nothing needs converting and through a fully checked one otherwise.
 */
#include "folharo/clsExcelFile.hpp"

#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "api/file_numbers.hpp"
#include "api/value_conversion.hpp"
#include "biff2/worksheet.hpp"
#include "biff8/workbook_writer.hpp"
#include "common/borrowed_output.hpp"
#include "common/c_string.hpp"
#include "common/exception_trap.hpp"
#include "common/format_writer.hpp"
#include "folharo/errors.hpp"

namespace folharo {
namespace {

// Keeps the number of breaks within a signed 16-bit count.
constexpr std::int16_t kMaxPageBreaks = std::numeric_limits<std::int16_t>::max();

// Any value other than kBiff8 gives BIFF2.
std::unique_ptr<FormatWriter> MakeFormat(FileFormat format) {
  if (format == FileFormat::kBiff8) return std::make_unique<biff8::WorkbookWriter>();
  return std::make_unique<biff2::Worksheet>();
}

// The result code as the three size operations deliver it.
DynamicValue AsDynamicResult(std::int16_t code) {
  // The held type differs as well as the number: success is a 16-bit 0, while a failure such as 6
  // is held as a 32-bit integer.
  if (code == 0) return DynamicValue(std::int16_t{0});
  return DynamicValue(std::int32_t{code});
}

// Callers number rows and columns from 1, up to the format's highest;
// records hold them from 0.
std::optional<std::uint16_t> StoredIndex(std::int32_t n, std::int32_t highest) {
  // With highest 16384, 1 is stored as 0 and 16384 as 16383; 0 and 16385 are refused. The cast
  // loses nothing as long as highest is at most 65536.
  if (n < 1 || n > highest) return std::nullopt;
  return static_cast<std::uint16_t>(n - 1);
}

// Takes 64 bits so that a sum of two 32-bit arguments can be tested without overflowing first.
std::optional<std::uint8_t> AsByte(std::int64_t v) {
  if (v < 0 || v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// Points to twips (x 20) or characters to 1/256 (x 256), in a 16-bit field.
std::optional<std::int16_t> Scaled(std::int16_t value, std::int32_t factor) {
  // The product is formed in 32 bits, where it cannot overflow, and tested before narrowing. With
  // factor 20, 1638 gives 32760 and fits, while 1639 gives 32780 and is refused; with factor 256
  // the highest value is 127.
  const std::int32_t product = std::int32_t{value} * factor;
  if (product < std::numeric_limits<std::int16_t>::min() || product > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(product);
}

// The text a value holds as UTF-8, when it holds one as it is.
std::optional<std::string_view> HeldText(const DynamicValue& value) {
  // The view points into the value's own string, so it must be used while that value is alive and
  // unchanged.
  if (const auto* held = std::get_if<std::string>(&value.storage())) return *held;
  return std::nullopt;
}
std::optional<std::string_view> HeldText(std::string_view text) { return text; }
// Chosen for the plain numeric types, which hold no text and must go through ToText.
template <typename Number>
std::optional<std::string_view> HeldText(Number) {
  return std::nullopt;
}

}  // namespace

clsExcelFile::clsExcelFile(FileFormat format) : clsExcelFile(PlatformFileSystem(), PlatformLocaleRules(), format) {}

// limits_ is read from the new format, so format_ has to be initialised before it.
clsExcelFile::clsExcelFile(std::shared_ptr<FileSystem> files, LocaleRules locale, FileFormat format)
    : files_(std::move(files)), locale_(std::move(locale)), format_(MakeFormat(format)), limits_(format_->limits()) {}

// Lets go of an open file without finishing it: held page breaks reach the format only through
// CloseFile.
clsExcelFile::~clsExcelFile() { ReleaseFile(); }

// The is_open test must come before the release, which ends that state. It also keeps a number
// from being given back when no file is open.
void clsExcelFile::ReleaseFile() noexcept {
  if (!format_->is_open()) return;
  format_->Release();
  file_numbers::Release(OutputFileNo);
}

std::int16_t clsExcelFile::CreateFile(std::string FileName) {
  return Trapped([&]() -> std::int16_t {
    // The previous file is let go first, so it is gone even when the new name is then refused.
    // Clearing the breaks keeps those of one file out of the next.
    ReleaseFile();
    PageBreakRows.clear();
    // The file layers take C strings: a name cut at a NUL would be another file's.
    if (!FitsCString(FileName)) return error::kBadFileNumber;
    // Runs before a file number is taken, so a failure here has nothing to undo.
    if (const std::int16_t e = format_->ClearPath(*files_, FileName)) return e;
    return OpenWithNumber([&] { return format_->Open(*files_, FileName); });
  });
}

// There is no path to clear here. The output stays the caller's and must outlive its use by this
// object, whose destructor may still release a file that was never closed.
std::int16_t clsExcelFile::CreateFile(OutputFile& output) {
  return Trapped([&]() -> std::int16_t {
    ReleaseFile();
    PageBreakRows.clear();
    // TemporaryFolder is called inside the lambda, so if it throws, OpenWithNumber still gives the
    // number back.
    return OpenWithNumber(
        [&] { return format_->Open(std::make_unique<BorrowedOutput>(output), *files_, TemporaryFolder()); });
  });
}

// Takes the number before opening and returns it on each way out that leaves no file open: an
// exception or an opening that failed.
template <typename Opening>
std::int16_t clsExcelFile::OpenWithNumber(Opening&& opening) {
  const std::optional<std::int16_t> number = file_numbers::Acquire();
  if (!number) return error::kTooManyFiles;
  OutputFileNo = *number;
  std::int16_t opened;
  try {
    opened = opening();
  } catch (...) {
    // Drops whatever a half-finished opening left behind before the number becomes free for
    // another writer. The exception then goes on to the Trapped call in CreateFile, which makes a
    // result code of it.
    format_->Release();
    file_numbers::Release(OutputFileNo);
    throw;
  }
  // The format's state decides, not the code: the number is kept exactly when a file is open.
  if (!format_->is_open()) file_numbers::Release(OutputFileNo);
  return opened;
}

std::int16_t clsExcelFile::CloseFile() {
  // File numbers start at 1, so 0 means that none was taken; there is nothing to close and that
  // counts as success.
  if (OutputFileNo == 0) return 0;
  const std::int16_t closed = format_->Close(PageBreakRows);
  if (!format_->is_open()) file_numbers::Release(OutputFileNo);  // closed, or the close dropped the handle
  return closed;
}

// Only notes the break in memory; nothing is written until CloseFile. A break inserted before
// CreateFile is lost, since that clears the list. Breaks stay in the order of the calls,
// duplicates included.
std::int16_t clsExcelFile::InsertHorizPageBreak(std::int32_t lRow) {
  return Trapped([&]() -> std::int16_t {
    const std::optional<std::uint16_t> row = StoredIndex(lRow, limits_.rows);
    if (!row) return error::kOverflow;
    if (PageBreakRows.size() == kMaxPageBreaks) return error::kOverflow;
    // A stored row above 32767 keeps its 16 bits but reads as negative: 40000 is held as -25536.
    PageBreakRows.push_back(static_cast<std::int16_t>(*row));
    return 0;
  });
}

// Every check of WriteValue in its order, each conversion, then the format's record.
template <typename Value>
std::int16_t clsExcelFile::WriteCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                     std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                     const Value& value, std::int32_t CellFormat) {
  // The place is checked before the type, so a cell outside the sheet is an overflow even when its
  // ValueType is unknown.
  const std::optional<std::uint16_t> row = StoredIndex(lRow, limits_.rows);
  const std::optional<std::uint16_t> column = StoredIndex(lCol, limits_.columns);
  if (!row || !column) return error::kOverflow;
  // An unknown type writes nothing and still reports success, whatever the attributes are.
  if (ValueType < cell::kInteger || ValueType > cell::kText) return 0;
  const std::optional<std::uint8_t> hidden_locked = AsByte(HiddenLocked);
  // Only the sum has to fit a byte, not each part: 64 + 5 gives 69, and 300 - 100 gives 200 and
  // passes too.
  const std::optional<std::uint8_t> format_and_font = AsByte(std::int64_t{CellFormat} + CellFontUsed);
  const std::optional<std::uint8_t> alignment = AsByte(Alignment);
  if (!hidden_locked || !format_and_font || !alignment) return error::kOverflow;
  const CellAttributes attributes{*hidden_locked, *format_and_font, *alignment};

  switch (ValueType) {
    case cell::kInteger: {
      if constexpr (std::is_same_v<Value, std::int16_t>) {
        return format_->Integer(*row, *column, attributes, value);
      } else {
        // Doubles and numeric texts round half to even, so 2.5 is written as 2, and 40000 returns
        // 6. An error returns before the format is called, so no partial record is left.
        const Converted<std::int16_t> n = ToInt16(value, locale_);
        if (n.error != 0) return n.error;
        return format_->Integer(*row, *column, attributes, n.value);
      }
    }
    case cell::kNumber: {
      if constexpr (std::is_same_v<Value, double>) {
        return format_->Number(*row, *column, attributes, value);
      } else {
        const Converted<double> x = ToDouble(value, locale_);
        if (x.error != 0) return x.error;
        return format_->Number(*row, *column, attributes, x.value);
      }
    }
    default: {
      // A text already held is passed on without a copy; other values are converted below into a
      // local string that lives until Text returns.
      if (const std::optional<std::string_view> held = HeldText(value)) {
        return format_->Text(*row, *column, attributes, *held);
      }
      // Needed at compile time as well: value_conversion.hpp declares no ToText for a string_view.
      if constexpr (std::is_same_v<Value, std::string_view>) {
        return error::kInternal;  // a text always has a text to hand over
      } else {
        const Converted<std::string> text = ToText(value, locale_);
        if (text.error != 0) return text.error;
        return format_->Text(*row, *column, attributes, text.value);
      }
    }
  }
}

template <typename Value>
std::int16_t clsExcelFile::CommonCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, Value value,
                                      std::int32_t CellFormat) noexcept {
  // Most cells pass every check that needs no conversion, tested at once: a
  // place inside the sheet (rows and columns below 1 wrap around to large
  // numbers), attribute bytes that fit, and a value of the kind its ValueType
  // writes. They go to the format straight away; any other takes the checked
  // path, which makes each check in its order.
  const std::uint32_t row = static_cast<std::uint32_t>(lRow) - 1u;
  const std::uint32_t column = static_cast<std::uint32_t>(lCol) - 1u;
  // A negative sum turns into a huge unsigned number, so the single test against 255 refuses both
  // ends of the range.
  const auto format_and_font = static_cast<std::uint64_t>(std::int64_t{CellFormat} + CellFontUsed);
  // The one ValueType that writes this kind of value unconverted. An int16 sent as kNumber, for
  // example, fails the test below and is converted on the checked path.
  constexpr std::int32_t kTypeOfValue = std::is_same_v<Value, std::int16_t> ? cell::kInteger
                                        : std::is_same_v<Value, double>      ? cell::kNumber
                                                                             : cell::kText;
  // The tests are joined with & so that all are evaluated and one branch decides; none depends on
  // another or has a side effect. The OR of the two attributes is at most 255 only if neither has
  // a bit above the low eight, which also rules out negatives: 256 | 1 is 257 and fails.
  if ((row < static_cast<std::uint32_t>(limits_.rows)) & (column < static_cast<std::uint32_t>(limits_.columns)) &
      ((static_cast<std::uint32_t>(HiddenLocked) | static_cast<std::uint32_t>(Alignment)) <= 255u) &
      (format_and_font <= 255u) & (ValueType == kTypeOfValue)) {
    const CellAttributes attributes{static_cast<std::uint8_t>(HiddenLocked), static_cast<std::uint8_t>(format_and_font),
                                    static_cast<std::uint8_t>(Alignment)};
    const auto r = static_cast<std::uint16_t>(row);
    const auto c = static_cast<std::uint16_t>(column);
    // These calls run outside Trapped in a noexcept method, so an exception leaving the format
    // here would end the program.
    if constexpr (kTypeOfValue == cell::kInteger) {
      return format_->Integer(r, c, attributes, value);
    } else if constexpr (kTypeOfValue == cell::kNumber) {
      return format_->Number(r, c, attributes, value);
    } else {
      return format_->Text(r, c, attributes, value);
    }
  }
  // Nothing has been written yet, so the checked path starts over from the original arguments and
  // finds the exact result code.
  return CheckedCell<Value>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

// Out of line, so that the common cell's path stays short.
template <typename Value>
[[gnu::noinline]] std::int16_t clsExcelFile::CheckedCell(std::int32_t ValueType, std::int32_t CellFontUsed,
                                                         std::int32_t Alignment, std::int32_t HiddenLocked,
                                                         std::int32_t lRow, std::int32_t lCol, CellArg<Value> value,
                                                         std::int32_t CellFormat) noexcept {
  // Conversions may allocate and throw; Trapped turns that into a returned code, as this method is
  // noexcept.
  return Trapped([&] { return WriteCell(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat); });
}

std::int16_t clsExcelFile::WriteOtherValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                           std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                           const DynamicValue& value, std::int32_t CellFormat) {
  // The kind of a DynamicValue is known only at run time, so it has no short path.
  return CheckedCell<DynamicValue>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      std::int16_t value, std::int32_t CellFormat) {
  return CommonCell(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      std::int32_t value, std::int32_t CellFormat) {
  // A 32-bit integer matches no record's value type, so it is always converted: as kInteger, 40000
  // returns 6 instead of being cut to 16 bits.
  return CheckedCell<std::int32_t>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      double value, std::int32_t CellFormat) {
  return CommonCell(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      std::string_view value, std::int32_t CellFormat) {
  return CommonCell(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      const char* value, std::int32_t CellFormat) {
  // A null pointer counts as an empty text. Any other pointer must end in a NUL, and the text
  // stops at the first one.
  const std::string_view text = value != nullptr ? std::string_view(value) : std::string_view();
  return WriteValue(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, text, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      const std::string& value, std::int32_t CellFormat) {
  // The view carries the string's length, so a NUL inside the text does not cut it here.
  return WriteValue(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, std::string_view(value), CellFormat);
}

std::int16_t clsExcelFile::SetMargin(std::int32_t Margin, double MarginValue) {
  // Without this test the narrowing could turn one margin into another: 65574 would become 38, the
  // left margin's record number.
  if (Margin < std::numeric_limits<std::int16_t>::min() || Margin > std::numeric_limits<std::int16_t>::max()) {
    return error::kOverflow;
  }
  return format_->SetMargin(static_cast<std::int16_t>(Margin), MarginValue);
}

DynamicValue clsExcelFile::SetColumnWidth(std::uint8_t MinColumn, std::uint8_t MaxColumn, std::int16_t WidthValue) {
  const std::optional<std::int16_t> width = Scaled(WidthValue, 256);
  // Column 0 must be refused before the subtraction, as it would become 255 in a byte. Columns 1
  // to 255 are passed on as 0 to 254, and a width of 10 as 2560.
  if (MinColumn == 0 || MaxColumn == 0 || !width) return AsDynamicResult(error::kOverflow);
  return AsDynamicResult(
      format_->SetColumnWidth(static_cast<std::uint8_t>(MinColumn - 1), static_cast<std::uint8_t>(MaxColumn - 1), *width));
}

std::int16_t clsExcelFile::SetFont(std::string_view FontName, std::int16_t FontHeight, std::int32_t FontFormat) {
  // A 10-point font is passed on as 200 twips.
  const std::optional<std::int16_t> height = Scaled(FontHeight, 20);
  const std::optional<std::uint8_t> flags = AsByte(FontFormat);
  if (!height || !flags) return error::kOverflow;
  return format_->SetFont(FontName, *height, *flags);
}

std::int16_t clsExcelFile::SetHeader(std::string_view HeaderText) {
  return format_->SetHeader(HeaderText);
}

std::int16_t clsExcelFile::SetFooter(std::string_view FooterText) {
  return format_->SetFooter(FooterText);
}

std::int16_t clsExcelFile::SetFilePassword(std::string_view PasswordText) {
  return format_->SetFilePassword(PasswordText);
}

// The two properties report nothing: a failure stays with the file and
// CloseFile returns it.
void clsExcelFile::PrintGridLines(std::int16_t newvalue) {
  // Only kTrue switches the property on; any other number, nonzero or not, switches it off.
  format_->PrintGridLines(newvalue == cell::kTrue);
}

void clsExcelFile::ProtectSpreadsheet(std::int16_t newvalue) {
  // Compared with kTrue in the same way, so 2 does not protect the sheet.
  format_->ProtectSpreadsheet(newvalue == cell::kTrue);
}

std::int16_t clsExcelFile::WriteDefaultFormats() {
  format_->WriteDefaultFormats();
  // The 0 is fixed and not taken from the format, so it does not tell whether the formats were
  // written.
  return 0;
}

// Gives the two bytes of the number, low byte first: 258 becomes 02 01 and -2 becomes FE FF. The
// string has length 2 even when a byte is zero, so it must not be handled as a C string.
std::string clsExcelFile::MKI(std::int16_t x) const {
  const auto bits = static_cast<std::uint16_t>(x);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

DynamicValue clsExcelFile::SetDefaultRowHeight(std::int16_t HeightValue) {
  // 15 points become 300 twips; anything above 1638 is an overflow.
  const std::optional<std::int16_t> height = Scaled(HeightValue, 20);
  if (!height) return AsDynamicResult(error::kOverflow);
  return AsDynamicResult(format_->SetDefaultRowHeight(*height));
}

DynamicValue clsExcelFile::SetRowHeight(std::int32_t lRow, std::int16_t HeightValue) {
  const std::optional<std::uint16_t> row = StoredIndex(lRow, limits_.rows);
  const std::optional<std::int16_t> height = Scaled(HeightValue, 20);
  // Both arguments are checked before the format is called, and either one gives the same overflow
  // code.
  if (!row || !height) return AsDynamicResult(error::kOverflow);
  return AsDynamicResult(format_->SetRowHeight(*row, *height));
}

// The span looks into the live list: a later InsertHorizPageBreak or CreateFile can invalidate it.
std::span<const std::int16_t> clsExcelFile::HeldPageBreaks() const { return PageBreakRows; }

}  // namespace folharo
