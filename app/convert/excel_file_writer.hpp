/*
 * Keeps the presentation settings, the files and the writer together for the span from Open to
 * Close.
 */
#pragma once
// The SheetWriter of one sheet, in either format, through clsExcelFile.

#include <memory>

#include "folharo/clsExcelFile.hpp"
#include "sheet_writer.hpp"
#include "writer_files.hpp"

namespace folharo::convert {

class ExcelFileWriter final : public SheetWriter {
 public:
  explicit ExcelFileWriter(const SheetPresentation& presentation);

  std::optional<WriterFailure> Open(OutputFile& output, const std::string& scratch_near) override;
  std::optional<WriterFailure> Open(std::FILE* stream) override;
  std::optional<WriterFailure> NextSheet() override;
  std::int16_t WriteText(std::int32_t row, std::int32_t column, std::string_view text, bool bold) override;
  std::int16_t WriteInferred(std::int32_t row, std::int32_t column, const InferredValue& value) override;
  std::optional<WriterFailure> Close() override;
  std::string Describe(std::int16_t code) const override;
  // False before Open, when there are no files yet.
  bool failed_in_the_system() const override { return files_ && files_->failure(); }

 private:
  std::optional<WriterFailure> Start(const std::string& name);

  // Held by reference and read again in Close, so the caller's object must outlive this one.
  const SheetPresentation& presentation_;
  // Shared with the writer and kept after Close for error reports.
  std::shared_ptr<WriterFiles> files_;
  // Null until Start creates it and again after Close.
  std::unique_ptr<clsExcelFile> writer_;
};

}  // namespace folharo::convert
