/*
 * Drives the conversion of an .xlsx package into the output workbook. The constructor reads the
 * package's structure; WriteInto then loads the theme, the styles and the shared strings, picks
 * the sheets and streams each through ConvertSheet. The string table, the style table and the
 * style ids are shared by the sheets and reach them as pointers in SheetOptions, so they must live
 * until the last sheet is done. Losses come back as notes for a sheet or as counts for the
 * workbook, and end as warnings.
 */
#include "xlsx_conversion.hpp"

#include <algorithm>

#include "ascii_lower.hpp"
#include "cell_reference.hpp"
#include "colours.hpp"
#include "conversion_errors.hpp"
#include "shared_strings.hpp"
#include "style_ids.hpp"
#include "xlsx_sheet.hpp"
#include "xlsx_styles.hpp"

namespace folharo::convert::xlsx {
namespace {

// An exact match anywhere in the list wins over one that differs in case, hence two passes. The
// pointer leads into package.sheets, so callers may compare it with the address of an entry.
const SheetEntry* FindSheet(const Package& package, std::string_view name) {
  for (const SheetEntry& sheet : package.sheets) {
    if (sheet.name == name) return &sheet;
  }
  for (const SheetEntry& sheet : package.sheets) {
    if (AsciiLower(sheet.name) == AsciiLower(name)) return &sheet;  // sheet names differ in more than case
  }
  return nullptr;
}

// The parts of a defined name's formula: "'My sheet'!$1:$2,'My sheet'!$A:$A".
std::vector<std::string_view> Areas(std::string_view formula) {
  // The views point into `formula`, which must outlive them. What stands before the last '!' of an
  // area is dropped: "'A,B'!$1:$2" gives "$1:$2", its comma kept from splitting by the quotes.
  std::vector<std::string_view> areas;
  bool quoted = false;
  std::size_t start = 0;
  // k runs one past the end so that the last area, which no comma follows, is pushed too.
  for (std::size_t k = 0; k <= formula.size(); ++k) {
    // A quote inside a sheet name is written twice, so it flips the state twice and leaves it as
    // it was.
    if (k < formula.size() && formula[k] == '\'') quoted = !quoted;
    if (k == formula.size() || (formula[k] == ',' && !quoted)) {
      std::string_view area = formula.substr(start, k - start);
      if (const std::size_t bang = area.rfind('!'); bang != std::string_view::npos) area.remove_prefix(bang + 1);
      areas.push_back(area);
      start = k + 1;
    }
  }
  return areas;
}

// The print titles' rows ("$1:$2") into the options; their columns ("$A:$B") are noted as lost.
void ReadPrintTitles(std::string_view formula, SheetOptions& options, Loss& columns) {
  for (const std::string_view area : Areas(formula)) {
    const std::size_t colon = area.find(':');
    if (colon == std::string_view::npos) continue;
    const std::optional<std::uint32_t> first = ParseRow(area.substr(0, colon));
    const std::optional<std::uint32_t> last = ParseRow(area.substr(colon + 1));
    // Rows count from 0 here: "$1:$2" gives 0 and 1, so the titles start at row 0 and number 1 - 0
    // + 1 = 2. Of several row areas the last one stands.
    if (first && last && *first <= *last && *last < 65'536) {
      options.first_title_row = *first;
      options.title_row_count = *last - *first + 1;
    } else if (ParseColumn(area.substr(0, colon))) {
      columns.Note(area);
    }
  }
}

// A loss that ConvertSheet counts reaches the user through a call here, so a new kind of note
// needs its own call, with the wording for one and for many.
void WarnOfSheet(Diagnostics& diagnostics, const std::string& sheet, const SheetNotes& notes) {
  WarnOfLoss(diagnostics, sheet, notes.formulas,
       "formula was written as its cached value: the .xls gets the value, not the formula",
       "formulas were written as their cached values: the .xls gets the values, not the formulas");
  WarnOfLoss(diagnostics, sheet, notes.formulas_without_value,
       "formula has no cached value and was written empty (a spreadsheet program computes it when it saves the workbook)",
       "formulas have no cached value and were written empty (a spreadsheet program computes them when it saves the "
       "workbook)");
  WarnOfLoss(diagnostics, sheet, notes.beyond_limits,
       "cell beyond the 65536 rows and 256 columns of an Excel 97-2003 sheet was left out (--truncate)",
       "cells beyond the 65536 rows and 256 columns of an Excel 97-2003 sheet were left out (--truncate)");
  WarnOfLoss(diagnostics, sheet, notes.truncated_texts, "text was cut to the 32767 characters a cell holds",
       "texts were cut to the 32767 characters a cell holds");
  WarnOfLoss(diagnostics, sheet, notes.newer_errors, "error value newer than the .xls was written as #N/A",
       "error values newer than the .xls were written as #N/A");
  WarnOfLoss(diagnostics, sheet, notes.hyperlinks, "hyperlink is not written (its cell keeps its text)",
       "hyperlinks are not written (their cells keep their texts)");
  WarnOfLoss(diagnostics, sheet, notes.conditional_formats, "conditional format is not written",
       "conditional formats are not written");
  WarnOfLoss(diagnostics, sheet, notes.data_validations, "data validation is not written", "data validations are not written");
  WarnOfLoss(diagnostics, sheet, notes.drawings, "drawing (pictures, charts, shapes) is not written",
       "drawings (pictures, charts, shapes) are not written");
  WarnOfLoss(diagnostics, sheet, notes.comments, "set of comments is not written", "sets of comments are not written");
  WarnOfLoss(diagnostics, sheet, notes.column_titles, "print title of columns is not written (rows are)",
       "print titles of columns are not written (rows are)");
  WarnOfLoss(diagnostics, sheet, notes.protection_passwords,
       "protection password is not carried over: the sheet is protected without one",
       "protection passwords are not carried over: the sheet is protected without one");
  WarnOfLoss(diagnostics, sheet, notes.overlapping_merges, "merged range overlaps an earlier one and was left unmerged",
       "merged ranges overlap earlier ones and were left unmerged");
  WarnOfLoss(diagnostics, sheet, notes.earlier_sheet_ranges,
       "merged range or filter of rows on a sheet finished before it came is not written (--sheets)",
       "merged ranges or filters of rows on sheets finished before they came are not written (--sheets)");
  WarnOfLoss(diagnostics, sheet, notes.split_panes, "split (not frozen) pane is not written", "split panes are not written");
  WarnOfLoss(diagnostics, sheet, notes.filter_criteria,
       "filter criterion is not written: the filter buttons are, with every row shown",
       "filter criteria are not written: the filter buttons are, with every row shown");
}

// Tells two kinds of absence apart. A part that no relationship names is an error only when
// `required`; one that is named but not in the archive is an error in either case, since the
// package contradicts itself.
std::optional<PartReader> OpenPart(const ZipArchive& archive, const std::optional<std::string>& part,
                                   std::string_view what, bool required) {
  if (!part) {
    if (required) throw InputError(std::string("the workbook has no ") + std::string(what) + " part");
    return std::nullopt;
  }
  const ZipMember* member = archive.Find(*part);
  if (!member) {
    throw InputError("the workbook names its " + std::string(what) + " part '" + *part +
                     "', but the package holds no such member");
  }
  // Built in place because a PartReader cannot be moved: its XML reader holds a pointer to its own
  // `pieces_` member, which a move would leave behind.
  return std::optional<PartReader>(std::in_place, archive, *member);
}

}  // namespace

// archive_ is declared before package_ and so is set first. ReadPackage must be given the member,
// as the parameter has been moved from by then.
XlsxWorkbook::XlsxWorkbook(ZipArchive archive) : archive_(std::move(archive)), package_(ReadPackage(archive_)) {}

// Stops at the first name not found. It searches with FindSheet, as WriteInto does, so a name
// accepted here also chooses a sheet there; WriteInto itself passes over an unknown name in
// silence.
std::optional<std::string> XlsxWorkbook::UnknownSheet(const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    if (FindSheet(package_, name)) continue;
    std::string there;
    for (const SheetEntry& sheet : package_.sheets) {
      if (!there.empty()) there.append(", ");
      there.append("'").append(sheet.name).append("'");
    }
    return "--sheet: the workbook has no sheet named '" + name + "' (its sheets: " + there + ")";
  }
  return std::nullopt;
}

void XlsxWorkbook::WriteInto(Workbook& book, const ConversionSettings& settings, Diagnostics& diagnostics) const {
  if (package_.macro_enabled) {
    diagnostics.Warning("the workbook's macros are left out: an .xls written here holds no VBA project");
  }
  ThemeColours theme = DefaultThemeColours();
  // The reader lives only as long as this `if`, which closes the part before the next one is
  // opened. The theme comes first because the styles take their colours from it.
  if (std::optional<PartReader> part = OpenPart(archive_, package_.theme, "theme", false)) {
    theme = ReadThemeColours(part->xml());
  }
  StyleTable styles;
  if (std::optional<PartReader> part = OpenPart(archive_, package_.styles, "styles", false)) {
    styles = StyleTable(part->xml(), theme);
  }
  // Without such a part the table stays empty, and a cell that names a shared string then fails in
  // WriteValue.
  SharedStrings strings;
  if (std::optional<PartReader> part = OpenPart(archive_, package_.shared_strings, "shared strings", false)) {
    strings = SharedStrings(part->xml());
  }
  // Must follow the loading of `styles`: StyleIds keeps a reference to the table and sizes its
  // list of ids from it once, on construction.
  StyleIds style_ids(book, styles);

  std::vector<std::size_t> chosen;
  for (std::size_t k = 0; k < package_.sheets.size(); ++k) {
    const SheetEntry& sheet = package_.sheets[k];
    // Sheets are taken in the workbook's order, whatever the order of the names given, and one
    // named twice is written once.
    const bool named = settings.sheets.empty() ||
                       std::any_of(settings.sheets.begin(), settings.sheets.end(),
                                   [&](const std::string& name) { return FindSheet(package_, name) == &sheet; });
    if (named) chosen.push_back(k);
  }
  for (const std::size_t k : chosen) {
    const SheetEntry& entry = package_.sheets[k];
    // Left out before AddSheet is called, so that no empty sheet stands in the output for it.
    if (entry.part.empty()) {
      diagnostics.Warning(entry.name + ": a " + entry.kind + " holds no cells and is left out");
      continue;
    }
    if (entry.hidden) diagnostics.Warning(entry.name + ": the sheet is hidden in the workbook, and shown in the .xls");
    const SheetResult added = book.AddSheet(entry.name);
    // These two refusals come from the name in the input, so the message gives that name; any
    // other failure is the output's.
    if (added.status == Status::kInvalidSheetName || added.status == Status::kDuplicateSheetName) {
      throw InputError("the sheet name '" + entry.name + "' is refused by the writer: " + std::string(Message(added.status)));
    }
    if (added.status != Status::kOk) throw OutputFailure{added.status};
    Sheet sheet = added.sheet;
    SheetOptions options;
    options.name = entry.name;
    options.strings = &strings;
    options.styles = &styles;
    options.style_ids = &style_ids;
    options.date1904 = package_.date1904;
    options.truncate = settings.truncate;
    // Left unset otherwise, and rows past the sheet's end are then an error or cut, as `truncate`
    // says.
    if (settings.continue_sheets) options.continue_in = &book;
    options.title = settings.title;
    options.footer = settings.footer;
    options.protect = settings.protect;
    Loss column_titles;
    bool print_area = false;
    for (const DefinedName& name : package_.names) {
      // k is the sheet's place among all sheets of the workbook, those not chosen included, which
      // is how localSheetId counts. A name that belongs to no sheet equals no k.
      if (name.sheet != k) continue;
      if (name.name == "_xlnm.Print_Titles") ReadPrintTitles(name.formula, options, column_titles);
      if (name.name == "_xlnm.Print_Area") print_area = true;
    }
    const ZipMember* member = archive_.Find(entry.part);
    if (!member) {
      throw InputError("the sheet '" + entry.name + "' is the part '" + entry.part +
                       "', but the package holds no such member");
    }
    PartReader part(archive_, *member);
    SheetNotes notes = ConvertSheet(part.xml(), sheet, options);
    // The titles come from the workbook's defined names, which ConvertSheet does not see, so their
    // loss is added to its notes here.
    notes.column_titles = column_titles;
    WarnOfSheet(diagnostics, entry.name, notes);
    if (notes.continued_sheets > 0) {
      diagnostics.Note(entry.name + ": the rows past 65536 went on to " + std::to_string(notes.continued_sheets) +
                       (notes.continued_sheets == 1 ? " further sheet" : " further sheets") +
                       " (--sheets), which have its columns and panes, and the page setup as far as it came before "
                       "their rows");
    }
    if (print_area) diagnostics.Warning(entry.name + ": the print area is not written: the whole sheet prints");
  }
  const StyleLosses& losses = styles.losses();
  const auto warn = [&](std::size_t count, std::string_view what) {
    if (count > 0) diagnostics.Warning(std::to_string(count) + " " + std::string(what));
  };
  warn(losses.patterned_fills, "patterned fills of the styles are written as solid fills of their colour");
  warn(losses.gradient_fills, "gradient fills of the styles are written as solid fills of their first colour");
  warn(losses.diagonal_borders, "diagonal borders of the styles are not written");
  warn(losses.border_styles, "border lines of the styles (dash-dot, medium dashed) are written as the nearest the .xls has");
  warn(losses.vertical_text, "styles with stacked vertical text are written unrotated");
  // These counts grow while cells ask for their styles, so they are complete only after the last
  // sheet. A format that no cell uses is not in them.
  const StyleFallbacks& fallbacks = style_ids.fallbacks();
  warn(fallbacks.general_formats, "cell formats past the 210 custom number formats of an .xls are shown as General");
  warn(fallbacks.default_fonts, "cell formats past the fonts an .xls holds get the default font");
  warn(fallbacks.default_styles, "cell formats past the 4000 an .xls holds get the default format");
}

}  // namespace folharo::convert::xlsx
