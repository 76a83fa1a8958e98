#ifndef FOLHARO_R_HANDLES_H
#define FOLHARO_R_HANDLES_H
/* The package's C layer over folharo.h. A workbook is an external pointer
 * whose finalizer discards a workbook never closed; a sheet's pointer keeps
 * its workbook's pointer alive and is usable only while that one is open,
 * since closing a workbook frees its sheets. */

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "folharo/folharo.h"

SEXP new_workbook_handle(folharo_workbook *book);
/* NULL once the workbook is closed or discarded. */
folharo_workbook *workbook_of(SEXP handle);
/* Stops the finalizer's discard: the workbook was closed or discarded. */
void forget_workbook(SEXP handle);

SEXP new_sheet_handle(folharo_sheet *sheet, SEXP book_handle);
/* NULL when its workbook is closed. */
folharo_sheet *sheet_of(SEXP handle);

/* Arguments as the C interface takes them; R errors for a wrong type. */
uint32_t index_argument(SEXP value, const char *what);
double double_argument(SEXP value, const char *what);
int flag_argument(SEXP value, const char *what);

#endif
