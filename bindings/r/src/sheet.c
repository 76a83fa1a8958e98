/* Sheet settings, one entry point each: rows and columns count from 0 here
 * (R/sheet.R turns R's 1-based numbers into these). Each returns the status. */
#include "handles.h"

/* Declares `sheet` in the function that uses it and may return from that function, so it stands as
   a statement of its own and not as the body of an if. Where it comes first, a closed workbook
   gives its status before the other arguments are checked. */
#define SHEET_OR_NOT_OPEN(handle)                  \
  folharo_sheet *sheet = sheet_of(handle);         \
  if (sheet == NULL) return Rf_ScalarInteger(FOLHARO_NOT_OPEN)

SEXP C_sheet_column_width(SEXP handle, SEXP first, SEXP last, SEXP width) {
  SHEET_OR_NOT_OPEN(handle);
  /* The arguments are checked while the call is built, in an order C leaves open, so with two
     wrong ones either may be named in the R error. The library is reached only when all have
     passed. */
  return Rf_ScalarInteger(folharo_sheet_set_column_width(sheet, index_argument(first, "first_col"),
                                                         index_argument(last, "last_col"), double_argument(width, "width")));
}

SEXP C_sheet_hide_columns(SEXP handle, SEXP first, SEXP last, SEXP hidden) {
  SHEET_OR_NOT_OPEN(handle);
  return Rf_ScalarInteger(folharo_sheet_hide_columns(sheet, index_argument(first, "first_col"),
                                                     index_argument(last, "last_col"), flag_argument(hidden, "hidden")));
}

SEXP C_sheet_row_height(SEXP handle, SEXP row, SEXP points) {
  SHEET_OR_NOT_OPEN(handle);
  /* double_argument refuses a missing value but sets no range, so a negative or infinite height
     goes on to the library, whose status is the answer. */
  return Rf_ScalarInteger(
      folharo_sheet_set_row_height(sheet, index_argument(row, "row"), double_argument(points, "height")));
}

SEXP C_sheet_hide_row(SEXP handle, SEXP row, SEXP hidden) {
  SHEET_OR_NOT_OPEN(handle);
  return Rf_ScalarInteger(folharo_sheet_hide_row(sheet, index_argument(row, "row"), flag_argument(hidden, "hidden")));
}

SEXP C_sheet_merge(SEXP handle, SEXP first_row, SEXP first_col, SEXP last_row, SEXP last_col) {
  SHEET_OR_NOT_OPEN(handle);
  /* The corners go on as given: a first row below the last row is not noticed here. */
  return Rf_ScalarInteger(folharo_sheet_merge(sheet, index_argument(first_row, "first_row"),
                                              index_argument(first_col, "first_col"), index_argument(last_row, "last_row"),
                                              index_argument(last_col, "last_col")));
}

SEXP C_sheet_freeze_panes(SEXP handle, SEXP rows, SEXP cols) {
  SHEET_OR_NOT_OPEN(handle);
  return Rf_ScalarInteger(folharo_sheet_freeze_panes(sheet, index_argument(rows, "rows"), index_argument(cols, "cols")));
}

SEXP C_sheet_autofilter(SEXP handle, SEXP first_row, SEXP first_col, SEXP last_row, SEXP last_col) {
  SHEET_OR_NOT_OPEN(handle);
  return Rf_ScalarInteger(folharo_sheet_autofilter(sheet, index_argument(first_row, "first_row"),
                                                   index_argument(first_col, "first_col"),
                                                   index_argument(last_row, "last_row"), index_argument(last_col, "last_col")));
}

SEXP C_sheet_activate(SEXP handle) {
  SHEET_OR_NOT_OPEN(handle);
  return Rf_ScalarInteger(folharo_sheet_activate(sheet));
}

/* A page break above `row` (across = FALSE) or left of column `index`. */
SEXP C_sheet_page_break(SEXP handle, SEXP index, SEXP column) {
  /* `column` decides what `index` counts: with index 5, TRUE puts the break before column 5 (the
     sixth), FALSE before row 5. */
  SHEET_OR_NOT_OPEN(handle);
  /* Checked before `column` is read, so the name in its error has to cover both a row and a
     column. */
  const uint32_t before = index_argument(index, "a page break's row or column");
  return Rf_ScalarInteger(flag_argument(column, "column") ? folharo_sheet_page_break_before_column(sheet, before)
                                                          : folharo_sheet_page_break_before_row(sheet, before));
}

/* `password`: NULL for none, else a UTF-8 string. */
SEXP C_sheet_protect(SEXP handle, SEXP password) {
  SHEET_OR_NOT_OPEN(handle);
  /* The translation is the string itself or memory that R takes back after the .Call, so nothing
     is freed here. */
  const char *text = Rf_isNull(password) ? NULL : Rf_translateCharUTF8(STRING_ELT(password, 0));
  return Rf_ScalarInteger(folharo_sheet_protect(sheet, text));
}

/* `what` is all the R error shows, not the index: each of the six margins is reported as
   "margins". */
static double setup_number(SEXP fields, int index, const char *what) { return double_argument(VECTOR_ELT(fields, index), what); }

/* A NULL field stays NULL. Otherwise the text lives until the .Call returns, long enough for the
   setup to point to it. */
static const char *setup_text(SEXP fields, int index) {
  SEXP text = VECTOR_ELT(fields, index);
  return Rf_isNull(text) ? NULL : Rf_translateCharUTF8(STRING_ELT(text, 0));
}

/* `fields` in R/sheet.R's order (which checked that the 16-bit ones fit): orientation, paper size, scale, fit width,
 * fit height, the six margins, header, footer, first title row, title row
 * count, gridlines, centre horizontally, centre vertically. */
SEXP C_sheet_page_setup(SEXP handle, SEXP fields) {
  /* Fields are taken by position, so this count is the one check that the list has the expected
     layout. A field added in R needs a new count and a matching index below. */
  if (TYPEOF(fields) != VECSXP || XLENGTH(fields) != 18) Rf_error("page setup fields must be a list of 18");
  folharo_page_setup setup;
  /* Has to come before the assignments, which it would otherwise overwrite. */
  folharo_page_setup_init(&setup);
  setup.orientation = (int)setup_number(fields, 0, "orientation");
  /* C leaves the cast of a double too large for 16 bits undefined, so this and the next three
     lines rest on R's check. A fraction is cut off: 9.7 gives 9. */
  setup.paper_size = (uint16_t)setup_number(fields, 1, "paper_size");
  setup.scale = (uint16_t)setup_number(fields, 2, "scale");
  setup.fit_width = (uint16_t)setup_number(fields, 3, "fit_width");
  setup.fit_height = (uint16_t)setup_number(fields, 4, "fit_height");
  setup.left_margin = setup_number(fields, 5, "margins");
  setup.right_margin = setup_number(fields, 6, "margins");
  setup.top_margin = setup_number(fields, 7, "margins");
  setup.bottom_margin = setup_number(fields, 8, "margins");
  setup.header_margin = setup_number(fields, 9, "margins");
  setup.footer_margin = setup_number(fields, 10, "margins");
  setup.header = setup_text(fields, 11);
  setup.footer = setup_text(fields, 12);
  /* Title rows are a start and a count, not a start and an end: the sheet's top three rows are 0
     and 3. */
  setup.first_title_row = index_argument(VECTOR_ELT(fields, 13), "title_rows");
  setup.title_row_count = index_argument(VECTOR_ELT(fields, 14), "title_rows");
  setup.print_gridlines = flag_argument(VECTOR_ELT(fields, 15), "gridlines");
  setup.centre_horizontally = flag_argument(VECTOR_ELT(fields, 16), "center_horizontally");
  setup.centre_vertically = flag_argument(VECTOR_ELT(fields, 17), "center_vertically");
  /* Looked up after the fields are read, so a wrong field is an R error even when the workbook is
     closed. */
  SHEET_OR_NOT_OPEN(handle);
  return Rf_ScalarInteger(folharo_sheet_set_page_setup(sheet, &setup));
}
