/*
 * Wraps the library's workbooks and sheets in R external pointers and checks the arguments that
 * come with them. The pointer's tag tells the two kinds apart, and a sheet handle carries its
 * workbook's handle in the protected slot, so one cleared workbook pointer makes its sheets
 * unusable too. A wrong type ends in an R error; a closed workbook gives NULL, which the caller
 * must test.
 */
#include "handles.h"

static SEXP workbook_tag(void) { return Rf_install("folharo_workbook"); }
static SEXP sheet_tag(void) { return Rf_install("folharo_sheet"); }

static void finalize_workbook(SEXP handle) {
  folharo_workbook *book = R_ExternalPtrAddr(handle);
  if (book != NULL) {
    /* Cleared before the discard, so the handle at no time holds a freed address. */
    R_ClearExternalPtr(handle);
    folharo_workbook_discard(book); /* never closed: the unfinished file is deleted */
  }
}

SEXP new_workbook_handle(folharo_workbook *book) {
  SEXP handle = PROTECT(R_MakeExternalPtr(book, workbook_tag(), R_NilValue));
  /* TRUE runs the finalizer at the end of the R session as well. */
  R_RegisterCFinalizerEx(handle, finalize_workbook, TRUE);
  UNPROTECT(1);
  return handle;
}

folharo_workbook *workbook_of(SEXP handle) {
  if (TYPEOF(handle) != EXTPTRSXP || R_ExternalPtrTag(handle) != workbook_tag())
    Rf_error("not a folharo workbook handle");
  return R_ExternalPtrAddr(handle);
}

void forget_workbook(SEXP handle) {
  /* Called only for its type and tag check. */
  workbook_of(handle);
  R_ClearExternalPtr(handle);
}

SEXP new_sheet_handle(folharo_sheet *sheet, SEXP book_handle) {
  return R_MakeExternalPtr(sheet, sheet_tag(), book_handle);
}

folharo_sheet *sheet_of(SEXP handle) {
  if (TYPEOF(handle) != EXTPTRSXP || R_ExternalPtrTag(handle) != sheet_tag())
    Rf_error("not a folharo sheet handle");
  if (workbook_of(R_ExternalPtrProtected(handle)) == NULL) return NULL;
  return R_ExternalPtrAddr(handle);
}

uint32_t index_argument(SEXP value, const char *what) {
  /* The range is tested before the cast, which C leaves undefined for a double that does not fit.
     2.5 is refused because it casts to 2. */
  const double number = double_argument(value, what);
  /* Beyond any row or column; the writer refuses it as out of range. */
  if (number < 0 || number > 4294967295.0 || number != (double)(uint32_t)number)
    Rf_error("%s must be a whole number from 0", what);
  return (uint32_t)number;
}

double double_argument(SEXP value, const char *what) {
  if ((TYPEOF(value) != REALSXP && TYPEOF(value) != INTSXP) || XLENGTH(value) != 1)
    Rf_error("%s must be a single number", what);
  const double number = Rf_asReal(value);
  if (ISNAN(number)) Rf_error("%s must not be missing", what);
  return number;
}

int flag_argument(SEXP value, const char *what) {
  if (TYPEOF(value) != LGLSXP || XLENGTH(value) != 1 || LOGICAL(value)[0] == NA_LOGICAL)
    Rf_error("%s must be TRUE or FALSE", what);
  return LOGICAL(value)[0];
}
