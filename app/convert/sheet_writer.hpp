#pragma once
// One output file and the sheets in it: the fonts, page texts, protection and
// column widths of the conversion, and the cells it is given. Two writers
// implement it: clsExcelFile for a file of one sheet in either format, and
// folharo::Workbook for what only a BIFF8 workbook holds (several sheets,
// sheet names, frozen panes, filters). The conversion decides each cell's
// type and checks it; the writers only turn the decision into their calls,
// with the number formats of one table, so both give the same cells.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folharo/FileFormat.hpp"
#include "folharo/FileSystem.hpp"
#include "type_inference.hpp"

namespace folharo::convert {

// Positions in clsExcelFile's table of built-in number formats.
inline constexpr std::int32_t kPercentFormat = 9;           // 0%
inline constexpr std::int32_t kPercentFractionFormat = 10;  // 0.00%
inline constexpr std::int32_t kDateFormat = 13;             // dd/ mmm yy: the month by name, never mistaken
inline constexpr std::int32_t kDateTimeFormat = 20;         // dd/mm/yy hh:mm
inline constexpr std::int32_t kTimeFormat = 18;             // hh:mm
inline constexpr std::int32_t kTimeSecondsFormat = 19;      // hh:mm:ss

// The number format a cell of an inferred kind is shown with: its position in
// clsExcelFile's table and the text that position holds (empty for General).
// That table has two-digit years only.
struct CellFormat {
  std::int32_t position;
  std::string_view text;
};
CellFormat CellFormatOf(InferredValue::Kind kind);

// The format a workbook, which takes format strings of its own, shows a value
// with: dates with four-digit years, in the order the input wrote them
// (2024-03-01 as yyyy-mm-dd, 01/03/2024 read day first as dd/mm/yyyy).
std::string_view WorkbookFormatOf(const InferredValue& value);

// Column widths are set through a byte: the last column keeps the default width.
inline constexpr std::size_t kWidthColumns = 255;

struct SheetPresentation {
  FileFormat format = FileFormat::kBiff8;
  std::optional<std::string> title;
  std::optional<std::string> footer;
  std::optional<std::string> password;
  bool protect = false;
  std::vector<std::int16_t> column_widths;  // from column 1 on, the same on every sheet
  // A folharo::Workbook rather than a clsExcelFile; its sheets are named
  // Sheet1, Sheet2, ... or after `sheet_name` (sheet_names.hpp).
  bool workbook = false;
  std::optional<std::string> sheet_name;
  bool freeze_header = false;  // the first row stays in view
  bool autofilter = false;     // a filter on the first row over the sheet's columns and rows
};

// A failed writer call: its result code and what it was doing.
struct WriterFailure {
  std::int16_t code;
  std::string_view call;
};

class SheetWriter {
 public:
  virtual ~SheetWriter() = default;

  // Starts the file in `output` (a staged file, which outlives the writer)
  // and its first sheet; scratch files go to the folder of `scratch_near`.
  virtual std::optional<WriterFailure> Open(OutputFile& output, const std::string& scratch_near) = 0;
  // The same on a stream, written as the file is made where the format allows
  // (BIFF2), or all at the end from scratch files (BIFF8).
  virtual std::optional<WriterFailure> Open(std::FILE* stream) = 0;
  // Finishes the current sheet and starts the next one; only a workbook has one.
  virtual std::optional<WriterFailure> NextSheet() = 0;
  // Rows and columns from 1, within the current sheet.
  virtual std::int16_t WriteText(std::int32_t row, std::int32_t column, std::string_view text, bool bold) = 0;
  virtual std::int16_t WriteInferred(std::int32_t row, std::int32_t column, const InferredValue& value) = 0;
  // Writes what comes after the cells and closes the file.
  virtual std::optional<WriterFailure> Close() = 0;

  // What a failure code of this writer means: the system's message when a
  // system call failed ("No space left on device"), else the writer's.
  virtual std::string Describe(std::int16_t code) const = 0;
  // True once a system call under the writer failed.
  virtual bool failed_in_the_system() const = 0;
};

// The writer the presentation needs: a workbook when it names its sheets.
std::unique_ptr<SheetWriter> MakeSheetWriter(const SheetPresentation& presentation);

}  // namespace folharo::convert
