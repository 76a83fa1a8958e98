#pragma once
// One output file: a clsExcelFile with the fonts, page texts, protection and
// column widths of the conversion, and the cells it is given.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folharo/FileFormat.hpp"
#include "folharo/clsExcelFile.hpp"
#include "type_inference.hpp"
#include "writer_files.hpp"

namespace folharo::convert {

// Positions in the writer's table of built-in number formats.
inline constexpr std::int32_t kPercentFormat = 9;           // 0%
inline constexpr std::int32_t kPercentFractionFormat = 10;  // 0.00%
inline constexpr std::int32_t kDateFormat = 13;             // dd/ mmm yy: the month by name, never mistaken
inline constexpr std::int32_t kDateTimeFormat = 20;         // dd/mm/yy hh:mm
inline constexpr std::int32_t kTimeFormat = 18;             // hh:mm
inline constexpr std::int32_t kTimeSecondsFormat = 19;      // hh:mm:ss

struct SheetPresentation {
  FileFormat format = FileFormat::kBiff8;
  std::optional<std::string> title;
  std::optional<std::string> footer;
  std::optional<std::string> password;
  bool protect = false;
  std::vector<std::int16_t> column_widths;  // from column 1 on
};

// A failed writer call: its result code and what it was doing.
struct WriterFailure {
  std::int16_t code;
  std::string_view call;
};

class SheetWriter {
 public:
  explicit SheetWriter(const SheetPresentation& presentation);

  // Opens the file, which the caller has just created, and writes what comes
  // before the cells.
  std::optional<WriterFailure> Open(const std::string& path);
  // The same on a stream, written as the file is made where the format allows
  // (BIFF2), or all at the end from scratch files (BIFF8).
  std::optional<WriterFailure> Open(std::FILE* stream);
  std::int16_t WriteText(std::int32_t row, std::int32_t column, std::string_view text, bool bold);
  std::int16_t WriteInferred(std::int32_t row, std::int32_t column, const InferredValue& value);
  // Writes what comes after the cells and closes the file.
  std::optional<WriterFailure> Close();

  // What a failure code of this writer means: the system's message when a
  // system call failed ("No space left on device"), else the writer's.
  std::string Describe(std::int16_t code) const;
  // True once a system call under the writer failed.
  bool failed_in_the_system() const { return files_ && files_->failure(); }

 private:
  std::optional<WriterFailure> Start(const std::string& name);

  const SheetPresentation& presentation_;
  std::shared_ptr<WriterFiles> files_;
  std::unique_ptr<clsExcelFile> writer_;
};

}  // namespace folharo::convert
