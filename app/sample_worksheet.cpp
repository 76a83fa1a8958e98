/*
 * Plays a fixed script on a writer: page setup, fonts and sizes first, then text and number cells
 * in column A, then the four dates. The result codes it notes go into one FirstError, and a
 * failing writer call does not stop the script. Only a date text that cannot be parsed ends it
 * early. The outcome reports the two cases separately, which lets the caller choose between
 * closing the file and abandoning it.
 */
#include "sample_worksheet.hpp"

#include <cstddef>
#include <cstdint>

#include "day_first_date.hpp"
#include "folharo/CellCodes.hpp"
#include "folharo/DynamicValue.hpp"

namespace folharo::app {
namespace {

using namespace cell;  // the writer's argument codes by name

// Border and shading codes are added to the alignment, as WriteValue takes them in a single
// argument.
constexpr std::int32_t kRightBottomBorderShaded = kRight + kBottomBorder + kShaded;
constexpr std::int32_t kColumnA = 1;

// Keeps the first non-zero result code of the script's writer calls.
class FirstError {
 public:
  // Later codes are dropped: noting 0, 5 and then 7 leaves 5.
  void Note(std::int16_t code) {
    if (first_ == 0) first_ = code;
  }
  // SetColumnWidth and the row heights answer 0 as a 16-bit integer and an
  // error number as a 32-bit one.
  void Note(const DynamicValue& result) {
    // The kind alone tells failure from success, so a 16-bit answer needs no note. The error
    // number is narrowed to join the other codes.
    if (result.kind() == DynamicValue::Kind::Integer32) {
      Note(static_cast<std::int16_t>(std::get<std::int32_t>(result.storage())));
    }
  }
  std::int16_t value() const { return first_; }

 private:
  std::int16_t first_ = 0;
};

struct DateCell {
  // The row is counted from 1 like kColumnA, while text_index counts from 0 and must stay below
  // the four entries of date_texts.
  std::int32_t row;
  std::size_t text_index;
};

}  // namespace

SampleOutcome WriteSampleWorksheet(clsExcelFile& writer, const std::array<std::string_view, 4>& date_texts) {
  FirstError result;

  writer.PrintGridLines(kFalse);
  result.Note(writer.SetMargin(kTopMargin, 1.5));
  result.Note(writer.SetMargin(kLeftMargin, 1.5));
  result.Note(writer.SetMargin(kRightMargin, 1.5));
  result.Note(writer.SetMargin(kBottomMargin, 1.5));
  result.Note(writer.InsertHorizPageBreak(10));
  result.Note(writer.InsertHorizPageBreak(20));
  result.Note(writer.SetDefaultRowHeight(14));
  result.Note(writer.SetFont("Arial", 10, 0));
  result.Note(writer.SetFont("Arial", 10, 1));  // bold
  result.Note(writer.SetFont("Arial", 10, 5));  // bold, underlined
  result.Note(writer.SetFont("Courier", 16, 3));  // bold, italic
  result.Note(writer.SetColumnWidth(1, 5, 18));
  result.Note(writer.SetRowHeight(1, 30));
  result.Note(writer.SetRowHeight(2, 30));
  result.Note(writer.SetHeader("BIFF 2.1 API"));
  result.Note(writer.SetFooter("Tobrenn - Excel BIFF Class"));

  result.Note(writer.WriteValue(kText, kFont3, kLeft, kUnprotected, 1, kColumnA, "Quarterly Report", kGeneral));
  result.Note(writer.WriteValue(kText, kFont1, kLeft, kUnprotected, 2, kColumnA, "Cool Guy Corporation", kGeneral));
  // The explicit std::int16_t matters: a bare 2000 would be an int.
  result.Note(writer.WriteValue(kInteger, kFont0, kLeft, kUnprotected, 6, kColumnA, DynamicValue(std::int16_t{2000}),
                                kThousands));
  result.Note(writer.WriteValue(kNumber, kFont1, kRightBottomBorderShaded, kUnprotected, 7, kColumnA,
                                DynamicValue(12123.456), kThousandsDecimals));
  result.Note(writer.WriteValue(kText, kFont2, kLeft, kUnprotected, 8, kColumnA, "This is a test string", kGeneral));
  result.Note(writer.WriteValue(kText, kFont3, kLeft, kLocked, 9, kColumnA, "This cell is locked", kGeneral));
  result.Note(writer.WriteValue(kText, kFont0, kFill, kUnprotected, 10, kColumnA, "F", kGeneral));
  result.Note(writer.WriteValue(kText, kFont0, kCentre, kFormulaHidden, 11, kColumnA,
                                "If this were a formula it would be hidden!", kGeneral));

  // Each date is read from its text just before its own cell, so an unreadable
  // text stops the script with the earlier cells written.
  constexpr DateCell kDateCells[] = {{15, 0}, {16, 1}, {17, 2}, {18, 3}};
  for (const DateCell& cell : kDateCells) {
    const std::string_view text = date_texts[cell.text_index];
    const std::optional<double> date = ParseDayFirstDate(text);
    // Leaves before this cell and before ProtectSpreadsheet. The outcome holds a view of the text,
    // not a copy, so the caller's characters must outlive it.
    if (!date) return SampleOutcome{result.value(), true, text};
    // The date goes in as a number of days, shown through the date format: "15/01/2001" becomes
    // 36906.
    result.Note(writer.WriteValue(kNumber, kFont0, kCentre, kUnprotected, cell.row, kColumnA,
                                  DynamicValue::FromDate(*date), kDayMonthYear));
  }

  writer.ProtectSpreadsheet(kFalse);
  // Reaching this point means that all four dates were read; a writer call may still have failed,
  // which the code tells.
  return SampleOutcome{result.value(), false, {}};
}

}  // namespace folharo::app
