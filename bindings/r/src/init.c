/* The entry points R calls with .Call, registered so that no other symbol is looked up. */
#include <R_ext/Rdynload.h>

#include "handles.h"

/* These declarations stand here and not in handles.h, so the compiler cannot compare them with the
   definitions. A changed parameter list has to be changed in three places: the definition, this
   declaration and the count in the table below. */
SEXP C_version(void);
SEXP C_status_message(SEXP status);
SEXP C_file_error_message(SEXP code);
SEXP C_workbook_open(SEXP path);
SEXP C_workbook_close(SEXP handle);
SEXP C_workbook_discard(SEXP handle);
SEXP C_workbook_is_open(SEXP handle);
SEXP C_workbook_file_error(SEXP handle);
SEXP C_workbook_add_sheet(SEXP handle, SEXP name);
SEXP C_workbook_add_style(SEXP handle, SEXP fields);
SEXP C_colour_from_rgb(SEXP rgb);
SEXP C_cell_constants(void);
SEXP C_write_cells(SEXP handle, SEXP columns, SEXP kinds, SEXP scales, SEXP styles, SEXP firsts, SEXP count,
                   SEXP row0, SEXP col0, SEXP blank_missing, SEXP measure);
SEXP C_sheet_column_width(SEXP handle, SEXP first, SEXP last, SEXP width);
SEXP C_sheet_hide_columns(SEXP handle, SEXP first, SEXP last, SEXP hidden);
SEXP C_sheet_row_height(SEXP handle, SEXP row, SEXP points);
SEXP C_sheet_hide_row(SEXP handle, SEXP row, SEXP hidden);
SEXP C_sheet_merge(SEXP handle, SEXP first_row, SEXP first_col, SEXP last_row, SEXP last_col);
SEXP C_sheet_freeze_panes(SEXP handle, SEXP rows, SEXP cols);
SEXP C_sheet_autofilter(SEXP handle, SEXP first_row, SEXP first_col, SEXP last_row, SEXP last_col);
SEXP C_sheet_activate(SEXP handle);
SEXP C_sheet_page_break(SEXP handle, SEXP index, SEXP column);
SEXP C_sheet_protect(SEXP handle, SEXP password);
SEXP C_sheet_page_setup(SEXP handle, SEXP fields);

/* Through void (*)(void), which C compilers take as a cast that fits any function. */
#define ENTRY(name, arguments) {#name, (DL_FUNC)(void (*)(void))&name, arguments}

/* The number is the count of SEXP parameters, which R checks on a .Call: 11 for C_write_cells, 0
   for C_version. The row of NULLs ends the table, as R gets no length with it. */
static const R_CallMethodDef entries[] = {
    ENTRY(C_version, 0),
    ENTRY(C_status_message, 1),
    ENTRY(C_file_error_message, 1),
    ENTRY(C_workbook_open, 1),
    ENTRY(C_workbook_close, 1),
    ENTRY(C_workbook_discard, 1),
    ENTRY(C_workbook_is_open, 1),
    ENTRY(C_workbook_file_error, 1),
    ENTRY(C_workbook_add_sheet, 2),
    ENTRY(C_workbook_add_style, 2),
    ENTRY(C_colour_from_rgb, 1),
    ENTRY(C_cell_constants, 0),
    ENTRY(C_write_cells, 11),
    ENTRY(C_sheet_column_width, 4),
    ENTRY(C_sheet_hide_columns, 4),
    ENTRY(C_sheet_row_height, 3),
    ENTRY(C_sheet_hide_row, 3),
    ENTRY(C_sheet_merge, 5),
    ENTRY(C_sheet_freeze_panes, 3),
    ENTRY(C_sheet_autofilter, 5),
    ENTRY(C_sheet_activate, 1),
    ENTRY(C_sheet_page_break, 3),
    ENTRY(C_sheet_protect, 2),
    ENTRY(C_sheet_page_setup, 2),
    {NULL, NULL, 0}};

/* R finds this function by its name, R_init_ and the library's name, and runs it on loading. */
void R_init_folharo(DllInfo *dll) {
  /* The three NULLs are the tables for .C, .Fortran and .External, which have no entries here. */
  R_registerRoutines(dll, NULL, entries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  /* From here on R code must pass the registered symbol objects to .Call; a name in quotes is
     refused. */
  R_forceSymbols(dll, TRUE);
}
