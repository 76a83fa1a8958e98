#pragma once
// One worksheet of an .xlsx (xl/worksheets/sheetN.xml), streamed onto a
// sheet of the workbook being written: its cells with their values and
// styles, column widths and hidden columns, row heights and hidden rows,
// merged cells, frozen panes, the autofilter's range, protection and page
// setup. What the .xls cannot hold is counted in the sheet's notes.

#include <cstdint>
#include <optional>
#include <string>

#include "cell_reference.hpp"
#include "folharo/Workbook.hpp"
#include "loss.hpp"
#include "shared_strings.hpp"
#include "style_ids.hpp"
#include "xlsx_styles.hpp"
#include "xml_reader.hpp"

namespace folharo::convert::xlsx {

struct SheetOptions {
  std::string name;  // as messages name the sheet
  const SharedStrings* strings = nullptr;
  const StyleTable* styles = nullptr;
  StyleIds* style_ids = nullptr;
  bool date1904 = false;  // the workbook counts days from 1904: shifted to the 1900 days an .xls counts
  bool truncate = false;  // cells past the sheet's limits and texts past a cell's are left out or cut
  // --sheets: rows past a sheet's 65,536 go on to further sheets of the book,
  // named "NAME (2)", "NAME (3)", ... each with the columns, panes and
  // protection of the first.
  Workbook* continue_in = nullptr;
  // Rows that print on every page, from the workbook's print titles.
  std::uint32_t first_title_row = 0, title_row_count = 0;
  std::optional<std::string> title, footer;  // --title, --footer: the page header and footer instead of the sheet's
  bool protect = false;                      // --protect
};

struct SheetNotes {
  Loss formulas;           // written as their cached values
  Loss formulas_without_value;  // no cached value: written empty
  Loss beyond_limits;      // cells past 65,536 rows or 256 columns, left out (--truncate)
  Loss truncated_texts;    // cut to 32,767 (--truncate)
  Loss newer_errors;       // #SPILL! and the like, written as #N/A
  Loss hyperlinks, conditional_formats, data_validations, drawings, comments, column_titles, protection_passwords;
  Loss overlapping_merges, split_panes, filter_criteria;
  std::size_t continued_sheets = 0;  // sheets added past the first (--sheets)
  Loss earlier_sheet_ranges;          // merges and filters of rows of a sheet finished before they came
};

// Streams the worksheet `xml` onto `sheet`. An InputError names the cell at
// fault; an OutputFailure when the writer fails.
SheetNotes ConvertSheet(XmlReader& xml, Sheet sheet, const SheetOptions& options);

}  // namespace folharo::convert::xlsx
