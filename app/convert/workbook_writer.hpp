#pragma once
// The SheetWriter of a BIFF8 workbook through folharo::Workbook: named
// sheets, as many as the rows need, each with the column widths, and with a
// frozen or filtered header row when asked.

#include <array>
#include <memory>
#include <optional>

#include "folharo/Workbook.hpp"
#include "sheet_writer.hpp"
#include "writer_files.hpp"

namespace folharo::convert {

class WorkbookWriter final : public SheetWriter {
 public:
  explicit WorkbookWriter(const SheetPresentation& presentation);

  std::optional<WriterFailure> Open(OutputFile& output, const std::string& scratch_near) override;
  std::optional<WriterFailure> Open(std::FILE* stream) override;
  std::optional<WriterFailure> NextSheet() override;
  std::int16_t WriteText(std::int32_t row, std::int32_t column, std::string_view text, bool bold) override;
  std::int16_t WriteInferred(std::int32_t row, std::int32_t column, const InferredValue& value) override;
  std::optional<WriterFailure> Close() override;
  std::string Describe(std::int16_t code) const override;
  bool failed_in_the_system() const override { return files_ && files_->failure(); }

 private:
  std::optional<WriterFailure> Start(const std::string& name);
  std::optional<WriterFailure> StartSheet();
  std::optional<WriterFailure> FinishSheet();
  // The style of a cell of `value`'s kind and date order; bold is for the header's texts.
  Status StyleOf(const InferredValue& value, bool bold, StyleId& style);
  // Row and column from 1, as the converter counts them.
  Status Written(Status status, std::int32_t row, std::int32_t column);

  const SheetPresentation& presentation_;
  std::shared_ptr<WriterFiles> files_;  // outlives the workbook, which uses it
  Workbook book_;
  Sheet sheet_;
  std::size_t sheets_ = 0;
  std::int32_t last_row_ = 0, last_column_ = 0;  // of the cells written on the current sheet, from 1
  std::optional<StyleId> bold_;
  static constexpr std::size_t kDateOrders = 3;
  // By kind and date order.
  std::array<std::optional<StyleId>, (static_cast<std::size_t>(InferredValue::Kind::kText) + 1) * kDateOrders> styles_{};
};

}  // namespace folharo::convert
