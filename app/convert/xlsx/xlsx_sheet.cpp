/*
 * Converts the XML of one worksheet in a single forward pass. Run dispatches on element names: a
 * cell is gathered between its start and end tags, then FinishCell checks its place and style and
 * WriteValue writes it by its type, while other elements set columns, panes, merges, filters,
 * protection and the page. Rows of the .xlsx pass through RowHere, which can finish the sheet
 * being written and go on to a further one, so settings that must be repeated there are kept in
 * members. What the output cannot hold is noted for a warning or stops the conversion.
 */
#include "xlsx_sheet.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cell_text.hpp"
#include "conversion_errors.hpp"
#include "sheet_names.hpp"
#include "sheet_limits.hpp"
#include "type_inference.hpp"

namespace folharo::convert::xlsx {
namespace {

using Event = XmlReader::Event;

const SheetLimits& kLimits = kBiff8Sheet;
constexpr double kDays1904 = 1462;  // from 1900-01-00 (as the 1900 date system counts) to 1904-01-01

bool Flag(std::optional<std::string_view> value) { return value && (*value == "1" || *value == "true"); }

// Takes the whole text or nothing: "12abc", an empty text, "inf" and "1e999" all give nothing.
// Only spaces around the number are forgiven, and the decimal sign is '.' in every locale.
std::optional<double> Real(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  double value = 0;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (failure != std::errc() || end != digits.data() + digits.size() || digits.empty() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Stricter than Real, as no spaces are trimmed. A sign, an empty text or a value past
// 4,294,967,295 gives nothing.
std::optional<std::uint32_t> Unsigned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (failure != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// These are the error values an .xls can hold. A newer one such as "#SPILL!" gives nothing, and
// WriteValue puts #N/A in its place.
std::optional<CellError> ErrorOf(std::string_view text) {
  if (text == "#NULL!") return CellError::kNull;
  if (text == "#DIV/0!") return CellError::kDivByZero;
  if (text == "#VALUE!") return CellError::kValue;
  if (text == "#REF!") return CellError::kRef;
  if (text == "#NAME?") return CellError::kName;
  if (text == "#NUM!") return CellError::kNum;
  if (text == "#N/A") return CellError::kNA;
  return std::nullopt;
}

constexpr auto kRows = static_cast<std::uint32_t>(kLimits.rows);
constexpr auto kColumns = static_cast<std::uint32_t>(kLimits.columns);

// Both ends count from 0 and are included. Without a width the columns keep the default one.
struct ColumnSetting {
  std::uint32_t first, last;
  std::optional<double> width;
  bool hidden;
};

// Serves a single worksheet: Run relies on the members' initial values and uses up the reader.
// `options` is held by reference and must outlive the object. Two kinds of position occur: cell_
// and row_ are places in the .xlsx, used in messages and notes, while the positions given to
// sheet_ are places within the output sheet being written. With further sheets the two differ.
class SheetConversion {
 public:
  SheetConversion(XmlReader& xml, Sheet sheet, const SheetOptions& options)
      : xml_(xml), sheet_(sheet), options_(options) {}

  SheetNotes Run();

 private:
  enum class CellType { kNumber, kShared, kInline, kFormulaText, kBoolean, kError, kDate };

  void StartCell();
  void FinishCell();
  void WriteValue(CellPosition position, StyleId style, std::size_t style_index);
  void WriteText(CellPosition position, std::string_view text, bool clipped, StyleId style);
  void Check(Status status, CellPosition position);
  [[noreturn]] void CellFails(CellPosition position, const std::string& message) const {
    throw InputError(options_.name + "!" + CellName(position) + ": " + message);
  }
  void ReadInlineText();
  void Column();
  void Row();
  void Pane();
  void MergeCell();
  void AutoFilter();
  void PageMargins();
  void PageSetUp();
  void Protection();
  void FinishPage();
  // The row within the sheet being written of a row of the .xlsx, going on
  // to the next sheets (--sheets) when it lies past this one; nothing when
  // it lies past the sheet and no further sheet is made.
  std::optional<std::uint32_t> RowHere(std::uint32_t row, bool go_on);
  void NextSheet();
  void ApplyColumns(const ColumnSetting& setting);
  // A range within the sheet being written, cut to its limits; nothing when
  // it starts outside (or on a sheet finished before).
  std::optional<CellRange> Here(CellRange range, std::string_view reference);

  XmlReader& xml_;
  Sheet sheet_;
  std::uint32_t first_row_ = 0;  // of the .xlsx rows that this sheet holds: 0, 65536, ... (--sheets)
  std::vector<ColumnSetting> columns_;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> frozen_;
  bool protected_ = false;
  const SheetOptions& options_;
  SheetNotes notes_;

  std::uint32_t row_ = 0;          // of the row under way, from 0
  std::uint32_t next_row_ = 0;     // for a <row> without r
  std::uint32_t next_column_ = 0;  // for a <c> without r
  bool in_cell_ = false;
  bool in_value_ = false;
  CellPosition cell_;
  std::optional<std::size_t> cell_style_;
  CellType cell_type_ = CellType::kNumber;
  bool cell_formula_ = false;
  bool cell_has_value_ = false;
  std::string value_;
  std::string inline_text_;
  bool inline_clipped_ = false;

  PageSetup page_;
  // Stays false while the XML says nothing about the page, which lets FinishPage leave the
  // writer's defaults alone.
  bool page_given_ = false;
  bool fit_to_page_ = false;
  // Kept apart from page_ because they count only with fit_to_page_, which another element sets.
  std::uint16_t fit_width_ = 1, fit_height_ = 1;
};

void SheetConversion::Check(Status status, CellPosition position) {
  if (status == Status::kOk) return;
  // Comes first so that a failure of the output as a whole is not blamed on one cell.
  ThrowIfWorkbookFailed(status);
  CellFails(position, "the cell is refused by the writer: " + std::string(Message(status)));
}

void SheetConversion::StartCell() {
  in_cell_ = true;
  // The members are used again for each cell, so whatever the one before left in them must go.
  cell_has_value_ = false;
  cell_formula_ = false;
  value_.clear();
  inline_text_.clear();
  inline_clipped_ = false;
  if (const std::optional<std::string_view> reference = xml_.Attribute("r")) {
    const std::optional<CellPosition> position = ParseCell(*reference);
    if (!position) xml_.Fail("the cell reference '" + std::string(*reference) + "' names no cell");
    cell_ = *position;
  } else {
    cell_ = {row_, next_column_};
  }
  // The row decides on which output sheet a cell lands, so a cell that claims another row than its
  // <row> is refused.
  if (cell_.row != row_) xml_.Fail("the cell " + CellName(cell_) + " stands in row " + std::to_string(row_ + 1));
  // After C5, whose column is 2, a cell without a reference takes column 3 and becomes D5.
  next_column_ = cell_.column + 1;
  cell_style_.reset();
  if (const std::optional<std::string_view> style = xml_.Attribute("s")) {
    const std::optional<std::uint32_t> index = Unsigned(style);
    if (!index) xml_.Fail("the style '" + std::string(*style) + "' of cell " + CellName(cell_) + " is no number");
    cell_style_ = *index;
  }
  // A cell without a type is a number.
  const std::string_view type = xml_.Attribute("t").value_or("n");
  if (Named(type, "n")) cell_type_ = CellType::kNumber;
  else if (Named(type, "s")) cell_type_ = CellType::kShared;
  else if (Named(type, "inlineStr")) cell_type_ = CellType::kInline;
  else if (Named(type, "str")) cell_type_ = CellType::kFormulaText;
  else if (Named(type, "b")) cell_type_ = CellType::kBoolean;
  else if (Named(type, "e")) cell_type_ = CellType::kError;
  else if (Named(type, "d")) cell_type_ = CellType::kDate;
  else CellFails(cell_, "the cell type '" + std::string(type) + "' is not one of the sheet XML's");
}

// Gathers the <t> texts of an inline string, plain or in rich runs, and leaves out those inside
// <rPh>. It reads up to and including the end tag of <is>, so Run goes on with whatever follows in
// the cell.
void SheetConversion::ReadInlineText() {
  const std::size_t depth = xml_.depth();
  // The depth of the open <rPh> and <t> elements, 0 when none is open. At an end tag depth() is
  // already the parent's, so an element is closed once the depth is less than its own.
  std::size_t phonetic = 0, text = 0;
  for (Event e; (e = xml_.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kStart) {
      if (xml_.name() == "rPh") phonetic = xml_.depth();
      if (xml_.name() == "t" && phonetic == 0) text = xml_.depth();
    } else if (e == Event::kText) {
      // Once the text is cut the loop still runs on to the end tag; the flag tells WriteText that
      // the length it sees is only a lower bound.
      if (text != 0 && !AppendClipped(inline_text_, xml_.text(), SharedStrings::kMaxKeptBytes)) inline_clipped_ = true;
    } else {
      if (xml_.depth() < depth) return;
      if (text != 0 && xml_.depth() < text) text = 0;
      if (phonetic != 0 && xml_.depth() < phonetic) phonetic = 0;
    }
  }
  xml_.Fail("the part ends inside an inline string");
}

void SheetConversion::WriteText(CellPosition position, std::string_view text, bool clipped, StyleId style) {
  // A UTF-16 code unit takes at least one byte of UTF-8, so a text within the limit in bytes fits
  // without counting. 20,000 times "é" is 40,000 bytes and must be counted, but has only 20,000
  // units and passes.
  const std::size_t length = text.size() > kLimits.cell_text ? CellTextLength(text, kLimits) : text.size();
  if (length > kLimits.cell_text) {
    if (!options_.truncate) {
      // Only the front of a clipped text was kept, so its full length is unknown and the message
      // says "more than".
      CellFails(cell_, std::string(clipped ? "a text of more than " : "a text of ") + std::to_string(length) +
                              " UTF-16 code units is longer than the 32767 a cell of an Excel 97-2003 sheet holds "
                              "(--truncate cuts such texts)");
    }
    notes_.truncated_texts.Note(CellName(cell_));
    text = CutToCellLength(text, kLimits);
  }
  const Status status = sheet_.Text(position.row, position.column, text, style);
  // Caught before Check so that the message names the cause instead of the writer's general
  // refusal.
  if (status == Status::kInvalidText) CellFails(cell_, "the text is not valid UTF-8");
  Check(status, cell_);
}

void SheetConversion::WriteValue(CellPosition position, StyleId style, std::size_t style_index) {
  const auto number = [&](double value) {
    // The 1904 date system counts 1904-01-01 as 0, which here becomes 1462, the same day in the
    // 1900 system. Only cells whose format is a date are moved; other numbers mean the same in
    // both.
    if (options_.date1904 && options_.styles->IsDate(style_index)) value += kDays1904;
    Check(sheet_.Number(position.row, position.column, value, style), cell_);
  };
  switch (cell_type_) {
    case CellType::kNumber: {
      const std::optional<double> value = Real(value_);
      if (!value) CellFails(cell_, "the number '" + value_ + "' is no number");
      return number(*value);
    }
    case CellType::kShared: {
      const std::optional<std::uint32_t> index = Unsigned(value_);
      // SharedStrings::at and clipped index their table without a check, so the index must be
      // proved here.
      if (!index || *index >= options_.strings->size()) {
        CellFails(cell_, "the shared string " + value_ + " is not in the shared strings (" +
                                std::to_string(options_.strings->size()) + " of them)");
      }
      return WriteText(position, options_.strings->at(*index), options_.strings->clipped(*index), style);
    }
    case CellType::kInline: return WriteText(position, inline_text_, inline_clipped_, style);
    case CellType::kFormulaText: return WriteText(position, value_, false, style);
    case CellType::kBoolean:
      if (value_ != "0" && value_ != "1" && value_ != "true" && value_ != "false") {
        CellFails(cell_, "the boolean '" + value_ + "' is neither 0 nor 1");
      }
      return Check(sheet_.Boolean(position.row, position.column, value_ == "1" || value_ == "true", style), cell_);
    case CellType::kError: {
      std::optional<CellError> error = ErrorOf(value_);
      if (!error) {
        notes_.newer_errors.Note(CellName(cell_) + " " + value_);
        error = CellError::kNA;
      }
      return Check(sheet_.Error(position.row, position.column, *error, style), cell_);
    }
    case CellType::kDate: {
      // InferValue also accepts plain numbers, so these two kinds are refused: a bare 45000 is no
      // date here. The text names the day itself, whatever the workbook's date system, so
      // kDays1904 is not added.
      const InferredValue date = InferValue(value_, {});
      if (!IsValue(date.kind) || date.kind == InferredValue::Kind::kInteger || date.kind == InferredValue::Kind::kNumber) {
        CellFails(cell_, "the date '" + value_ + "' is no ISO 8601 date");
      }
      return Check(sheet_.Number(position.row, position.column, date.value, style), cell_);
    }
  }
}

void SheetConversion::FinishCell() {
  in_cell_ = false;
  // An empty <v/> is no value: openpyxl writes one for a formula it has not computed.
  const bool has_value = cell_type_ == CellType::kInline ? true : cell_has_value_ && !value_.empty();
  if (cell_formula_) (has_value ? notes_.formulas : notes_.formulas_without_value).Note(CellName(cell_));
  // The column is tested first, so a cell past column 256 cannot start a further sheet. Neither
  // can a cell without a value, for which RowHere is told not to go on.
  const std::optional<std::uint32_t> here = cell_.column < kColumns ? RowHere(cell_.row, has_value) : std::nullopt;
  if (!here) {
    if (!has_value) return;  // formatting past the sheet's end: nothing of the data is lost
    if (!options_.truncate) {
      CellFails(cell_, cell_.row >= static_cast<std::uint32_t>(kLimits.rows)
                           ? "row " + std::to_string(cell_.row + 1) + " is beyond the 65536 rows of an Excel 97-2003 "
                                                                      "sheet (--sheets goes on to further sheets, "
                                                                      "--truncate leaves such cells out)"
                           : "column " + std::to_string(cell_.column + 1) +
                                 " is beyond the 256 columns of an Excel 97-2003 sheet (--truncate leaves such cells out)");
    }
    notes_.beyond_limits.Note(CellName(cell_));
    return;
  }
  const std::size_t style_index = cell_style_.value_or(0);
  // StyleIds::Of indexes its list without a check, so an unknown style must stop here. A cell
  // without a style uses format 0.
  if (!options_.styles->Has(style_index)) {
    CellFails(cell_, "the style " + std::to_string(style_index) + " is not in the styles part (" +
                         std::to_string(options_.styles->size()) + " cell formats)");
  }
  const StyleId style = options_.style_ids->Of(style_index);
  const CellPosition position{*here, cell_.column};
  if (has_value) return WriteValue(position, style, style_index);
  // An empty cell matters only for its look, such as a fill or border. With format 0 there is
  // nothing to show and no cell is written.
  if (cell_style_ && style_index != 0) Check(sheet_.Blank(position.row, position.column, style), cell_);
}

std::optional<std::uint32_t> SheetConversion::RowHere(std::uint32_t row, bool go_on) {
  // Sheets already finished cannot be written again, and the subtraction below would wrap around
  // for such a row.
  if (row < first_row_) xml_.Fail("row " + std::to_string(row + 1) + " comes after a later row");
  // With first_row_ at 0, row 200,000 passes three sheets: first_row_ becomes 196,608 and the
  // result is 3,392. Sheets skipped on the way stay empty.
  while (row - first_row_ >= kRows) {
    if (!go_on || !options_.continue_in) return std::nullopt;
    NextSheet();
  }
  return row - first_row_;
}

void SheetConversion::ApplyColumns(const ColumnSetting& setting) {
  if (setting.width) Check(sheet_.SetColumnWidth(setting.first, setting.last, *setting.width), {0, setting.first});
  if (setting.hidden) Check(sheet_.HideColumns(setting.first, setting.last), {0, setting.first});
}

// The sheet so far gets its page setup (as far as it is known: the page
// setup follows the cells in the XML) and the next one what the first has.
void SheetConversion::NextSheet() {
  // FinishPage and Protect act on sheet_, so they must come before it is replaced below.
  FinishPage();
  if (options_.protect) Check(sheet_.Protect(), {0, 0});
  ++notes_.continued_sheets;
  // The counter has just been raised, so the first further sheet asks for number 2, the original
  // being number 1.
  const std::string name = SheetName(options_.name, notes_.continued_sheets + 1);
  const SheetResult added = options_.continue_in->AddSheet(name);
  // A name made here can clash with one the workbook already uses, which is a matter of the input
  // and not of the output.
  if (added.status == Status::kInvalidSheetName || added.status == Status::kDuplicateSheetName) {
    throw InputError(options_.name + ": the rows past 65536 go on to a sheet '" + name +
                     "', which the writer refuses: " + std::string(Message(added.status)));
  }
  if (added.status != Status::kOk) throw OutputFailure{added.status};
  sheet_ = added.sheet;
  first_row_ += kRows;
  // The <col> elements came once, ahead of the rows, so their settings are applied again to the
  // new sheet.
  for (const ColumnSetting& setting : columns_) ApplyColumns(setting);
  if (frozen_) Check(sheet_.FreezePanes(frozen_->first, frozen_->second), {0, 0});
  if (protected_) Check(sheet_.Protect(), {0, 0});
}

std::optional<CellRange> SheetConversion::Here(CellRange range, std::string_view reference) {
  if (range.first.column >= kColumns || range.first.row >= first_row_ + kRows) return std::nullopt;
  // Merges and filters follow the cells in the XML, so by now the rows they mean may lie on a
  // sheet already finished; the loss is noted.
  if (range.first.row < first_row_) {
    notes_.earlier_sheet_ranges.Note(reference);
    return std::nullopt;
  }
  range.first.row -= first_row_;
  // With first_row_ at 65,536, A65537:C140000 starts at row 0; its last row, 139,999 - 65,536 =
  // 74,463, is cut to 65,535. The subtraction needs a range that does not end before it starts.
  range.last.row = std::min(range.last.row - first_row_, kRows - 1);
  range.last.column = std::min(range.last.column, kColumns - 1);
  return range;
}

void SheetConversion::Column() {
  const std::optional<std::uint32_t> min = Unsigned(xml_.Attribute("min"));
  const std::optional<std::uint32_t> max = Unsigned(xml_.Attribute("max"));
  if (!min || !max || *min == 0 || *max < *min) xml_.Fail("a <col> without a valid min and max");
  if (*min > kColumns) return;  // default formatting past the sheet's end
  // <col> counts from 1 with both ends included: min 2 and max 16384 become columns 1 to 255.
  ColumnSetting setting{*min - 1, std::min(*max, kColumns) - 1, Real(xml_.Attribute("width")), Flag(xml_.Attribute("hidden"))};
  if (setting.width) setting.width = std::clamp(*setting.width, 0.0, 255.0);
  ApplyColumns(setting);
  // Kept only when further sheets can follow, and no more entries than a sheet has columns, which
  // bounds the work for each new sheet.
  if (options_.continue_in && columns_.size() < kColumns) columns_.push_back(setting);
}

void SheetConversion::Row() {
  if (const std::optional<std::string_view> reference = xml_.Attribute("r")) {
    const std::optional<std::uint32_t> row = ParseRow(*reference);
    if (!row) xml_.Fail("the row number '" + std::string(*reference) + "' is none");
    row_ = *row;
  } else {
    // A row without a number follows the one before it, or is the first.
    row_ = next_row_;
  }
  next_row_ = row_ + 1;
  // Cells without a reference count from the row's start again.
  next_column_ = 0;
  // A row's height goes with its cells: only a row that has some starts a further sheet.
  const std::optional<std::uint32_t> here = RowHere(row_, false);
  if (!here) return;
  if (Flag(xml_.Attribute("customHeight"))) {
    if (const std::optional<double> height = Real(xml_.Attribute("ht")); height && *height >= 0.1) {
      Check(sheet_.SetRowHeight(*here, std::min(*height, 409.5)), {row_, 0});
    }
  }
  if (Flag(xml_.Attribute("hidden"))) Check(sheet_.HideRow(*here), {row_, 0});
}

void SheetConversion::Pane() {
  const std::string_view state = xml_.Attribute("state").value_or("split");
  const double columns = Real(xml_.Attribute("xSplit")).value_or(0), rows = Real(xml_.Attribute("ySplit")).value_or(0);
  // Only for a frozen pane are xSplit and ySplit numbers of columns and rows; for a split one they
  // are distances on the screen, which FreezePanes cannot take.
  if (state != "frozen" && state != "frozenSplit") {
    notes_.split_panes.Note("");
    return;
  }
  // Clamped while still a double, because converting a negative or too large double to an unsigned
  // integer is undefined. The upper bound leaves at least one row unfrozen.
  const auto frozen_rows = static_cast<std::uint32_t>(std::clamp(rows, 0.0, static_cast<double>(kLimits.rows - 1)));
  const auto frozen_columns = static_cast<std::uint32_t>(std::clamp(columns, 0.0, static_cast<double>(kLimits.columns - 1)));
  Check(sheet_.FreezePanes(frozen_rows, frozen_columns), {frozen_rows, frozen_columns});
  // Remembered so that NextSheet can freeze the same rows and columns.
  frozen_ = {frozen_rows, frozen_columns};
}

void SheetConversion::MergeCell() {
  const std::string_view reference = xml_.Attribute("ref").value_or("");
  const std::optional<CellRange> range = ParseRange(reference);
  if (!range) xml_.Fail("the merged range '" + std::string(reference) + "' names no cells");
  const std::optional<CellRange> kept = Here(*range, reference);
  // Cutting can leave a single cell, which is no merge: IV1:IZ1 loses all but IV1, the last column
  // of the sheet.
  if (!kept || kept->first == kept->last) return;
  const Status status = sheet_.Merge(kept->first.row, kept->first.column, kept->last.row, kept->last.column);
  // The earlier range stays and this one is noted, so that overlapping ranges do not stop the
  // conversion.
  if (status == Status::kOverlappingMerge) return notes_.overlapping_merges.Note(reference);
  Check(status, kept->first);
}

void SheetConversion::AutoFilter() {
  // Only the range is taken here; the criteria are <filterColumn> elements inside, which Run
  // counts as they come.
  const std::string_view reference = xml_.Attribute("ref").value_or("");
  const std::optional<CellRange> range = ParseRange(reference);
  if (!range) xml_.Fail("the autofilter's range '" + std::string(reference) + "' names no cells");
  const std::optional<CellRange> kept = Here(*range, reference);
  if (!kept) return;
  Check(sheet_.AutoFilter(kept->first.row, kept->first.column, kept->last.row, kept->last.column), kept->first);
}

void SheetConversion::PageMargins() {
  page_given_ = true;
  const auto margin = [&](std::string_view name, double& into) {
    // A margin that is absent or unreadable leaves the value page_ already has. The measure is
    // inches, as in the XML.
    if (const std::optional<double> inches = Real(xml_.Attribute(name))) into = std::clamp(*inches, 0.0, 49.0);
  };
  margin("left", page_.left_margin);
  margin("right", page_.right_margin);
  margin("top", page_.top_margin);
  margin("bottom", page_.bottom_margin);
  margin("header", page_.header_margin);
  margin("footer", page_.footer_margin);
}

void SheetConversion::PageSetUp() {
  page_given_ = true;
  if (xml_.Attribute("orientation") == "landscape") page_.orientation = Orientation::kLandscape;
  if (const std::optional<std::uint32_t> paper = Unsigned(xml_.Attribute("paperSize")); paper && *paper <= 0xFFFF) {
    page_.paper_size = static_cast<std::uint16_t>(*paper);
  }
  if (const std::optional<std::uint32_t> scale = Unsigned(xml_.Attribute("scale"))) {
    // Clamped before the cast, which would otherwise wrap: 65,636 would turn into 100, but becomes
    // 400.
    page_.scale = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*scale, 10, 400));
  }
  const auto fit = [&](std::string_view name, std::uint16_t& into) {
    if (const std::optional<std::uint32_t> pages = Unsigned(xml_.Attribute(name))) {
      into = static_cast<std::uint16_t>(std::min<std::uint32_t>(*pages, 32'767));
    }
  };
  fit("fitToWidth", fit_width_);
  fit("fitToHeight", fit_height_);
}

void SheetConversion::Protection() {
  // The element may be present without protecting anything; only its `sheet` attribute turns
  // protection on.
  if (!Flag(xml_.Attribute("sheet"))) return;
  // Older files carry a short hash in `password`, newer ones a salted one in `hashValue`; either
  // means that a password is lost.
  if (xml_.Attribute("password") || xml_.Attribute("hashValue")) notes_.protection_passwords.Note("");
  Check(sheet_.Protect(), {0, 0});
  protected_ = true;
}

// Runs once for each output sheet: from NextSheet for those that are full, and from Run for the
// last. page_ is kept between the calls, so a further sheet starts with what was known before.
void SheetConversion::FinishPage() {
  if (fit_to_page_) {
    page_.fit_width = fit_width_;
    page_.fit_height = fit_height_;
  }
  page_.first_title_row = options_.first_title_row;
  page_.title_row_count = options_.title_row_count;
  // Set after the XML's own header and footer have been read, so the texts from the settings
  // replace them.
  if (options_.title) page_.header = *options_.title;
  if (options_.footer) page_.footer = *options_.footer;
  // With nothing given by the XML or the settings, the sheet keeps the writer's own page setup.
  if (!page_given_ && page_.title_row_count == 0 && !options_.title && !options_.footer) return;
  Status status = sheet_.SetPageSetup(page_);
  // Only texts that came from the workbook are dropped for a second try. One the user asked for
  // must not vanish in silence, so with a title or footer set the refusal becomes an error below.
  if (status == Status::kInvalidText && !options_.title && !options_.footer) {
    // A header or footer past the 255 characters of an .xls one: the rest of the page setup stays.
    page_.header.clear();
    page_.footer.clear();
    status = sheet_.SetPageSetup(page_);
  }
  if (status == Status::kInvalidText) {
    throw InputError(std::string(options_.title ? "--title" : "--footer") +
                     " is refused by the writer: a page header or footer holds at most 255 characters");
  }
  Check(status, {0, 0});
}

// Elements no branch knows are passed over, but their children are still visited: containers such
// as <sheetData> or <mergeCells> need no branch of their own.
SheetNotes SheetConversion::Run() {
  for (Event e; (e = xml_.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kText) {
      // The text of one value can arrive in several pieces, so it is appended; StartCell has
      // emptied it.
      if (in_value_) value_.append(xml_.text());
      continue;
    }
    const std::string_view name = xml_.name();
    if (e == Event::kEnd) {
      if (Named(name, "v")) in_value_ = false;
      else if (Named(name, "c") && in_cell_) FinishCell();
      continue;
    }
    // Inside a cell only its value, formula and inline text count, so no element in it is taken
    // for one of the sheet's.
    if (in_cell_) {
      if (Named(name, "v")) {
        in_value_ = true;
        cell_has_value_ = true;
      } else if (Named(name, "f")) {
        cell_formula_ = true;
        // The formula's text is not used; the flag alone lets FinishCell note whether a cached
        // value stands in for it.
        xml_.Skip();
      } else if (Named(name, "is")) {
        ReadInlineText();
      }
      continue;
    }
    if (Named(name, "c")) StartCell();
    else if (Named(name, "row")) Row();
    else if (Named(name, "col")) Column();
    else if (Named(name, "pane")) Pane();
    else if (Named(name, "mergeCell")) MergeCell();
    else if (Named(name, "autoFilter")) AutoFilter();
    else if (Named(name, "filterColumn")) notes_.filter_criteria.Note("");
    else if (Named(name, "pageSetUpPr")) fit_to_page_ = Flag(xml_.Attribute("fitToPage"));
    else if (Named(name, "pageMargins")) PageMargins();
    else if (Named(name, "pageSetup")) PageSetUp();
    else if (Named(name, "printOptions")) {
      page_given_ = true;
      page_.print_gridlines = Flag(xml_.Attribute("gridLines"));
      page_.centre_horizontally = Flag(xml_.Attribute("horizontalCentered"));
      page_.centre_vertically = Flag(xml_.Attribute("verticalCentered"));
    } else if (Named(name, "oddHeader")) {
      page_given_ = true;
      page_.header = xml_.ReadText();
    } else if (Named(name, "oddFooter")) {
      page_given_ = true;
      page_.footer = xml_.ReadText();
    } else if (Named(name, "sheetProtection")) Protection();
    else if (Named(name, "hyperlink")) notes_.hyperlinks.Note(xml_.Attribute("ref").value_or(""));
    else if (Named(name, "conditionalFormatting")) {
      notes_.conditional_formats.Note(xml_.Attribute("sqref").value_or(""));
      // Its rules hold elements of their own, which must not reach this loop. The note therefore
      // counts ranges with conditional formats, not single rules.
      xml_.Skip();
    } else if (Named(name, "dataValidation")) {
      notes_.data_validations.Note(xml_.Attribute("sqref").value_or(""));
      xml_.Skip();
    } else if (Named(name, "drawing")) notes_.drawings.Note("");
    else if (Named(name, "legacyDrawing")) notes_.comments.Note("");
    else if (Named(name, "extLst")) xml_.Skip();
  }
  // Covers the sheet written last; NextSheet has done the same for those before it.
  if (options_.protect) Check(sheet_.Protect(), {0, 0});
  // Must wait for the end of the part, because the page elements follow the cells.
  FinishPage();
  return notes_;
}

}  // namespace

// `sheet` is a copy that NextSheet replaces, so after a conversion with further sheets the
// caller's own handle still means the first one. The options and the tables they point to are used
// until this returns.
SheetNotes ConvertSheet(XmlReader& xml, Sheet sheet, const SheetOptions& options) {
  return SheetConversion(xml, sheet, options).Run();
}

}  // namespace folharo::convert::xlsx
