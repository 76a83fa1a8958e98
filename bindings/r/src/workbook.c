/* Workbooks: open, close, discard, add a sheet; and the library's messages. */
#include "handles.h"

SEXP C_version(void) { return Rf_mkString(folharo_version()); }

SEXP C_status_message(SEXP status) {
  return Rf_mkString(folharo_status_message(Rf_asInteger(status)));
}

SEXP C_file_error_message(SEXP code) {
  return Rf_mkString(folharo_error_message((int16_t)Rf_asInteger(code)));
}

/* list(status, file error, handle or NULL). `path` is in the native encoding,
 * as the file system takes names. */
SEXP C_workbook_open(SEXP path) {
  if (!Rf_isString(path) || XLENGTH(path) != 1 || STRING_ELT(path, 0) == NA_STRING)
    Rf_error("path must be a single string");
  folharo_workbook *book = NULL;
  int16_t file_error = 0;
  const folharo_status status = folharo_workbook_open(Rf_translateChar(STRING_ELT(path, 0)), &book, &file_error);
  SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
  SET_VECTOR_ELT(result, 0, Rf_ScalarInteger(status));
  SET_VECTOR_ELT(result, 1, Rf_ScalarInteger(file_error));
  if (status == FOLHARO_OK) SET_VECTOR_ELT(result, 2, new_workbook_handle(book));
  UNPROTECT(1);
  return result;
}

/* c(status, file error); the handle is spent whatever the result. */
SEXP C_workbook_close(SEXP handle) {
  SEXP result = PROTECT(Rf_allocVector(INTSXP, 2));
  folharo_workbook *book = workbook_of(handle);
  int16_t file_error = 0;
  folharo_status status = FOLHARO_NOT_OPEN;
  if (book != NULL) {
    forget_workbook(handle);
    status = folharo_workbook_close(book, &file_error);
  }
  INTEGER(result)[0] = status;
  INTEGER(result)[1] = file_error;
  UNPROTECT(1);
  return result;
}

SEXP C_workbook_discard(SEXP handle) {
  folharo_workbook *book = workbook_of(handle);
  if (book != NULL) {
    forget_workbook(handle);
    folharo_workbook_discard(book);
  }
  return R_NilValue;
}

SEXP C_workbook_is_open(SEXP handle) { return Rf_ScalarLogical(workbook_of(handle) != NULL); }

/* The file layer's error number after FOLHARO_FILE_ERROR. */
SEXP C_workbook_file_error(SEXP handle) {
  return Rf_ScalarInteger(folharo_workbook_file_error(workbook_of(handle)));
}

/* list(status, sheet handle or NULL); `name` is UTF-8 after translation. */
SEXP C_workbook_add_sheet(SEXP handle, SEXP name) {
  if (!Rf_isString(name) || XLENGTH(name) != 1 || STRING_ELT(name, 0) == NA_STRING)
    Rf_error("a sheet name must be a single string");
  folharo_workbook *book = workbook_of(handle);
  folharo_sheet *sheet = NULL;
  const folharo_status status =
      book == NULL ? FOLHARO_NOT_OPEN : folharo_workbook_add_sheet(book, Rf_translateCharUTF8(STRING_ELT(name, 0)), &sheet);
  SEXP result = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(result, 0, Rf_ScalarInteger(status));
  if (status == FOLHARO_OK) SET_VECTOR_ELT(result, 1, new_sheet_handle(sheet, handle));
  UNPROTECT(1);
  return result;
}
