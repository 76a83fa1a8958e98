// folharo_excel_file: the handle over clsExcelFile. clsExcelFile throws
// nothing itself; the guard here covers the conversions of the arguments
// (a path or text copied into a std::string).

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "capi/handles.hpp"
#include "common/exception_trap.hpp"
#include "folharo/errors.hpp"

namespace folharo::capi {
namespace {

// An exception gives the codes clsExcelFile's own calls give for one: 7, or 57.
template <typename Operation>
std::int16_t OnFile(folharo_excel_file* file, Operation&& operation) noexcept {
  // A null handle gives the same code as a null text below, so a caller cannot tell the two apart
  // by the number. The check comes before Trapped because the lambda dereferences the handle.
  if (file == nullptr) return error::kInvalidCall;
  // Trapped runs the lambda and turns an exception into a code. The lambda captures by reference,
  // which is enough because it runs within this call.
  return Trapped([&] { return operation(file->file); });
}

// The text operations also refuse a null text.
template <typename Operation>
std::int16_t OnFile(folharo_excel_file* file, const char* text, Operation&& operation) noexcept {
  // The text is checked before the operation exists as a call, since the callers' lambdas build a
  // std::string or string_view from the pointer, and neither may be built from null. A refused
  // text therefore leaves the handle untouched: an open file stays open with its callback.
  if (text == nullptr) return error::kInvalidCall;
  return OnFile(file, std::forward<Operation>(operation));
}

// SetColumnWidth's and the row heights' result: the 16-bit 0 or a 32-bit error number.
std::int16_t ResultCode(const DynamicValue& result) {
  // The alternative held by the variant decides. A 16-bit value goes out as it is, and a 32-bit
  // error number such as 52 is narrowed to 16 bits without change.
  if (const auto* code = std::get_if<std::int16_t>(&result.storage())) return *code;
  if (const auto* code = std::get_if<std::int32_t>(&result.storage())) return static_cast<std::int16_t>(*code);
  // Reached when the result holds neither integer type; it keeps a value of another type from
  // passing as success.
  return error::kInternal;
}

}  // namespace
}  // namespace folharo::capi

using folharo::clsExcelFile;
using folharo::capi::OnFile;
using folharo::capi::ResultCode;

extern "C" {

// The format is checked before anything is allocated. An unknown format and a failed construction
// both give null, so the caller learns that there is no handle but not why.
folharo_excel_file* folharo_excel_file_new(int format) noexcept {
  if (format != FOLHARO_FORMAT_BIFF2 && format != FOLHARO_FORMAT_BIFF8) return nullptr;
  try {
    return new folharo_excel_file(format == FOLHARO_FORMAT_BIFF8 ? folharo::FileFormat::kBiff8
                                                                 : folharo::FileFormat::kBiff2);
  } catch (...) {
    return nullptr;
  }
}

// Members are destroyed in reverse order of declaration: the clsExcelFile goes first and the
// callback output after it, so a file still open never outlives its output. Deleting null does
// nothing.
void folharo_excel_file_free(folharo_excel_file* file) noexcept { delete file; }

// The callback of a file still open stays until CreateFile has released that file.
int16_t folharo_excel_file_create(folharo_excel_file* file, const char* path) noexcept {
  return OnFile(file, path, [&](clsExcelFile& f) {
    // Moving the callback out leaves file->output null, as a file opened by path has none.
    // `previous` is destroyed after the return value has been computed, so the old callback lives
    // through CreateFile.
    const auto previous = std::move(file->output);
    return f.CreateFile(path);
  });
}

int16_t folharo_excel_file_create_writer(folharo_excel_file* file, folharo_write_function write, void* user) noexcept {
  if (write == nullptr) return folharo::error::kInvalidCall;
  return OnFile(file, [&](clsExcelFile& f) {
    // make_unique runs before the exchange. When it throws for lack of memory, the handle still
    // has its former callback and the open file is undisturbed. Otherwise the new output is in
    // place before CreateFile receives it, and the former one lives until this lambda ends.
    const auto previous = std::exchange(file->output, std::make_unique<folharo::capi::CallbackOutput>(write, user));
    return f.CreateFile(*file->output);
  });
}

int16_t folharo_excel_file_close(folharo_excel_file* file) noexcept {
  // The callback output is not dropped here. It stays in the handle until the next create call or
  // the free, so it is there for whatever CloseFile writes.
  return OnFile(file, [](clsExcelFile& f) { return f.CloseFile(); });
}

int16_t folharo_excel_file_insert_horiz_page_break(folharo_excel_file* file, int32_t row) noexcept {
  return OnFile(file, [&](clsExcelFile& f) { return f.InsertHorizPageBreak(row); });
}

int16_t folharo_excel_file_write_int16(folharo_excel_file* file, int32_t value_type, int32_t font, int32_t alignment,
                                       int32_t hidden_locked, int32_t row, int32_t column, int16_t value,
                                       int32_t cell_format) noexcept {
  // The value's static type travels with it: an int16_t here, an int32_t or a double in the two
  // functions below. Widening it on the way would hand WriteValue another type of value.
  return OnFile(file, [&](clsExcelFile& f) {
    return f.WriteValue(value_type, font, alignment, hidden_locked, row, column, value, cell_format);
  });
}

int16_t folharo_excel_file_write_int32(folharo_excel_file* file, int32_t value_type, int32_t font, int32_t alignment,
                                       int32_t hidden_locked, int32_t row, int32_t column, int32_t value,
                                       int32_t cell_format) noexcept {
  return OnFile(file, [&](clsExcelFile& f) {
    return f.WriteValue(value_type, font, alignment, hidden_locked, row, column, value, cell_format);
  });
}

int16_t folharo_excel_file_write_double(folharo_excel_file* file, int32_t value_type, int32_t font, int32_t alignment,
                                        int32_t hidden_locked, int32_t row, int32_t column, double value,
                                        int32_t cell_format) noexcept {
  return OnFile(file, [&](clsExcelFile& f) {
    return f.WriteValue(value_type, font, alignment, hidden_locked, row, column, value, cell_format);
  });
}

int16_t folharo_excel_file_write_text(folharo_excel_file* file, int32_t value_type, int32_t font, int32_t alignment,
                                      int32_t hidden_locked, int32_t row, int32_t column, const char* value,
                                      int32_t cell_format) noexcept {
  // The string_view ends at the first NUL, so a text with a NUL inside is written only up to it.
  // The overload taking `value` has refused null before the view is built.
  return OnFile(file, value, [&](clsExcelFile& f) {
    return f.WriteValue(value_type, font, alignment, hidden_locked, row, column, std::string_view(value),
                        cell_format);
  });
}

int16_t folharo_excel_file_write_date(folharo_excel_file* file, int32_t value_type, int32_t font, int32_t alignment,
                                      int32_t hidden_locked, int32_t row, int32_t column, double days,
                                      int32_t cell_format) noexcept {
  // FromDate marks the number as a date. Passed as a plain double, it would be the same call as
  // folharo_excel_file_write_double.
  return OnFile(file, [&](clsExcelFile& f) {
    return f.WriteValue(value_type, font, alignment, hidden_locked, row, column,
                        folharo::DynamicValue::FromDate(days), cell_format);
  });
}

int16_t folharo_excel_file_write_empty(folharo_excel_file* file, int32_t value_type, int32_t font, int32_t alignment,
                                       int32_t hidden_locked, int32_t row, int32_t column,
                                       int32_t cell_format) noexcept {
  // A default DynamicValue stands for the missing value, so attributes and cell format still reach
  // WriteValue for the cell.
  return OnFile(file, [&](clsExcelFile& f) {
    return f.WriteValue(value_type, font, alignment, hidden_locked, row, column, folharo::DynamicValue{},
                        cell_format);
  });
}

int16_t folharo_excel_file_set_margin(folharo_excel_file* file, int32_t margin, double inches) noexcept {
  return OnFile(file, [&](clsExcelFile& f) { return f.SetMargin(margin, inches); });
}

int16_t folharo_excel_file_set_column_width(folharo_excel_file* file, uint8_t first, uint8_t last,
                                            int16_t width) noexcept {
  // SetColumnWidth returns a DynamicValue, not a code, so ResultCode unpacks it. The two row
  // height functions below do the same.
  return OnFile(file, [&](clsExcelFile& f) { return ResultCode(f.SetColumnWidth(first, last, width)); });
}

int16_t folharo_excel_file_set_font(folharo_excel_file* file, const char* name, int16_t height,
                                    int32_t flags) noexcept {
  return OnFile(file, name, [&](clsExcelFile& f) { return f.SetFont(name, height, flags); });
}

int16_t folharo_excel_file_set_header(folharo_excel_file* file, const char* text) noexcept {
  return OnFile(file, text, [&](clsExcelFile& f) { return f.SetHeader(text); });
}

int16_t folharo_excel_file_set_footer(folharo_excel_file* file, const char* text) noexcept {
  return OnFile(file, text, [&](clsExcelFile& f) { return f.SetFooter(text); });
}

int16_t folharo_excel_file_set_file_password(folharo_excel_file* file, const char* password) noexcept {
  return OnFile(file, password, [&](clsExcelFile& f) { return f.SetFilePassword(password); });
}

int16_t folharo_excel_file_print_grid_lines(folharo_excel_file* file, int16_t value) noexcept {
  // The result is fixed at kNone once the call returns. Only a null handle or a trapped exception
  // gives another code, here and in folharo_excel_file_protect_spreadsheet.
  return OnFile(file, [&](clsExcelFile& f) {
    f.PrintGridLines(value);
    return folharo::error::kNone;
  });
}

int16_t folharo_excel_file_protect_spreadsheet(folharo_excel_file* file, int16_t value) noexcept {
  return OnFile(file, [&](clsExcelFile& f) {
    f.ProtectSpreadsheet(value);
    return folharo::error::kNone;
  });
}

int16_t folharo_excel_file_write_default_formats(folharo_excel_file* file) noexcept {
  return OnFile(file, [](clsExcelFile& f) { return f.WriteDefaultFormats(); });
}

int16_t folharo_excel_file_set_default_row_height(folharo_excel_file* file, int16_t height) noexcept {
  return OnFile(file, [&](clsExcelFile& f) { return ResultCode(f.SetDefaultRowHeight(height)); });
}

int16_t folharo_excel_file_set_row_height(folharo_excel_file* file, int32_t row, int16_t height) noexcept {
  return OnFile(file, [&](clsExcelFile& f) { return ResultCode(f.SetRowHeight(row, height)); });
}

int16_t folharo_excel_file_number(const folharo_excel_file* file) noexcept {
  // A null handle gives 0, as there is no code to return besides the number.
  return file == nullptr ? 0 : file->file.FileNumber();
}

// Copies at most `capacity` rows but returns how many are held. With 5 held and a capacity of 3,
// it copies 3 and returns 5. A first call with null `rows` copies nothing and gives the size to
// allocate.
size_t folharo_excel_file_held_page_breaks(const folharo_excel_file* file, int16_t* rows, size_t capacity) noexcept {
  if (file == nullptr) return 0;
  const std::span<const std::int16_t> held = file->file.HeldPageBreaks();
  if (rows != nullptr) std::copy_n(held.begin(), std::min(capacity, held.size()), rows);
  return held.size();
}

}  // extern "C"
