/*
 * Turns the tables of content.xml into sheets of a Workbook in one forward pass. WriteInto gathers
 * the styles of styles.xml, the panes of settings.xml and the automatic styles ahead of the body,
 * then hands the same XML reader, now standing at the body, to TableConversion. There Run passes
 * start tags to StartTable, Column, StartRow and Cell; the end of a row calls FlushRow and the end
 * of a table FinishTable. Cells wait in cells_ until their row ends, because a repeated row writes
 * them several times. What the .xls cannot hold stops the conversion with an InputError or is
 * counted for a warning.
 */
#include "ods_conversion.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "cell_reference.hpp"
#include "cell_text.hpp"
#include "conversion_errors.hpp"
#include "loss.hpp"
#include "ods_styles.hpp"
#include "shared_strings.hpp"
#include "sheet_limits.hpp"
#include "style_ids.hpp"
#include "type_inference.hpp"
#include "xlsx_package.hpp"

namespace folharo::convert::ods {
namespace {

using Event = xlsx::XmlReader::Event;
using xlsx::CellName;
using xlsx::CellPosition;
using xlsx::InputError;
using xlsx::Named;
using xlsx::OutputFailure;
using xlsx::ThrowIfWorkbookFailed;

const SheetLimits& kLimits = kBiff8Sheet;
constexpr auto kRows = static_cast<std::uint32_t>(kLimits.rows);
constexpr auto kColumns = static_cast<std::uint32_t>(kLimits.columns);
// Repeats and positions are cut to 16777216, so that a position still fits the 32 bits of a
// CellPosition and can be named in a message, however large the number in the file is.
constexpr std::uint64_t kMaxIndex = 1ull << 24;  // past any sheet's rows and columns: a hostile repeat
// UTF-8 needs at most 3 bytes for a UTF-16 code unit, so 32767 units take at most 98301 bytes. A
// text that reaches 131072 bytes is therefore still seen as too long after clipping.
constexpr std::size_t kMaxKeptBytes = 128 * 1024;  // of a text: more than a cell holds
constexpr std::uint64_t kMaxBlankRowRepeat = 100;
constexpr std::size_t kMaxTables = 4096;  // as many sheets as a workbook holds

// Reads a repeat or span attribute; the result is from 1 to kMaxIndex. A missing attribute, a
// zero, a negative number and one too large for 64 bits all give 1, so callers can subtract 1 from
// an end position and loop without a check for zero.
std::uint64_t Count(std::optional<std::string_view> text) {
  if (!text) return 1;
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  return failure == std::errc() && value > 0 ? std::min(value, kMaxIndex) : 1;
}

// "PT14H30M05.5S" (a duration, which may pass 24 hours) as days.
std::optional<double> Duration(std::string_view text) {
  // Each number is divided by how many of its unit make a day: 14/24 + 30/1440 + 5.5/86400 is
  // about 0.60423, and "PT36H" gives 1.5. A number without a unit, or a form that does not start
  // with "PT" such as "P1D", gives nullopt, which Cell reports as an error.
  if (!text.starts_with("PT")) return std::nullopt;
  double days = 0;
  std::size_t at = 2;
  while (at < text.size()) {
    const std::size_t unit = text.find_first_of("HMS", at);
    if (unit == std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data() + at, text.data() + unit, value);
    if (failure != std::errc() || end != text.data() + unit) return std::nullopt;
    days += value / (text[unit] == 'H' ? 24.0 : text[unit] == 'M' ? 1440.0 : 86400.0);
    at = unit + 1;
  }
  return days;
}

// Counts of rows at the top and columns at the left that stay in place; 0 means that direction is
// not frozen.
struct Frozen {
  std::uint32_t rows = 0, columns = 0;
};

// The frozen panes of settings.xml, by table name: config items of the entries of "Tables".
std::map<std::string, Frozen> ReadFrozenPanes(const xlsx::ZipArchive& archive) {
  std::map<std::string, Frozen> panes;
  const xlsx::ZipMember* member = archive.Find("settings.xml");
  if (!member) return panes;
  xlsx::PartReader part(archive, *member);
  xlsx::XmlReader& xml = part.xml();
  std::size_t tables_depth = 0;
  std::string table;
  std::map<std::string, std::string> items;
  // Called at the end of an entry, when its items are all collected, so their order in the file
  // does not matter. Only a split mode of "2" gives a frozen count. The cap leaves at least one
  // row and column to scroll: a position of 70000 rows becomes 65535.
  const auto finish = [&] {
    if (table.empty()) return;
    const auto get = [&](const char* key) { return Count(items.contains(key) ? std::optional<std::string_view>(items[key]) : std::nullopt); };
    Frozen frozen;
    if (items["VerticalSplitMode"] == "2") frozen.rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(get("VerticalSplitPosition"), kRows - 1));
    if (items["HorizontalSplitMode"] == "2") frozen.columns = static_cast<std::uint32_t>(std::min<std::uint64_t>(get("HorizontalSplitPosition"), kColumns - 1));
    if ((frozen.rows || frozen.columns) && panes.size() < kMaxTables) panes[table] = frozen;
  };
  // An end event reports the depth of the parent. With "Tables" at depth 5, its entries start at 6
  // and their items at 7; an entry's end reports 5 and the end of "Tables" itself 4, which resets
  // tables_depth. The exact depths keep items nested deeper from being taken for those of a table.
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kStart && Named(xml.name(), "config-item-map-named") && xml.Attribute("name") == "Tables") {
      tables_depth = xml.depth();
    } else if (e == Event::kStart && tables_depth && xml.depth() == tables_depth + 1 && Named(xml.name(), "config-item-map-entry")) {
      table = xml.Attribute("name").value_or("");
      items.clear();
    } else if (e == Event::kStart && tables_depth && xml.depth() == tables_depth + 2 && Named(xml.name(), "config-item")) {
      const std::string key(xml.Attribute("name").value_or(""));
      items[key] = xml.ReadText();
    } else if (e == Event::kEnd && tables_depth && xml.depth() == tables_depth && Named(xml.name(), "config-item-map-entry")) {
      finish();
      table.clear();
    } else if (e == Event::kEnd && tables_depth && xml.depth() < tables_depth) {
      tables_depth = 0;
    }
  }
  return panes;
}

// What one table loses in the .xls, counted while it is read; StartTable clears it and FinishTable
// turns it into warnings.
struct Notes {
  xlsx::Loss formulas, beyond_limits, truncated_texts, comments, drawings, hyperlinks;
};

// Holds the state of the table and row under way. One object serves all tables of the document, so
// the style ids found for one sheet are used again for the next. It borrows its reader, workbook
// and settings by reference and must not outlive them.
class TableConversion {
 public:
  TableConversion(xlsx::XmlReader& xml, Workbook& book, OdsStyles& styles, const xlsx::ConversionSettings& settings,
                  xlsx::StyleFallbacks& fallbacks, const std::map<std::string, Frozen>& panes)
      : xml_(xml), book_(book), styles_(styles), settings_(settings), fallbacks_(fallbacks), panes_(panes) {}

  // Streams the tables of the body; warnings go to `diagnostics`.
  void Run(Diagnostics& diagnostics);

 private:
  // kNone is a cell without a value, which matters just for its style or its span.
  enum class Kind { kNone, kNumber, kText, kBoolean };
  // A cell read but not yet written. For kBoolean, number holds 1 or 0. The fallback is a view, so
  // it may only be set to text that outlives the row, as the string literals in Cell do.
  struct PendingCell {
    std::uint32_t column;
    std::uint64_t repeat;
    Kind kind;
    double number;
    std::string text;
    bool clipped;
    std::string style;           // the cell's style, or its column's default
    std::string_view fallback;   // the format of a typed value whose style has none
    std::uint64_t rows_spanned, columns_spanned;
  };

  void StartTable();
  void FinishTable(Diagnostics& diagnostics);
  void Column();
  void StartRow();
  void Cell(bool covered);
  void ReadCellText(PendingCell& cell);
  void FlushRow();
  void Write(const PendingCell& cell, std::uint32_t row, std::uint32_t column);
  StyleId StyleFor(const PendingCell& cell);
  void Check(Status status, CellPosition position) const;
  // Marked noreturn so that callers can go on as if the limit had been kept, with no return of
  // their own.
  [[noreturn]] void CellFails(CellPosition position, const std::string& message) const {
    throw InputError(name_ + "!" + CellName(position) + ": " + message);
  }

  xlsx::XmlReader& xml_;
  Workbook& book_;
  OdsStyles& styles_;
  const xlsx::ConversionSettings& settings_;
  xlsx::StyleFallbacks& fallbacks_;
  const std::map<std::string, Frozen>& panes_;
  // Keyed by style name and fallback format together, see StyleFor.
  std::map<std::string, StyleId> style_ids_;

  bool in_table_ = false;
  std::string name_;
  Sheet sheet_;
  Notes notes_;
  std::vector<std::string> column_styles_;  // each column's default cell style, up to the sheet's last column
  // Position in the table as the file counts it, which may lie past the sheet's edge. Column uses
  // it for column definitions and Cell for the cells of a row; StartRow sets it back to 0 between
  // the two uses.
  std::uint64_t column_ = 0;
  std::uint64_t row_ = 0;
  std::uint64_t row_repeat_ = 1;
  std::string row_style_;
  bool row_hidden_ = false;
  std::vector<PendingCell> cells_;  // of the row under way
  bool beyond_noted_ = false;       // a value of the row past the sheet's last column is among cells_
};

// ThrowIfWorkbookFailed sees the status before a cell is blamed for it. What it lets through
// becomes an InputError that names the cell; calls that concern the whole sheet pass {0, 0}.
void TableConversion::Check(Status status, CellPosition position) const {
  if (status == Status::kOk) return;
  ThrowIfWorkbookFailed(status);
  if (status == Status::kInvalidText) CellFails(position, "the text is not valid UTF-8");
  CellFails(position, "refused by the writer: " + std::string(Message(status)));
}

void TableConversion::StartTable() {
  name_ = xml_.Attribute("name").value_or("");
  const SheetResult added = book_.AddSheet(name_);
  // A bad or repeated name comes from the input, so the message shows it; any other status is
  // treated as a failure of the output.
  if (added.status == Status::kInvalidSheetName || added.status == Status::kDuplicateSheetName) {
    throw InputError("the sheet name '" + name_ + "' is refused by the writer: " + std::string(Message(added.status)));
  }
  if (added.status != Status::kOk) throw OutputFailure{added.status};
  sheet_ = added.sheet;
  in_table_ = true;
  notes_ = {};
  column_styles_.clear();
  column_ = row_ = 0;
  if (xml_.Attribute("protected") == "true") Check(sheet_.Protect(), {0, 0});
  // Panes are matched by table name, since settings.xml is a separate part; a table without an
  // entry there stays unfrozen.
  if (const auto found = panes_.find(name_); found != panes_.end()) {
    Check(sheet_.FreezePanes(found->second.rows, found->second.columns), {0, 0});
  }
}

void TableConversion::FinishTable(Diagnostics& diagnostics) {
  in_table_ = false;
  if (settings_.protect) Check(sheet_.Protect(), {0, 0});
  if (settings_.title || settings_.footer) {
    PageSetup page;
    page.header = settings_.title.value_or("");
    page.footer = settings_.footer.value_or("");
    const Status status = sheet_.SetPageSetup(page);
    // Caught before Check, which would report the status as invalid UTF-8 in a cell, while here it
    // concerns the page header or footer.
    if (status == Status::kInvalidText) {
      throw InputError(std::string(settings_.title ? "--title" : "--footer") +
                       " is refused by the writer: a page header or footer holds at most 255 characters");
    }
    Check(status, {0, 0});
  }
  const auto warn = [&](const xlsx::Loss& loss, std::string_view one, std::string_view many) {
    xlsx::WarnOfLoss(diagnostics, name_, loss, one, many);
  };
  warn(notes_.formulas, "formula was written as its cached value: the .xls gets the value, not the formula",
       "formulas were written as their cached values: the .xls gets the values, not the formulas");
  warn(notes_.beyond_limits, "cell beyond the 65536 rows and 256 columns of an Excel 97-2003 sheet was left out (--truncate)",
       "cells beyond the 65536 rows and 256 columns of an Excel 97-2003 sheet were left out (--truncate)");
  warn(notes_.truncated_texts, "text was cut to the 32767 characters a cell holds", "texts were cut to the 32767 characters a cell holds");
  warn(notes_.comments, "comment is not written", "comments are not written");
  warn(notes_.drawings, "drawing (pictures, charts, shapes) is not written", "drawings (pictures, charts, shapes) are not written");
  warn(notes_.hyperlinks, "hyperlink is not written (its cell keeps its text)", "hyperlinks are not written (their cells keep their texts)");
}

void TableConversion::Column() {
  const std::uint64_t repeat = Count(xml_.Attribute("number-columns-repeated"));
  const std::string style(xml_.Attribute("style-name").value_or(""));
  const std::string cells(xml_.Attribute("default-cell-style-name").value_or(""));
  const bool hidden = xml_.Attribute("visibility").value_or("visible") != "visible";
  // Definitions that start past the sheet's last column have no effect, but column_ still moves
  // on. A run that crosses the edge is cut: from column 250 with 1000 repeats, last is min(1250,
  // 256) - 1 = 255.
  if (column_ < kColumns) {
    const auto first = static_cast<std::uint32_t>(column_);
    const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(column_ + repeat, kColumns) - 1);
    if (const std::optional<double> width = styles_.ColumnWidth(style)) Check(sheet_.SetColumnWidth(first, last, *width), {0, first});
    if (hidden) Check(sheet_.HideColumns(first, last), {0, first});
    // resize fills just the new entries with this default style, so earlier columns keep theirs.
    // Index and column stay equal because definitions follow one another without gaps; an empty
    // string means no default.
    column_styles_.resize(last + 1, cells);
  }
  column_ += repeat;
}

void TableConversion::StartRow() {
  row_repeat_ = Count(xml_.Attribute("number-rows-repeated"));
  row_style_ = xml_.Attribute("style-name").value_or("");
  // Any visibility other than "visible" hides the row, as it does for columns.
  row_hidden_ = xml_.Attribute("visibility").value_or("visible") != "visible";
  column_ = 0;
  cells_.clear();
  beyond_noted_ = false;
}

// Reads from the cell's start tag to its end, for cells of every kind: a number keeps none of its
// text, but its comments and drawings are still noted. Text outside a paragraph, such as the
// indentation between elements, is dropped.
void TableConversion::ReadCellText(PendingCell& cell) {
  const std::size_t depth = xml_.depth();
  std::size_t paragraph = 0;  // the depth of the <text:p> under way
  bool first = true;
  for (Event e; (e = xml_.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kEnd) {
      if (xml_.depth() < depth) return;
      // The end of a nested span reports a depth not below the paragraph's, so text after the span
      // still belongs to the paragraph; the end of the paragraph itself closes it.
      if (paragraph && xml_.depth() < paragraph) paragraph = 0;
      continue;
    }
    // Every piece of the text is kept up to what a cell could hold, so no run of spaces or paragraphs grows it further.
    const auto keep = [&](std::string_view text) {
      if (!xlsx::AppendClipped(cell.text, text, kMaxKeptBytes)) cell.clipped = true;
    };
    if (e == Event::kText) {
      if (paragraph && cell.kind == Kind::kText) keep(xml_.text());
      continue;
    }
    const std::string_view element = xml_.name();
    if (Named(element, "annotation")) {
      notes_.comments.Note(CellName({static_cast<std::uint32_t>(std::min<std::uint64_t>(row_, kMaxIndex)), static_cast<std::uint32_t>(cell.column)}));
      // Skipped as a whole, since an annotation has paragraphs of its own that would otherwise
      // join the cell's text.
      xml_.Skip();
    } else if (Named(element, "frame") || Named(element, "custom-shape") || Named(element, "rect") || Named(element, "line")) {
      notes_.drawings.Note("");
      xml_.Skip();
    } else if (Named(element, "p") || Named(element, "h")) {
      // The line break goes before each paragraph except the first, so paragraphs "a", "" and "b"
      // give "a\n\nb" with no break at the end.
      if (!first && cell.kind == Kind::kText) keep("\n");
      first = false;
      paragraph = xml_.depth();
    } else if (cell.kind == Kind::kText && paragraph) {
      // XML collapses runs of spaces, so the file gives them as a count; without one it is a
      // single space. The cap of 1024 bounds the string built here before keep can clip it.
      if (Named(element, "s")) keep(std::string(static_cast<std::size_t>(std::min<std::uint64_t>(Count(xml_.Attribute("c")), 1024)), ' '));
      else if (Named(element, "tab")) keep("\t");
      else if (Named(element, "line-break")) keep("\n");
      else if (Named(element, "a")) notes_.hyperlinks.Note(CellName({static_cast<std::uint32_t>(std::min<std::uint64_t>(row_, kMaxIndex)), static_cast<std::uint32_t>(cell.column)}));
    }
  }
  xml_.Fail("the part ends inside a cell");
}

// Reads the attributes first, while the reader still stands on the start tag, then consumes the
// content up to the cell's end. A covered cell lies under a merge: it takes up its column and may
// hold a value, but starts no span.
void TableConversion::Cell(bool covered) {
  PendingCell cell{static_cast<std::uint32_t>(std::min(column_, kMaxIndex)), Count(xml_.Attribute("number-columns-repeated")),
                   Kind::kNone, 0, {}, false, {}, {}, Count(xml_.Attribute("number-rows-spanned")),
                   Count(xml_.Attribute("number-columns-spanned"))};
  if (covered) cell.rows_spanned = cell.columns_spanned = 1;
  cell.style = xml_.Attribute("style-name").value_or("");
  if (cell.style.empty() && column_ < column_styles_.size()) cell.style = column_styles_[column_];
  const std::string_view type = xml_.Attribute("value-type").value_or("");
  if (xml_.Attribute("formula")) notes_.formulas.Note(CellName({static_cast<std::uint32_t>(std::min<std::uint64_t>(row_, kMaxIndex)), cell.column}));
  // A missing attribute gives nullopt, which the caller takes as 0, but text that is not wholly a
  // number stops the conversion rather than writing a wrong value.
  const auto number = [&](std::string_view attribute) -> std::optional<double> {
    const std::optional<std::string_view> text = xml_.Attribute(attribute);
    if (!text) return std::nullopt;
    double value = 0;
    const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (failure != std::errc() || end != text->data() + text->size()) xml_.Fail("the number '" + std::string(*text) + "' is no number");
    return value;
  };
  if (type == "float" || type == "currency" || type == "percentage") {
    cell.kind = Kind::kNumber;
    cell.number = number("value").value_or(0);
    if (type == "percentage") cell.fallback = "0%";
  } else if (type == "date") {
    const std::string_view text = xml_.Attribute("date-value").value_or("");
    const InferredValue date = InferValue(text, {});
    // InferValue also recognises values that are no dates, so its kind is checked; a missing
    // date-value arrives as empty text and has to pass the same check.
    if (date.kind != InferredValue::Kind::kDate && date.kind != InferredValue::Kind::kDateTime &&
        date.kind != InferredValue::Kind::kDateTimeSeconds) {
      xml_.Fail("the date '" + std::string(text) + "' is no ISO 8601 date");
    }
    cell.kind = Kind::kNumber;
    cell.number = date.value;
    // The fallback shows a time of day only if the value has one; it is used just where the cell's
    // own style brings no number format.
    cell.fallback = date.kind == InferredValue::Kind::kDate ? "yyyy-mm-dd" : "yyyy-mm-dd hh:mm:ss";
  } else if (type == "time") {
    const std::string_view text = xml_.Attribute("time-value").value_or("");
    const std::optional<double> days = Duration(text);
    if (!days) xml_.Fail("the time '" + std::string(text) + "' is no duration");
    cell.kind = Kind::kNumber;
    cell.number = *days;
    cell.fallback = "hh:mm:ss";
  } else if (type == "boolean") {
    cell.kind = Kind::kBoolean;
    cell.number = xml_.Attribute("boolean-value") == "true" ? 1 : 0;
  } else if (type == "string") {
    cell.kind = Kind::kText;
    if (const auto value = xml_.Attribute("string-value")) cell.text = *value;
  }
  if (cell.text.empty()) {
    ReadCellText(cell);
  } else {
    xml_.Skip();  // the paragraphs only repeat the text of office:string-value
  }
  // Moves on before the cell may be dropped below, so that the cells after it keep their true
  // columns.
  column_ = std::min(column_ + cell.repeat, kMaxIndex);
  // Past the sheet's last column only a value matters, and one is enough to say so: the row holds at most a
  // sheet's width of cells, whatever the part repeats.
  if (cell.column >= kColumns && (cell.kind == Kind::kNone || beyond_noted_)) return;
  if (cell.column >= kColumns) beyond_noted_ = true;
  // A cell with no value, style or span would write nothing, so it is not kept.
  if (cell.kind != Kind::kNone || !cell.style.empty() || cell.rows_spanned > 1 || cell.columns_spanned > 1) {
    cells_.push_back(std::move(cell));
  }
}

// Gives the workbook's id for a cell style, adding it on first use. The fallback is part of the
// key because one style can serve several types: "ce1" on a percentage and on a date needs two
// formats, and so two ids. The line break keeps the two parts apart.
StyleId TableConversion::StyleFor(const PendingCell& cell) {
  const std::string key = cell.style + '\n' + std::string(cell.fallback);
  if (const auto found = style_ids_.find(key); found != style_ids_.end()) return found->second;
  Style style = styles_.Cell(cell.style);
  if (style.number_format.text.empty() && style.number_format.built_in == 0) style.number_format.text = cell.fallback;
  const StyleId id = xlsx::AddStyleWithFallbacks(book_, style, fallbacks_);
  style_ids_.emplace(key, id);
  return id;
}

void TableConversion::Write(const PendingCell& cell, std::uint32_t row, std::uint32_t column) {
  const CellPosition position{row, column};
  const StyleId style = StyleFor(cell);
  switch (cell.kind) {
    case Kind::kNone:
      // An empty cell is written only for a style of its own; "Default" would add nothing to an
      // unwritten cell.
      if (!cell.style.empty() && cell.style != "Default") Check(sheet_.Blank(row, column, style), position);
      return;
    case Kind::kNumber: return Check(sheet_.Number(row, column, cell.number, style), position);
    case Kind::kBoolean: return Check(sheet_.Boolean(row, column, cell.number != 0, style), position);
    case Kind::kText: {
      std::string_view text = cell.text;
      // A UTF-8 text never has more UTF-16 units than bytes, so up to 32767 bytes no count is
      // needed. Past that the units decide: 60000 bytes of two-byte letters are 30000 units and
      // fit.
      const std::size_t length = text.size() > kLimits.cell_text ? CellTextLength(text, kLimits) : text.size();
      if (length > kLimits.cell_text) {
        if (!settings_.truncate) {
          // Of a clipped text just the kept part was counted, so the length is a lower bound and
          // the message says "more than".
          CellFails(position, std::string(cell.clipped ? "a text of more than " : "a text of ") + std::to_string(length) +
                                  " UTF-16 code units is longer than the 32767 a cell of an Excel 97-2003 sheet holds "
                                  "(--truncate cuts such texts)");
        }
        notes_.truncated_texts.Note(CellName(position));
        text = CutToCellLength(text, kLimits);
      }
      return Check(sheet_.Text(row, column, text, style), position);
    }
  }
}

// The row's cells, as many times as it is repeated: past the sheet's end
// only what holds a value counts.
void TableConversion::FlushRow() {
  const bool has_values = std::any_of(cells_.begin(), cells_.end(), [](const PendingCell& c) { return c.kind != Kind::kNone; });
  // Styled empty cells of a long run of rows are a column's formatting down the whole sheet: left out.
  const bool blanks = has_values || row_repeat_ <= kMaxBlankRowRepeat;
  const std::optional<double> height = styles_.RowHeight(row_style_);
  for (std::uint64_t k = 0; k < row_repeat_; ++k) {
    const std::uint64_t row = row_ + k;
    // Reached at the latest after 65536 rounds, so a huge repeat cannot keep the loop going.
    // has_values also guarantees that cells_.front() exists, and the break notes the whole run
    // once.
    if (row >= kRows) {
      if (!has_values) break;  // formatting past the sheet's end
      const CellPosition position{static_cast<std::uint32_t>(std::min(row, kMaxIndex)), cells_.front().column};
      if (!settings_.truncate) {
        CellFails(position, "row " + std::to_string(row + 1) +
                                " is beyond the 65536 rows of an Excel 97-2003 sheet (--truncate leaves such cells out)");
      }
      notes_.beyond_limits.Note(CellName(position));
      break;
    }
    // Long empty runs at the end of a table stop here at once; a height or a hidden row still has
    // to be set row by row.
    if (!has_values && cells_.empty() && !height && !row_hidden_) break;  // nothing to repeat
    const auto here = static_cast<std::uint32_t>(row);
    if (height) Check(sheet_.SetRowHeight(here, *height), {here, 0});
    if (row_hidden_) Check(sheet_.HideRow(here), {here, 0});
    for (const PendingCell& cell : cells_) {
      for (std::uint64_t c = 0; c < cell.repeat; ++c) {
        const std::uint64_t column = cell.column + c;
        if (column >= kColumns) {
          if (cell.kind == Kind::kNone) break;
          const CellPosition position{here, static_cast<std::uint32_t>(std::min(column, kMaxIndex))};
          if (!settings_.truncate) {
            CellFails(position, "column " + std::to_string(column + 1) +
                                    " is beyond the 256 columns of an Excel 97-2003 sheet (--truncate leaves such cells out)");
          }
          notes_.beyond_limits.Note(CellName(position));
          break;
        }
        if (cell.kind != Kind::kNone || blanks) Write(cell, here, static_cast<std::uint32_t>(column));
      }
      // Done for the first of the repeated rows only. A span is cut at the sheet's edge: 10 rows
      // from row index 65530 end at min(65540, 65536) - 1 = 65535. If one cell is left, there is
      // nothing to merge.
      if (k == 0 && (cell.rows_spanned > 1 || cell.columns_spanned > 1) && cell.column < kColumns) {
        const auto last_row = static_cast<std::uint32_t>(std::min<std::uint64_t>(row + cell.rows_spanned, kRows) - 1);
        const auto last_column = static_cast<std::uint32_t>(std::min<std::uint64_t>(cell.column + cell.columns_spanned, kColumns) - 1);
        if (last_row != here || last_column != cell.column) {
          const Status status = sheet_.Merge(here, cell.column, last_row, last_column);
          // An overlap with an earlier merge is passed over and the earlier one stands; any other
          // status goes through Check.
          if (status != Status::kOverlappingMerge) Check(status, {here, cell.column});
        }
      }
    }
  }
  row_ = std::min(row_ + row_repeat_, kMaxIndex);
}

// Elements without a branch here, such as groups of rows, are entered and not skipped, so the rows
// inside them are still found. Outside a chosen table in_table_ is false and rows, cells and
// shapes are ignored.
void TableConversion::Run(Diagnostics& diagnostics) {
  for (Event e; (e = xml_.Next()) != Event::kEndOfDocument;) {
    const std::string_view name = xml_.name();
    if (e == Event::kEnd) {
      if (in_table_ && Named(name, "table-row")) FlushRow();
      else if (in_table_ && Named(name, "table")) FinishTable(diagnostics);
      continue;
    }
    if (e != Event::kStart) continue;
    if (Named(name, "table")) {
      const std::string table(xml_.Attribute("name").value_or(""));
      const bool chosen = settings_.sheets.empty() ||
                          std::find(settings_.sheets.begin(), settings_.sheets.end(), table) != settings_.sheets.end();
      if (!chosen) {
        xml_.Skip();
        continue;
      }
      StartTable();
    } else if (!in_table_) {
      continue;
    } else if (Named(name, "table-column")) {
      Column();
    } else if (Named(name, "table-row")) {
      StartRow();
    } else if (Named(name, "table-cell")) {
      Cell(false);
    } else if (Named(name, "covered-table-cell")) {
      Cell(true);
    } else if (Named(name, "shapes")) {
      notes_.drawings.Note("");
      xml_.Skip();
    }
  }
}

// The names of the tables of content.xml, in order.
std::vector<std::string> TableNames(const xlsx::ZipArchive& archive, const xlsx::ZipMember& content) {
  xlsx::PartReader part(archive, content);
  xlsx::XmlReader& xml = part.xml();
  std::vector<std::string> names;
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e != Event::kStart || !Named(xml.name(), "table")) continue;
    if (names.size() == kMaxTables) xml.Fail("more than 4,096 tables");
    names.emplace_back(xml.Attribute("name").value_or(""));
    // Skips the table's content, so that a table nested in it is not listed.
    xml.Skip();
  }
  return names;
}

}  // namespace

OdsWorkbook::OdsWorkbook(xlsx::ZipArchive archive) : archive_(std::move(archive)) {
  // Looked up in the member after the move, so that the pointer refers to the archive this object
  // owns.
  content_ = archive_.Find("content.xml");
  if (!content_) throw InputError("an OpenDocument spreadsheet without its content.xml");
}

std::optional<std::string> OdsWorkbook::UnknownSheet(const std::vector<std::string>& names) const {
  // No names means that all sheets are wanted, so content.xml need not be read. Otherwise the
  // first name not found is reported, together with the names there are.
  if (names.empty()) return std::nullopt;
  const std::vector<std::string> tables = TableNames(archive_, *content_);
  for (const std::string& name : names) {
    if (std::find(tables.begin(), tables.end(), name) != tables.end()) continue;
    std::string there;
    for (const std::string& table : tables) {
      if (!there.empty()) there.append(", ");
      there.append("'").append(table).append("'");
    }
    return "--sheet: the spreadsheet has no sheet named '" + name + "' (its sheets: " + there + ")";
  }
  return std::nullopt;
}

void OdsWorkbook::WriteInto(Workbook& book, const xlsx::ConversionSettings& settings, Diagnostics& diagnostics) const {
  OdsStyles styles;
  // Read before content.xml, so that an automatic style there can name these as parents and
  // replaces one of the same name. The part may be absent.
  if (const xlsx::ZipMember* common = archive_.Find("styles.xml")) {
    xlsx::PartReader part(archive_, *common);
    styles.Read(part.xml());
  }
  const std::map<std::string, Frozen> panes = ReadFrozenPanes(archive_);
  xlsx::PartReader part(archive_, *content_);
  // Read stops at the start of the body, and the conversion below goes on from there with the same
  // reader; no table would be found if it had run to the end.
  if (!styles.Read(part.xml())) throw InputError("content.xml: the spreadsheet has no body");
  xlsx::StyleFallbacks fallbacks;
  TableConversion(part.xml(), book, styles, settings, fallbacks, panes).Run(diagnostics);
  const auto warn = [&](std::size_t count, std::string_view what) {
    if (count > 0) diagnostics.Warning(std::to_string(count) + " " + std::string(what));
  };
  // These counts cover the whole workbook and are complete only after Run, as styles are added
  // when a cell first uses them.
  warn(fallbacks.general_formats, "cell styles past the 210 custom number formats of an .xls are shown as General");
  warn(fallbacks.default_fonts, "cell styles past the fonts an .xls holds get the default font");
  warn(fallbacks.default_styles, "cell styles past the 4000 an .xls holds get the default format");
}

}  // namespace folharo::convert::ods
