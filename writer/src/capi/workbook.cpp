// folharo_workbook and folharo_sheet: the handles over folharo::Workbook and
// folharo::Sheet, with style ids that index the workbook's added styles.

#include <algorithm>
#include <memory>
#include <string>

#include "capi/handles.hpp"

namespace folharo::capi {
namespace {

// Runs `operation` on the sheet's C++ handle with the style of `id`.
template <typename Operation>
folharo_status OnSheet(folharo_sheet* sheet, folharo_style_id id, Operation&& operation) noexcept {
  // The sheet comes first, as its `book` pointer leads to the style table. The style id is checked
  // next, before the workbook is asked anything, so an unknown id is reported even when the
  // operation would have failed for another reason.
  if (sheet == nullptr) return FOLHARO_NULL_ARGUMENT;
  const std::vector<StyleId>& styles = sheet->book->styles;
  // Ids are indices. With the default style and two added ones the size is 3, so 0 to 2 pass and 3
  // is refused. An id from another workbook is refused only when it is beyond this table.
  if (id >= styles.size()) return FOLHARO_UNKNOWN_STYLE;
  return Guarded([&]() -> folharo_status { return ToC(operation(sheet->sheet, styles[id])); });
}

// For operations without a style. The default id always passes the range check, because the table
// starts with the default style and entries are only ever appended.
template <typename Operation>
folharo_status OnSheet(folharo_sheet* sheet, Operation&& operation) noexcept {
  return OnSheet(sheet, FOLHARO_DEFAULT_STYLE, [&](Sheet& s, StyleId) { return operation(s); });
}

// Values of no enumerator, for the C values that have none.
constexpr auto kNoCellError = static_cast<CellError>(0xFF);
constexpr auto kNoOrientation = static_cast<Orientation>(0xFF);

// A formula cell with `cached`; a refused one's reason is kept in the workbook's handle.
folharo_status Formula(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* formula,
                       const folharo::CachedResult& cached, folharo_style_id style) noexcept {
  // Checked here so that every formula function below refuses a null formula in the same way,
  // before the sheet or the style is looked at.
  if (formula == nullptr) return FOLHARO_NULL_ARGUMENT;
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) {
    const folharo::Status status = s.Formula(row, column, formula, id, cached);
    // The reason is copied into the handle at once, as folharo_workbook_formula_error reads it
    // from there. A later formula that succeeds does not clear it; the next refused one replaces
    // it.
    if (status == folharo::Status::kInvalidFormula) sheet->book->refused_formula = sheet->book->book.last_formula_error();
    return status;
  });
}

// Callers may pass null when they do not want the file layer's number, so every write to it goes
// through here.
void SetFileError(int16_t* file_error, std::int16_t number) {
  if (file_error != nullptr) *file_error = number;
}

}  // namespace
}  // namespace folharo::capi

using folharo::Sheet;
using folharo::StyleId;
using folharo::capi::Formula;
using folharo::capi::Guarded;
using folharo::capi::kNoCellError;
using folharo::capi::kNoOrientation;
using folharo::capi::OnSheet;
using folharo::capi::SetFileError;
using folharo::capi::ToC;

extern "C" {

// Both outputs get a defined value before anything can fail: file_error 0 and, once `book` is
// known not to be null, a null handle. The caller's pointer is set only after the workbook has
// opened, so on failure there is nothing to close or discard.
folharo_status folharo_workbook_open(const char* path, folharo_workbook** book, int16_t* file_error) noexcept {
  SetFileError(file_error, 0);
  if (book == nullptr) return FOLHARO_NULL_ARGUMENT;
  *book = nullptr;
  if (path == nullptr) return FOLHARO_NULL_ARGUMENT;
  return Guarded([&]() -> folharo_status {
    // The unique_ptr owns the handle until release(). An exception or a refused open destroys it
    // on the way out.
    auto opened = std::make_unique<folharo_workbook>();
    const folharo::Status status = opened->book.Open(path);
    if (status != folharo::Status::kOk) {
      // The number is read while `opened` still exists; the handle that holds it is destroyed on
      // return.
      SetFileError(file_error, opened->book.file_error());
      return ToC(status);
    }
    *book = opened.release();
    return FOLHARO_OK;
  });
}

// The same steps as folharo_workbook_open, with the caller's callback as the output in place of a
// path.
folharo_status folharo_workbook_open_writer(folharo_write_function write, void* user, folharo_workbook** book,
                                           int16_t* file_error) noexcept {
  SetFileError(file_error, 0);
  if (book == nullptr) return FOLHARO_NULL_ARGUMENT;
  *book = nullptr;
  if (write == nullptr) return FOLHARO_NULL_ARGUMENT;
  return Guarded([&]() -> folharo_status {
    auto opened = std::make_unique<folharo_workbook>();
    // The output is built inside the heap handle before Open receives it. Releasing the unique_ptr
    // later hands over the same object, so the output keeps its address for as long as the
    // workbook lives.
    opened->output.emplace(write, user);
    const folharo::Status status = opened->book.Open(*opened->output);
    if (status != folharo::Status::kOk) {
      SetFileError(file_error, opened->book.file_error());
      return ToC(status);
    }
    *book = opened.release();
    return FOLHARO_OK;
  });
}

// Ends the handle whatever the status: after a failed close the book pointer and every sheet
// pointer it gave out are invalid too. It must therefore be called once, and not along with
// folharo_workbook_discard.
folharo_status folharo_workbook_close(folharo_workbook* book, int16_t* file_error) noexcept {
  SetFileError(file_error, 0);
  if (book == nullptr) return FOLHARO_NULL_ARGUMENT;
  // Taking ownership before Close ensures the handle is freed on return. It is declared first so
  // that file_error can still be read from the workbook after Close.
  const std::unique_ptr<folharo_workbook> owned(book);
  const folharo::Status status = book->book.Close();
  SetFileError(file_error, book->book.file_error());
  return ToC(status);
}

// Destroys the handle without calling Close, and with it the sheet handles, which live in its
// deque. Null is accepted.
void folharo_workbook_discard(folharo_workbook* book) noexcept { delete book; }

folharo_status folharo_workbook_add_style(folharo_workbook* book, const folharo_style* style,
                                          folharo_style_id* id) noexcept {
  // The id is set to the default style first, so a caller who ignores a failure still holds an id
  // that every sheet function accepts.
  if (id != nullptr) *id = FOLHARO_DEFAULT_STYLE;
  if (book == nullptr || style == nullptr || id == nullptr) return FOLHARO_NULL_ARGUMENT;
  return Guarded([&]() -> folharo_status {
    const folharo::StyleResult added = book->book.AddStyle(style->style);
    if (added.status != folharo::Status::kOk) return ToC(added.status);
    std::vector<StyleId>& styles = book->styles;
    // The workbook's own StyleId is compared, not the caller's struct. The first new style gets
    // index 1; adding an equal one again finds it there and returns 1, without a second entry. The
    // search is linear, so the cost of adding grows with the number of distinct styles.
    const auto known = std::find(styles.begin(), styles.end(), added.style);
    if (known != styles.end()) {
      *id = static_cast<folharo_style_id>(known - styles.begin());
    } else {
      // Appending keeps every id given out before it valid. Entries must not be removed or
      // reordered, as callers hold the indices.
      styles.push_back(added.style);
      *id = static_cast<folharo_style_id>(styles.size() - 1);
    }
    return FOLHARO_OK;
  });
}

// The handle's address is what the caller keeps. It stays valid while sheets are added, and ends
// with the workbook's close or discard.
folharo_status folharo_workbook_add_sheet(folharo_workbook* book, const char* name, folharo_sheet** sheet) noexcept {
  if (sheet != nullptr) *sheet = nullptr;
  if (book == nullptr || name == nullptr || sheet == nullptr) return FOLHARO_NULL_ARGUMENT;
  return Guarded([&]() -> folharo_status {
    // The handle's place first, so that a sheet the workbook has started always has one.
    folharo_sheet& added = book->sheets.emplace_back(folharo_sheet{.sheet = {}, .book = book});
    const folharo::SheetResult result = book->book.AddSheet(name);
    if (result.status != folharo::Status::kOk) {
      // Only the place just made is taken back, so earlier handles stay as they are and the deque
      // holds no entry without a sheet.
      book->sheets.pop_back();
      return ToC(result.status);
    }
    // The reference from emplace_back is still good here, as nothing else was added to the deque
    // in between. The caller's pointer is set last, once the handle is complete.
    added.sheet = result.sheet;
    *sheet = &added;
    return FOLHARO_OK;
  });
}

folharo_status folharo_workbook_set_file_password(folharo_workbook* book, const char* password) noexcept {
  if (book == nullptr || password == nullptr) return FOLHARO_NULL_ARGUMENT;
  // The password is refused only when null; an empty string goes on to the workbook, whose status
  // decides.
  return Guarded([&] { return ToC(book->book.SetFilePassword(password)); });
}

int16_t folharo_workbook_file_error(const folharo_workbook* book) noexcept {
  // A null book gives 0, the same as a workbook without a file error.
  return book == nullptr ? 0 : book->book.file_error();
}

folharo_status folharo_sheet_number(folharo_sheet* sheet, uint32_t row, uint32_t column, double value,
                                    folharo_style_id style) noexcept {
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) { return s.Number(row, column, value, id); });
}

folharo_status folharo_sheet_text(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* text,
                                  folharo_style_id style) noexcept {
  // The text runs to its first NUL. folharo_sheet_text_n takes a length instead, for text that has
  // a NUL inside or no NUL at its end.
  if (text == nullptr) return FOLHARO_NULL_ARGUMENT;
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) { return s.Text(row, column, text, id); });
}

folharo_status folharo_sheet_text_n(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* text,
                                    size_t length, folharo_style_id style) noexcept {
  // A null text is allowed with length 0 and means an empty text. With any other length there
  // would be nothing to read.
  if (text == nullptr && length != 0) return FOLHARO_NULL_ARGUMENT;
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) {
    return s.Text(row, column, std::string_view(text == nullptr ? "" : text, length), id);
  });
}

folharo_status folharo_sheet_boolean(folharo_sheet* sheet, uint32_t row, uint32_t column, int value,
                                     folharo_style_id style) noexcept {
  // Any nonzero int counts as true, so 2 and -1 give the same cell as 1.
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) { return s.Boolean(row, column, value != 0, id); });
}

folharo_status folharo_sheet_error(folharo_sheet* sheet, uint32_t row, uint32_t column, int error,
                                   folharo_style_id style) noexcept {
  // The listed codes are cast straight to CellError, which relies on the C constants having the
  // same values as its enumerators. A code added to one side needs its counterpart on the other
  // and a case here.
  switch (error) {
    case FOLHARO_CELL_ERROR_NULL:
    case FOLHARO_CELL_ERROR_DIV0:
    case FOLHARO_CELL_ERROR_VALUE:
    case FOLHARO_CELL_ERROR_REF:
    case FOLHARO_CELL_ERROR_NAME:
    case FOLHARO_CELL_ERROR_NUM:
    case FOLHARO_CELL_ERROR_NA:
      return OnSheet(sheet, style, [&](Sheet& s, StyleId id) {
        return s.Error(row, column, static_cast<folharo::CellError>(error), id);
      });
  }
  // An unknown code goes to the workbook as one no cell holds, so that a failed
  // or closed workbook says so first, as for every other argument.
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) {
    const folharo::Status status = s.Error(row, column, kNoCellError, id);
    // kInvalidArgument becomes kOutOfRange, which is what an unknown error code reports through
    // this interface. Other statuses, such as that of a closed workbook, pass unchanged.
    return status == folharo::Status::kInvalidArgument ? folharo::Status::kOutOfRange : status;
  });
}

folharo_status folharo_sheet_formula(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* formula,
                                     folharo_style_id style) noexcept {
  // The empty braces make a default CachedResult, so the cell is given no result by the caller.
  // The functions below differ from this one in the type they put there.
  return Formula(sheet, row, column, formula, {}, style);
}

folharo_status folharo_sheet_formula_number(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* formula,
                                            double value, folharo_style_id style) noexcept {
  return Formula(sheet, row, column, formula, value, style);
}

folharo_status folharo_sheet_formula_text(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* formula,
                                          const char* value, folharo_style_id style) noexcept {
  if (value == nullptr) return FOLHARO_NULL_ARGUMENT;
  // Formula has a guard of its own, but the std::string is built before Formula is entered. The
  // outer Guarded catches a failure of that copy, which would otherwise leave a noexcept function
  // and end the process.
  return Guarded([&] { return Formula(sheet, row, column, formula, std::string(value), style); });
}

folharo_status folharo_sheet_formula_boolean(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* formula,
                                             int value, folharo_style_id style) noexcept {
  // The comparison makes a bool, so the cached result is a boolean. The bare int would not say
  // which kind of result is meant.
  return Formula(sheet, row, column, formula, value != 0, style);
}

folharo_status folharo_sheet_formula_error(folharo_sheet* sheet, uint32_t row, uint32_t column, const char* formula,
                                           int error, folharo_style_id style) noexcept {
  // An unknown code is one no cell holds: the workbook refuses it after its own state, as for folharo_sheet_error.
  const auto code = error >= 0 && error <= 0xFF ? static_cast<folharo::CellError>(error) : kNoCellError;
  // A code outside one byte, such as -1 or 256, has already become kNoCellError, so the cast
  // cannot fold it onto a real error. Codes within the byte go on as they are, for the workbook to
  // judge.
  const folharo_status status = Formula(sheet, row, column, formula, code, style);
  // The same translation as in folharo_sheet_error, made on the C status because Formula has
  // already converted it.
  return status == FOLHARO_INVALID_ARGUMENT ? FOLHARO_OUT_OF_RANGE : status;
}

// Returns null when no formula has been refused, and then leaves the three outputs untouched. Each
// output may be null if it is not wanted.
const char* folharo_workbook_formula_error(const folharo_workbook* book, uint32_t* row, uint32_t* column,
                                           size_t* position) noexcept {
  if (book == nullptr || !book->refused_formula) return nullptr;
  if (row != nullptr) *row = book->refused_formula->row;
  if (column != nullptr) *column = book->refused_formula->column;
  if (position != nullptr) *position = book->refused_formula->position;
  // The text belongs to the handle. It is good until the next refused formula replaces it or the
  // workbook is closed or discarded, so a caller who needs it longer must copy it.
  return book->refused_formula->reason.c_str();
}

folharo_status folharo_sheet_date(folharo_sheet* sheet, uint32_t row, uint32_t column, int year, int month, int day,
                                  int hour, int minute, double second, folharo_style_id style) noexcept {
  // The parts are passed on as given, with no range check here; Sheet::Date returns the status for
  // them.
  const folharo::DateTime when{.year = year, .month = month, .day = day, .hour = hour, .minute = minute,
                               .second = second};
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) { return s.Date(row, column, when, id); });
}

folharo_status folharo_sheet_blank(folharo_sheet* sheet, uint32_t row, uint32_t column,
                                   folharo_style_id style) noexcept {
  return OnSheet(sheet, style, [&](Sheet& s, StyleId id) { return s.Blank(row, column, id); });
}

folharo_status folharo_sheet_set_column_width(folharo_sheet* sheet, uint32_t first, uint32_t last,
                                              double characters) noexcept {
  // Columns, rows and sizes go on unchecked from here to the end of the file; the Sheet method's
  // status is the answer. These calls use the OnSheet without a style, so they cannot return
  // FOLHARO_UNKNOWN_STYLE.
  return OnSheet(sheet, [&](Sheet& s) { return s.SetColumnWidth(first, last, characters); });
}

folharo_status folharo_sheet_hide_columns(folharo_sheet* sheet, uint32_t first, uint32_t last, int hidden) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.HideColumns(first, last, hidden != 0); });
}

folharo_status folharo_sheet_set_row_height(folharo_sheet* sheet, uint32_t row, double points) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.SetRowHeight(row, points); });
}

folharo_status folharo_sheet_hide_row(folharo_sheet* sheet, uint32_t row, int hidden) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.HideRow(row, hidden != 0); });
}

folharo_status folharo_sheet_merge(folharo_sheet* sheet, uint32_t first_row, uint32_t first_column, uint32_t last_row,
                                   uint32_t last_column) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.Merge(first_row, first_column, last_row, last_column); });
}

folharo_status folharo_sheet_freeze_panes(folharo_sheet* sheet, uint32_t rows, uint32_t columns) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.FreezePanes(rows, columns); });
}

folharo_status folharo_sheet_autofilter(folharo_sheet* sheet, uint32_t first_row, uint32_t first_column,
                                        uint32_t last_row, uint32_t last_column) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.AutoFilter(first_row, first_column, last_row, last_column); });
}

folharo_status folharo_sheet_page_break_before_row(folharo_sheet* sheet, uint32_t row) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.PageBreakBeforeRow(row); });
}

folharo_status folharo_sheet_page_break_before_column(folharo_sheet* sheet, uint32_t column) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.PageBreakBeforeColumn(column); });
}

folharo_status folharo_sheet_protect(folharo_sheet* sheet, const char* password) noexcept {
  // A null password and an empty one reach Protect as the same empty view, so null is not an error
  // here, unlike in folharo_workbook_set_file_password.
  return OnSheet(sheet, [&](Sheet& s) { return s.Protect(password ? std::string_view(password) : std::string_view()); });
}

void folharo_page_setup_init(folharo_page_setup* setup) noexcept {
  if (!setup) return;
  // Numbers come from a default PageSetup, so a changed default there reaches C callers too. The
  // orientation, the null header and footer and the three flags are written out below and have to
  // be kept in step by hand.
  const folharo::PageSetup defaults;
  *setup = folharo_page_setup{
      .orientation = FOLHARO_PORTRAIT,
      .paper_size = defaults.paper_size,
      .scale = defaults.scale,
      .fit_width = defaults.fit_width,
      .fit_height = defaults.fit_height,
      .left_margin = defaults.left_margin,
      .right_margin = defaults.right_margin,
      .top_margin = defaults.top_margin,
      .bottom_margin = defaults.bottom_margin,
      .header_margin = defaults.header_margin,
      .footer_margin = defaults.footer_margin,
      .header = nullptr,
      .footer = nullptr,
      .first_title_row = defaults.first_title_row,
      .title_row_count = defaults.title_row_count,
      .print_gridlines = 0,
      .centre_horizontally = 0,
      .centre_vertically = 0,
  };
}

// Every field of the struct is read, so a caller who wants to change only a few has to fill it
// with folharo_page_setup_init first; a field left unset would be taken as a setting.
folharo_status folharo_sheet_set_page_setup(folharo_sheet* sheet, const folharo_page_setup* setup) noexcept {
  if (!setup) return FOLHARO_NULL_ARGUMENT;
  return OnSheet(sheet, [&](Sheet& s) {
    folharo::PageSetup page;
    // Another value goes on as one Sheet::SetPageSetup refuses, after it has
    // looked at the workbook's state.
    page.orientation = setup->orientation == FOLHARO_LANDSCAPE ? folharo::Orientation::kLandscape
                       : setup->orientation == FOLHARO_PORTRAIT ? folharo::Orientation::kPortrait
                                                                 : kNoOrientation;
    page.paper_size = setup->paper_size;
    page.scale = setup->scale;
    page.fit_width = setup->fit_width;
    page.fit_height = setup->fit_height;
    page.left_margin = setup->left_margin;
    page.right_margin = setup->right_margin;
    page.top_margin = setup->top_margin;
    page.bottom_margin = setup->bottom_margin;
    page.header_margin = setup->header_margin;
    page.footer_margin = setup->footer_margin;
    // A null header or footer leaves the one of the default PageSetup. A text given here is
    // assigned from a C string, so it ends at its first NUL.
    if (setup->header) page.header = setup->header;
    if (setup->footer) page.footer = setup->footer;
    page.first_title_row = setup->first_title_row;
    page.title_row_count = setup->title_row_count;
    // The C struct has ints for the three flags; any nonzero value turns one on.
    page.print_gridlines = setup->print_gridlines != 0;
    page.centre_horizontally = setup->centre_horizontally != 0;
    page.centre_vertically = setup->centre_vertically != 0;
    return s.SetPageSetup(page);
  });
}

folharo_status folharo_sheet_activate(folharo_sheet* sheet) noexcept {
  return OnSheet(sheet, [&](Sheet& s) { return s.Activate(); });
}

}  // extern "C"
