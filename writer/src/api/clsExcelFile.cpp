#include "folharo/clsExcelFile.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "biff2/worksheet.hpp"
#include "biff8/workbook.hpp"
#include "common/c_string.hpp"
#include "common/cell_styles.hpp"
#include "api/file_numbers.hpp"
#include "folharo/errors.hpp"
#include "common/format_limits.hpp"
#include "common/format_table.hpp"
#include "biff2/records.hpp"
#include "common/text_codec.hpp"
#include "api/value_conversion.hpp"
#include "biff2/xor_obfuscation.hpp"

namespace folharo {
namespace {

constexpr std::uint16_t kWindowsLatin1 = 1252;  // the code page of every text the writer writes
constexpr std::int16_t kMaxPageBreaks = std::numeric_limits<std::int16_t>::max();
constexpr std::size_t kMaxShortText = 255;
constexpr std::size_t kMaxPasswordLength = 15;

// Runs an operation so that no exception leaves it.
template <typename Operation>
std::int16_t Trapped(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return error::kOutOfMemory;
  } catch (...) {
    return error::kInternal;
  }
}

// The result code as the three size operations deliver it.
DynamicValue AsDynamicResult(std::int16_t code) {
  if (code == 0) return DynamicValue(std::int16_t{0});
  return DynamicValue(std::int32_t{code});
}

// Callers number rows and columns from 1, up to the format's highest;
// records hold them from 0.
std::optional<std::uint16_t> StoredIndex(std::int32_t n, std::int32_t highest) {
  if (n < 1 || n > highest) return std::nullopt;
  return static_cast<std::uint16_t>(n - 1);
}

std::optional<std::uint8_t> AsByte(std::int64_t v) {
  if (v < 0 || v > 255) return std::nullopt;
  return static_cast<std::uint8_t>(v);
}

// Points to twips (x 20) or characters to 1/256 (x 256), in a 16-bit field.
std::optional<std::int16_t> Scaled(std::int16_t value, std::int32_t factor) {
  const std::int32_t product = std::int32_t{value} * factor;
  if (product < std::numeric_limits<std::int16_t>::min() || product > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(product);
}

// The code-page bytes of a text that a record carries with a length byte.
class ShortText {
 public:
  // False for malformed UTF-8 or more than 255 characters.
  bool Encode(std::string_view utf8) {
    const std::optional<std::size_t> size = EncodeWindows1252(utf8, bytes_);
    size_ = size.value_or(0);
    return size.has_value();
  }
  std::string_view bytes() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kMaxShortText> bytes_;
  std::size_t size_ = 0;
};

}  // namespace

clsExcelFile::clsExcelFile(FileFormat format) : clsExcelFile(PlatformFileSystem(), PlatformLocaleRules(), format) {}

clsExcelFile::clsExcelFile(std::shared_ptr<FileSystem> files, LocaleRules locale, FileFormat format)
    : BofHeader{0x0009, 0x0004, 0x0002, 0x0010},
      EofHeader{0x000A, 0x0000},
      format_(format),
      highest_row_(LimitsOf(format).rows),
      highest_column_(LimitsOf(format).columns),
      files_(std::move(files)),
      locale_(std::move(locale)),
      sheet_(std::make_unique<Biff2Worksheet>()) {}

clsExcelFile::~clsExcelFile() { ReleaseFile(); }

void clsExcelFile::ReleaseFile() noexcept {
  if (workbook_) {
    workbook_.reset();
    file_numbers::Release(OutputFileNo);
  }
  if (!sheet_->is_open()) return;
  sheet_->Release();
  file_numbers::Release(OutputFileNo);
}

template <typename Record>
std::int16_t clsExcelFile::WriteRecord(const Record& record) {
  return sheet_->Write(record);
}

std::int16_t clsExcelFile::CreateFile(std::string FileName) {
  return Trapped([&]() -> std::int16_t {
    ReleaseFile();
    password_set_ = false;
    // The file layers take C strings: a name cut at a NUL would be another file's.
    if (!FitsCString(FileName)) return error::kBadFileNumber;
    if (files_->IsOrdinaryFile(FileName)) {
      if (const std::int16_t e = files_->Delete(FileName)) return e;
    }
    const std::optional<std::int16_t> number = file_numbers::Acquire();
    if (!number) return error::kTooManyFiles;
    OutputFileNo = *number;
    if (format_ == FileFormat::kBiff8) {
      biff8::OpenedWorkbook opened;
      try {
        opened = biff8::Workbook::Open(*files_, FileName);
      } catch (...) {
        file_numbers::Release(OutputFileNo);
        throw;
      }
      if (opened.error != 0) {
        file_numbers::Release(OutputFileNo);
        return opened.error;
      }
      workbook_ = std::move(opened.workbook);
      PageBreakRows.assign(1, 0);
      PageBreakCount = 0;
      return 0;
    }
    try {
      OpenResult opened = files_->Open(FileName);
      if (opened.error != 0 || !opened.file) {
        file_numbers::Release(OutputFileNo);
        return opened.error != 0 ? opened.error : error::kPathFileAccess;
      }
      sheet_->Open(opened.file);
    } catch (...) {
      file_numbers::Release(OutputFileNo);  // a throwing file layer, or no memory for the buffer
      throw;
    }

    if (const std::int16_t e = WriteRecord(records::Words{BofHeader[0], std::span(BofHeader).subspan(2)})) return e;
    if (const std::int16_t e = WriteRecord(records::CodePage{kWindowsLatin1})) return e;
    WriteDefaultFormats();
    PageBreakRows.assign(1, 0);
    PageBreakCount = 0;
    return 0;
  });
}

std::int16_t clsExcelFile::CloseFile() {
  return Trapped([&]() -> std::int16_t {
    if (OutputFileNo == 0) return 0;
    if (workbook_) {
      const std::int16_t closed = workbook_->Close(HeldPageBreaks());
      if (closed == 0) ReleaseFile();
      return closed;
    }
    if (!sheet_->is_open()) return error::kBadFileNumber;
    if (PageBreakCount > 0) {
      // Sorted as the unsigned 16-bit values they are; slot 0 is a placeholder and stays put.
      std::sort(PageBreakRows.begin() + 1, PageBreakRows.end(), [](std::int16_t a, std::int16_t b) {
        return static_cast<std::uint16_t>(a) < static_cast<std::uint16_t>(b);
      });
      const std::int32_t length = 2 * std::int32_t{PageBreakCount} + 2;
      if (length > std::numeric_limits<std::int16_t>::max()) return error::kOverflow;
      PageBreakHeader[0] = records::kHorizontalPageBreaks;
      PageBreakHeader[1] = static_cast<std::uint16_t>(length);
      PageBreakHeader[2] = static_cast<std::uint16_t>(PageBreakCount);

      std::string body = MKI(static_cast<std::int16_t>(PageBreakHeader[2]));
      body.reserve(PageBreakHeader[1]);
      for (std::size_t k = 1; k < PageBreakRows.size(); ++k) body += MKI(PageBreakRows[k]);
      if (const std::int16_t e = WriteRecord(records::Raw{PageBreakHeader[0], body})) return e;
    }
    if (const std::int16_t e = WriteRecord(records::Words{EofHeader[0], {}})) return e;
    const std::int16_t closed = sheet_->Close();
    if (!sheet_->is_open()) file_numbers::Release(OutputFileNo);  // closed, or the close failed and dropped the handle
    return closed;
  });
}

std::int16_t clsExcelFile::InsertHorizPageBreak(std::int32_t lRow) {
  return Trapped([&]() -> std::int16_t {
    const std::optional<std::uint16_t> row = StoredIndex(lRow, highest_row_);
    if (!row) return error::kOverflow;
    if (PageBreakCount == kMaxPageBreaks) return error::kOverflow;
    try {
      if (PageBreakRows.empty()) PageBreakRows.push_back(0);
      PageBreakRows.push_back(static_cast<std::int16_t>(*row));
    } catch (const std::bad_alloc&) {
      PageBreakRows.resize(std::min<std::size_t>(PageBreakRows.size(), std::size_t{1} + PageBreakCount));
      return error::kOutOfMemory;
    }
    ++PageBreakCount;
    return 0;
  });
}

namespace {

// The text a value holds as UTF-8, when it holds one as it is.
std::optional<std::string_view> HeldText(const DynamicValue& value) {
  if (const auto* held = std::get_if<std::string>(&value.storage())) return *held;
  return std::nullopt;
}
std::optional<std::string_view> HeldText(std::string_view text) { return text; }
template <typename Number>
std::optional<std::string_view> HeldText(Number) {
  return std::nullopt;
}

// A cell of a BIFF8 workbook, after the shared row and column checks: the same
// attribute checks and value conversions as BIFF2, in the same order.
template <typename Value>
std::int16_t WriteWorkbookCell(biff8::Workbook& workbook, const LocaleRules& locale, std::int32_t ValueType,
                               std::uint16_t row, std::uint16_t column, std::optional<std::uint8_t> hidden_locked,
                               std::optional<std::uint8_t> format_and_font, std::optional<std::uint8_t> alignment,
                               const Value& value) {
  if (!hidden_locked || !format_and_font || !alignment) return error::kOverflow;
  const CellAttributes attributes{*hidden_locked, *format_and_font, *alignment};
  switch (ValueType) {
    case 0: {
      const Converted<std::int16_t> n = ToInt16(value, locale);
      if (n.error != 0) return n.error;
      return workbook.Integer(row, column, attributes, n.value);
    }
    case 1: {
      const Converted<double> x = ToDouble(value, locale);
      if (x.error != 0) return x.error;
      return workbook.Number(row, column, attributes, x.value);
    }
    default: {
      if (const std::optional<std::string_view> held = HeldText(value)) {
        return workbook.Text(row, column, attributes, *held);
      }
      if constexpr (!std::is_same_v<Value, std::string_view>) {
        const Converted<std::string> converted = ToText(value, locale);
        if (converted.error != 0) return converted.error;
        return workbook.Text(row, column, attributes, converted.value);
      }
      return error::kInternal;  // a text always has a text to hand over
    }
  }
}

// The common cells of a workbook, handed over straight away: ValueType 0 with
// a 16-bit integer, 1 with a double, 2 with a text; nullopt for any other.
template <typename Value>
std::optional<std::int16_t> WorkbookDirect(biff8::Workbook& workbook, std::int32_t value_type, std::uint16_t row,
                                           std::uint16_t column, CellAttributes attributes, const Value& value) {
  if constexpr (std::is_same_v<Value, std::int16_t>) {
    if (value_type == 0) return workbook.Integer(row, column, attributes, value);
  } else if constexpr (std::is_same_v<Value, double>) {
    if (value_type == 1) return workbook.Number(row, column, attributes, value);
  } else if constexpr (std::is_same_v<Value, std::string_view>) {
    if (value_type == 2) return workbook.Text(row, column, attributes, value);
  }
  return std::nullopt;
}

// The common cells, which Biff2Worksheet writes straight away: ValueType 0
// with a 16-bit integer, 1 with a double, 2 with a text.
bool TryDirect(Biff2Worksheet& sheet, std::int32_t value_type, std::uint32_t row, std::uint32_t column,
               std::uint32_t attributes, std::int16_t value) {
  return value_type == 0 && sheet.TryInteger(row, column, attributes, value);
}
bool TryDirect(Biff2Worksheet& sheet, std::int32_t value_type, std::uint32_t row, std::uint32_t column,
               std::uint32_t attributes, double value) {
  return value_type == 1 && sheet.TryNumber(row, column, attributes, value);
}
bool TryDirect(Biff2Worksheet& sheet, std::int32_t value_type, std::uint32_t row, std::uint32_t column,
               std::uint32_t attributes, std::string_view text) {
  return value_type == 2 && sheet.TryLabel(row, column, attributes, text);
}
// A 32-bit integer has its range to check: the checked path.
bool TryDirect(Biff2Worksheet&, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t) {
  return false;
}

}  // namespace

template <typename Value>
std::int16_t clsExcelFile::WriteCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                     std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                     CellArg<Value> value, std::int32_t CellFormat) {
  // The checks that need no value, in one test: a cell inside the sheet (rows
  // and columns below 1 wrap around to large numbers) with attribute bytes
  // that fit. The worksheet makes the rest of them (ValueType and value, a
  // known attribute set, room in the buffer of a healthy, unobfuscated file)
  // and writes the cell. Every other cell, and a BIFF8 workbook's, goes on
  // with a jump to a function of its own, so this path needs no stack frame.
  const std::uint32_t row = static_cast<std::uint32_t>(lRow) - 1u;
  const std::uint32_t column = static_cast<std::uint32_t>(lCol) - 1u;
  const auto format_and_font = static_cast<std::uint64_t>(std::int64_t{CellFormat} + CellFontUsed);
  if ((row < static_cast<std::uint32_t>(highest_row_)) & (column < static_cast<std::uint32_t>(highest_column_)) &
      ((static_cast<std::uint32_t>(HiddenLocked) | static_cast<std::uint32_t>(Alignment)) <= 255u) &
      (format_and_font <= 255u)) {
    if (workbook_) {
      return WorkbookCell<Value>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
    }
    const std::uint32_t attributes = Biff2Worksheet::AttributeKey(static_cast<std::uint32_t>(HiddenLocked),
                                                                  static_cast<std::uint32_t>(format_and_font),
                                                                  static_cast<std::uint32_t>(Alignment));
    if (TryDirect(*sheet_, ValueType, row, column, attributes, value)) return 0;
  }
  return CheckedCell<Value>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

// A workbook's cell inside the sheet with attribute bytes that fit: its
// common cells straight away, any other through TrappedWorkbookCell.
template <typename Value>
[[gnu::noinline]] std::int16_t clsExcelFile::WorkbookCell(std::int32_t ValueType, std::int32_t CellFontUsed,
                                                          std::int32_t Alignment, std::int32_t HiddenLocked,
                                                          std::int32_t lRow, std::int32_t lCol, CellArg<Value> value,
                                                          std::int32_t CellFormat) {
  return TrappedWorkbookCell<Value>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

template <typename Value>
[[gnu::noinline]] std::int16_t clsExcelFile::TrappedWorkbookCell(std::int32_t ValueType, std::int32_t CellFontUsed,
                                                                 std::int32_t Alignment, std::int32_t HiddenLocked,
                                                                 std::int32_t lRow, std::int32_t lCol,
                                                                 CellArg<Value> value, std::int32_t CellFormat) {
  const CellAttributes attributes{static_cast<std::uint8_t>(HiddenLocked),
                                  static_cast<std::uint8_t>(std::int64_t{CellFormat} + CellFontUsed),
                                  static_cast<std::uint8_t>(Alignment)};
  std::optional<std::int16_t> done;
  const std::int16_t code = Trapped([&]() -> std::int16_t {
    done = WorkbookDirect(*workbook_, ValueType, static_cast<std::uint16_t>(lRow - 1),
                          static_cast<std::uint16_t>(lCol - 1), attributes, value);
    return done.value_or(0);
  });
  if (done || code != 0) return code;
  return CheckedCell<Value>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

// Out of line, with its trap, so that the common cell's path stays short.
template <typename Value>
[[gnu::noinline]] std::int16_t clsExcelFile::CheckedCell(std::int32_t ValueType, std::int32_t CellFontUsed,
                                                         std::int32_t Alignment, std::int32_t HiddenLocked,
                                                         std::int32_t lRow, std::int32_t lCol, CellArg<Value> value,
                                                         std::int32_t CellFormat) {
  return Trapped([&] { return UntrappedCell(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat); });
}

// Every check of WriteValue in its order, then the format's record.
template <typename Value>
std::int16_t clsExcelFile::UntrappedCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                       std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                       const Value& value, std::int32_t CellFormat) {
  const std::optional<std::uint16_t> row = StoredIndex(lRow, highest_row_);
  const std::optional<std::uint16_t> column = StoredIndex(lCol, highest_column_);
  if (!row || !column) return error::kOverflow;
  if (ValueType < 0 || ValueType > 2) return 0;
  if (workbook_) {
    return WriteWorkbookCell(*workbook_, locale_, ValueType, *row, *column, AsByte(HiddenLocked),
                             AsByte(std::int64_t{CellFormat} + CellFontUsed), AsByte(Alignment), value);
  }

  ShortText text;
  if (ValueType == 2) {
    if (const std::optional<std::string_view> held = HeldText(value)) {
      if (!text.Encode(*held)) return error::kOverflow;
    } else if constexpr (!std::is_same_v<Value, std::string_view>) {
      const Converted<std::string> converted = ToText(value, locale_);
      if (converted.error != 0) return converted.error;
      if (!text.Encode(converted.value)) return error::kOverflow;
    }
  }

  const std::optional<std::uint8_t> hidden_locked = AsByte(HiddenLocked);
  const std::optional<std::uint8_t> format_and_font = AsByte(std::int64_t{CellFormat} + CellFontUsed);
  const std::optional<std::uint8_t> alignment = AsByte(Alignment);
  if (!hidden_locked || !format_and_font || !alignment) return error::kOverflow;
  const CellAttributes attributes{*hidden_locked, *format_and_font, *alignment};

  // Every check is done: what remains is the format's own record.
  switch (ValueType) {
    case 0: {
      const Converted<std::int16_t> n = ToInt16(value, locale_);
      if (n.error != 0) return n.error;
      return sheet_->Integer(*row, *column, attributes, n.value);
    }
    case 1: {
      const Converted<double> x = ToDouble(value, locale_);
      if (x.error != 0) return x.error;
      return sheet_->Number(*row, *column, attributes, x.value);
    }
    default:
      return sheet_->Label(*row, *column, attributes, text.bytes());
  }
}

std::int16_t clsExcelFile::WriteDynamicValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                             std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                             const DynamicValue& value, std::int32_t CellFormat) {
  return CheckedCell<DynamicValue>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      std::int16_t value, std::int32_t CellFormat) {
  return WriteCell<std::int16_t>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      std::int32_t value, std::int32_t CellFormat) {
  return WriteCell<std::int32_t>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      double value, std::int32_t CellFormat) {
  return WriteCell<double>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      std::string_view value, std::int32_t CellFormat) {
  return WriteCell<std::string_view>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      const char* value, std::int32_t CellFormat) {
  const std::string_view text = value != nullptr ? std::string_view(value) : std::string_view();
  return WriteCell<std::string_view>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, text, CellFormat);
}

std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                                      std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                                      const std::string& value, std::int32_t CellFormat) {
  return WriteCell<std::string_view>(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, std::string_view(value), CellFormat);
}

std::int16_t clsExcelFile::SetMargin(std::int32_t Margin, double MarginValue) {
  return Trapped([&]() -> std::int16_t {
    if (Margin < std::numeric_limits<std::int16_t>::min() || Margin > std::numeric_limits<std::int16_t>::max()) {
      return error::kOverflow;
    }
    if (workbook_) return workbook_->SetMargin(static_cast<std::int16_t>(Margin), MarginValue);
    return WriteRecord(records::Margin{static_cast<std::uint16_t>(Margin), MarginValue});
  });
}

DynamicValue clsExcelFile::SetColumnWidth(std::uint8_t MinColumn, std::uint8_t MaxColumn, std::int16_t WidthValue) {
  return AsDynamicResult(Trapped([&]() -> std::int16_t {
    const std::optional<std::int16_t> width = Scaled(WidthValue, 256);
    if (MinColumn == 0 || MaxColumn == 0 || !width) return error::kOverflow;
    if (workbook_) return workbook_->SetColumnWidth(MinColumn - 1, MaxColumn - 1, *width);
    return WriteRecord(records::ColWidth{static_cast<std::uint8_t>(MinColumn - 1), static_cast<std::uint8_t>(MaxColumn - 1), *width});
  }));
}

std::int16_t clsExcelFile::SetFont(std::string_view FontName, std::int16_t FontHeight, std::int32_t FontFormat) {
  return Trapped([&]() -> std::int16_t {
    const std::optional<std::int16_t> height = Scaled(FontHeight, 20);
    const std::optional<std::uint8_t> flags = AsByte(FontFormat);
    if (!height || !flags) return error::kOverflow;
    if (workbook_) return workbook_->SetFont(FontName, *height, *flags);
    ShortText name;
    if (!name.Encode(FontName)) return error::kOverflow;
    return WriteRecord(records::Font{*height, *flags, name.bytes()});
  });
}

std::int16_t clsExcelFile::WriteShortTextRecord(std::uint16_t number, std::string_view utf8) {
  return Trapped([&]() -> std::int16_t {
    if (workbook_) return number == records::kHeader ? workbook_->SetHeader(utf8) : workbook_->SetFooter(utf8);
    ShortText text;
    if (!text.Encode(utf8)) return error::kOverflow;
    return WriteRecord(records::ShortTextRecord{number, text.bytes()});
  });
}

std::int16_t clsExcelFile::SetHeader(std::string_view HeaderText) {
  return WriteShortTextRecord(records::kHeader, HeaderText);
}

std::int16_t clsExcelFile::SetFooter(std::string_view FooterText) {
  return WriteShortTextRecord(records::kFooter, FooterText);
}

std::int16_t clsExcelFile::SetFilePassword(std::string_view PasswordText) {
  return Trapped([&]() -> std::int16_t {
    if (workbook_) return workbook_->SetFilePassword(PasswordText);
    const std::optional<std::string> password = ToWindows1252(PasswordText, Unmappable::kRefuse);
    if (!password || password->empty() || password->size() > kMaxPasswordLength) return error::kOverflow;
    if (password_set_) return error::kInvalidCall;
    const XorObfuscation obfuscation(*password);
    if (const std::int16_t e = WriteRecord(records::FilePass{obfuscation.key(), obfuscation.verifier()})) return e;
    sheet_->Obfuscate(obfuscation);
    password_set_ = true;
    return 0;
  });
}

void clsExcelFile::WriteFlagRecord(std::uint16_t number, std::int16_t newvalue) {
  // The failure is not reported here; it stays with the file and CloseFile returns it.
  Trapped([&] { return WriteRecord(records::Flag{number, newvalue == -1}); });
}

void clsExcelFile::PrintGridLines(std::int16_t newvalue) {
  if (workbook_) return workbook_->PrintGridLines(newvalue == -1);
  WriteFlagRecord(records::kPrintGridLines, newvalue);
}

void clsExcelFile::ProtectSpreadsheet(std::int16_t newvalue) {
  if (workbook_) return workbook_->ProtectSpreadsheet(newvalue == -1);
  WriteFlagRecord(records::kProtect, newvalue);
}

std::int16_t clsExcelFile::WriteDefaultFormats() {
  if (workbook_) return 0;  // a workbook always carries the table
  // A failed write ends the table; the failure stays with the file for CloseFile.
  Trapped([&]() -> std::int16_t {
    if (const std::int16_t e = WriteRecord(records::FormatCount{kFormatCountValue})) return e;
    for (std::string_view format : kBuiltInFormats) {
      if (const std::int16_t e = WriteRecord(records::ShortTextRecord{records::kFormat, format})) return e;
    }
    return 0;
  });
  return 0;
}

std::string clsExcelFile::MKI(std::int16_t x) const {
  const auto bits = static_cast<std::uint16_t>(x);
  return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

DynamicValue clsExcelFile::SetDefaultRowHeight(std::int16_t HeightValue) {
  return AsDynamicResult(Trapped([&]() -> std::int16_t {
    const std::optional<std::int16_t> height = Scaled(HeightValue, 20);
    if (!height) return error::kOverflow;
    if (workbook_) return workbook_->SetDefaultRowHeight(*height);
    return WriteRecord(records::DefaultRowHeight{*height});
  }));
}

DynamicValue clsExcelFile::SetRowHeight(std::int32_t lRow, std::int16_t HeightValue) {
  return AsDynamicResult(Trapped([&]() -> std::int16_t {
    const std::optional<std::uint16_t> row = StoredIndex(lRow, highest_row_);
    const std::optional<std::int16_t> height = Scaled(HeightValue, 20);
    if (!row || !height) return error::kOverflow;
    if (workbook_) return workbook_->SetRowHeight(*row, *height);
    return WriteRecord(records::Row{*row, *height});
  }));
}

std::span<const std::int16_t> clsExcelFile::HeldPageBreaks() const {
  if (PageBreakRows.empty()) return {};
  return std::span(PageBreakRows).subspan(1);
}

}  // namespace folharo
