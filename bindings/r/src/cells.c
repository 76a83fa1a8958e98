/* Cells from R vectors. A block of columns (a data frame's, or one vector's)
 * is written row by row: cell (i, j) holds element firsts[j] + i of column j
 * and goes to row row0 + i, column col0 + j. R/cells.R classifies each column
 * and gives its kind, its scale (what turns a value into days, for dates and
 * durations) and its style. */
#include <math.h>
#include <string.h>

#include "handles.h"

/* The kinds of column, as R/cells.R names them. */
enum {
  KIND_NUMBER = 1,   /* double: NaN and NA no cell, +-Inf the texts "inf" and "-inf", as pandas writes them */
  KIND_INTEGER = 2,  /* integer */
  KIND_LOGICAL = 3,  /* a TRUE/FALSE cell */
  KIND_TEXT = 4,     /* character, in any encoding R marks */
  KIND_FACTOR = 5,   /* its label */
  KIND_MOMENT = 6,   /* Date (days) or POSIXct (seconds, scale 1/86400) since 1970-01-01 UTC */
  KIND_DURATION = 7  /* difftime: value * scale days, a number */
};

/* What this layer refuses besides the library's statuses. */
enum {
  STATUS_DATE_OUT_OF_RANGE = 1000, /* before 1900-01-01 or after 9999-12-31 */
  STATUS_BYTES_TEXT = 1001         /* a text marked "bytes": no known encoding */
};

SEXP C_cell_constants(void) {
  static const struct {
    const char *name;
    int value;
  } constants[] = {{"number", KIND_NUMBER},     {"integer", KIND_INTEGER},
                   {"logical", KIND_LOGICAL},   {"text", KIND_TEXT},
                   {"factor", KIND_FACTOR},     {"moment", KIND_MOMENT},
                   {"duration", KIND_DURATION}, {"date_out_of_range", STATUS_DATE_OUT_OF_RANGE},
                   {"bytes_text", STATUS_BYTES_TEXT}};
  const int count = sizeof constants / sizeof constants[0];
  SEXP values = PROTECT(Rf_allocVector(INTSXP, count));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, count));
  for (int i = 0; i < count; ++i) {
    INTEGER(values)[i] = constants[i].value;
    SET_STRING_ELT(names, i, Rf_mkChar(constants[i].name));
  }
  Rf_setAttrib(values, R_NamesSymbol, names);
  UNPROTECT(2);
  return values;
}

/* Days from 1970-01-01 to the 1900 date system's day 0 (1899-12-30, which
 * makes the day numbers right from 1900-03-01: the system counts a
 * 1900-02-29 that never was). */
static const double kEpochSerial = 25569;
static const double kFirstDay = -25567;    /* 1900-01-01 */
static const double kLeapDay = -25508;     /* 1900-03-01, the first day the offset above is right for */
static const double kEndDay = 2932897;     /* 10000-01-01 */

/* A General number shows about 11 characters before it rounds. */
enum { kGeneralNumberWidth = 11, kDateWidth = 10, kDateTimeWidth = 19, kDurationWidth = 8 };

typedef struct {
  SEXP values;
  int kind;
  double scale;
  folharo_style_id style;
  const double *reals; /* the values of a double column, else NULL */
  const int *integers; /* of an integer, logical or factor column, else NULL */
  const char **labels; /* a factor's levels in UTF-8, else NULL */
  size_t *label_lengths;
  int label_count;
  int width; /* the widest value shown so far, in characters */
} column;

static int is_wide(unsigned long code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
         (code >= 0x20000 && code <= 0x3FFFD);
}

/* The longest line of a UTF-8 text in characters, East Asian wide ones (and
 * emoji) counted twice, as a reader shows them. */
static int text_width(const char *text, size_t length) {
  int longest = 0, line = 0;
  for (size_t i = 0; i < length;) {
    const unsigned char lead = (unsigned char)text[i];
    if (lead == '\n') {
      line = 0;
      ++i;
      continue;
    }
    unsigned long code = lead;
    size_t size = 1;
    if (lead >= 0xF0) code = lead & 0x07, size = 4;
    else if (lead >= 0xE0) code = lead & 0x0F, size = 3;
    else if (lead >= 0xC0) code = lead & 0x1F, size = 2;
    for (size_t k = 1; k < size && i + k < length; ++k) code = (code << 6) | ((unsigned char)text[i + k] & 0x3F);
    line += is_wide(code) ? 2 : 1;
    if (line > longest) longest = line;
    i += size;
  }
  return longest;
}

static int number_width(double value) {
  if (value != floor(value) || fabs(value) >= 1e11) return kGeneralNumberWidth;
  int width = value < 0 ? 2 : 1;
  for (double rest = fabs(value); rest >= 10; rest /= 10) ++width;
  return width;
}

static void widen(column *c, int width) {
  if (width > c->width) c->width = width;
}

/* A text in UTF-8: R's translation gives the string itself when it is UTF-8
 * or ASCII already, else a translation whose memory is released at once, so
 * that a long column of Latin-1 texts takes none. */
static folharo_status text_cell(folharo_sheet *sheet, uint32_t row, uint32_t col, SEXP text, column *c, int measure) {
  if (Rf_getCharCE(text) == CE_BYTES) return STATUS_BYTES_TEXT; /* R's translation would stop with an error */
  const void *vmax = vmaxget();
  const char *utf8 = Rf_translateCharUTF8(text);
  const size_t length = utf8 == CHAR(text) ? (size_t)LENGTH(text) : strlen(utf8);
  if (measure) widen(c, text_width(utf8, length));
  const folharo_status status = folharo_sheet_text_n(sheet, row, col, utf8, length, c->style);
  vmaxset(vmax);
  return status;
}

static folharo_status infinity_cell(folharo_sheet *sheet, uint32_t row, uint32_t col, double value, column *c,
                                    int measure) {
  const char *text = value > 0 ? "inf" : "-inf";
  if (measure) widen(c, (int)strlen(text));
  return folharo_sheet_text(sheet, row, col, text, c->style);
}

static double value_at(const column *c, R_xlen_t i) {
  if (c->reals != NULL) return c->reals[i];
  return c->integers[i] == NA_INTEGER ? NA_REAL : c->integers[i];
}

/* One cell; `*missing` is set when the value is missing (no cell written). */
static folharo_status write_cell(folharo_sheet *sheet, uint32_t row, uint32_t col, column *c, R_xlen_t i,
                                 int measure, int *missing) {
  *missing = 0;
  switch (c->kind) {
    case KIND_NUMBER: {
      const double value = c->reals[i];
      if (isnan(value)) break;
      if (isinf(value)) return infinity_cell(sheet, row, col, value, c, measure);
      if (measure && c->width < kGeneralNumberWidth) widen(c, number_width(value));
      return folharo_sheet_number(sheet, row, col, value, c->style);
    }
    case KIND_INTEGER: {
      const int value = c->integers[i];
      if (value == NA_INTEGER) break;
      if (measure && c->width < kGeneralNumberWidth) widen(c, number_width(value));
      return folharo_sheet_number(sheet, row, col, value, c->style);
    }
    case KIND_LOGICAL: {
      const int value = c->integers[i];
      if (value == NA_LOGICAL) break;
      if (measure) widen(c, value ? 4 : 5);
      return folharo_sheet_boolean(sheet, row, col, value, c->style);
    }
    case KIND_TEXT: {
      SEXP text = STRING_ELT(c->values, i);
      if (text == NA_STRING) break;
      return text_cell(sheet, row, col, text, c, measure);
    }
    case KIND_FACTOR: {
      const int code = c->integers[i];
      if (code == NA_INTEGER || code < 1 || code > c->label_count) break;
      if (measure) widen(c, text_width(c->labels[code - 1], c->label_lengths[code - 1]));
      return folharo_sheet_text_n(sheet, row, col, c->labels[code - 1], c->label_lengths[code - 1], c->style);
    }
    case KIND_MOMENT: {
      const double days = value_at(c, i) * c->scale;
      if (isnan(days)) break;
      if (!(days >= kFirstDay && days < kEndDay)) return STATUS_DATE_OUT_OF_RANGE;
      if (measure) widen(c, c->scale == 1 ? kDateWidth : kDateTimeWidth);
      return folharo_sheet_number(sheet, row, col, days + kEpochSerial - (days < kLeapDay), c->style);
    }
    case KIND_DURATION: {
      const double days = value_at(c, i) * c->scale;
      if (isnan(days)) break;
      if (isinf(days)) return infinity_cell(sheet, row, col, days, c, measure);
      if (measure) widen(c, kDurationWidth);
      return folharo_sheet_number(sheet, row, col, days, c->style);
    }
  }
  *missing = 1;
  return FOLHARO_OK;
}

/* Reads a column's description; R errors here come before any cell. */
static void prepare_column(column *c, SEXP values, int kind, double scale, double style) {
  c->values = values;
  c->kind = kind;
  c->scale = scale;
  c->style = (folharo_style_id)style;
  c->reals = NULL;
  c->integers = NULL;
  c->labels = NULL;
  c->label_lengths = NULL;
  c->label_count = 0;
  c->width = 0;
  const int type = TYPEOF(values);
  int expected;
  switch (kind) {
    case KIND_NUMBER: expected = type == REALSXP; break;
    case KIND_INTEGER: case KIND_FACTOR: expected = type == INTSXP; break;
    case KIND_LOGICAL: expected = type == LGLSXP; break;
    case KIND_TEXT: expected = type == STRSXP; break;
    case KIND_MOMENT: case KIND_DURATION: expected = type == REALSXP || type == INTSXP; break;
    default: Rf_error("unknown column kind %d", kind);
  }
  if (!expected) Rf_error("a column of kind %d cannot be of type %s", kind, Rf_type2char(type));
  if (type == REALSXP) c->reals = REAL(values);
  if (type == INTSXP || type == LGLSXP) c->integers = type == INTSXP ? INTEGER(values) : LOGICAL(values);
  if (kind == KIND_FACTOR) {
    SEXP levels = Rf_getAttrib(values, R_LevelsSymbol);
    if (!Rf_isString(levels)) Rf_error("a factor column has no levels");
    c->label_count = LENGTH(levels);
    c->labels = (const char **)R_alloc(c->label_count, sizeof *c->labels);
    c->label_lengths = (size_t *)R_alloc(c->label_count, sizeof *c->label_lengths);
    for (int k = 0; k < c->label_count; ++k) {
      SEXP level = STRING_ELT(levels, k);
      c->labels[k] = level == NA_STRING ? "" : Rf_translateCharUTF8(level);
      c->label_lengths[k] = strlen(c->labels[k]);
    }
  }
}

/* Block row i of column j is its element firsts[j] + i (from 0). Returns
 * list(status, row offset i, column j) of the first cell refused (i and j
 * from 0; both 0 on success), and the widest value of each column in
 * characters when `measure` is TRUE (else NULL). A missing value writes a
 * blank cell of the column's style when `blank_missing` is TRUE, else no
 * cell. */
SEXP C_write_cells(SEXP handle, SEXP columns, SEXP kinds, SEXP scales, SEXP styles, SEXP firsts, SEXP count,
                   SEXP row0, SEXP col0, SEXP blank_missing, SEXP measure) {
  const R_xlen_t width = XLENGTH(columns);
  if (TYPEOF(columns) != VECSXP || TYPEOF(kinds) != INTSXP || TYPEOF(scales) != REALSXP || TYPEOF(styles) != REALSXP ||
      TYPEOF(firsts) != REALSXP || XLENGTH(kinds) != width || XLENGTH(scales) != width ||
      XLENGTH(styles) != width || XLENGTH(firsts) != width)
    Rf_error("columns, kinds, scales, styles and firsts must match");
  const R_xlen_t rows = (R_xlen_t)double_argument(count, "count");
  const uint32_t top = index_argument(row0, "row"), left = index_argument(col0, "col");
  const int blanks = flag_argument(blank_missing, "blank_missing"), measuring = flag_argument(measure, "measure");
  column *block = (column *)R_alloc(width > 0 ? width : 1, sizeof *block);
  R_xlen_t *from = (R_xlen_t *)R_alloc(width > 0 ? width : 1, sizeof *from);
  for (R_xlen_t j = 0; j < width; ++j) {
    prepare_column(&block[j], VECTOR_ELT(columns, j), INTEGER(kinds)[j], REAL(scales)[j], REAL(styles)[j]);
    from[j] = (R_xlen_t)REAL(firsts)[j];
    if (from[j] < 0 || rows < 0 || from[j] + rows > XLENGTH(block[j].values))
      Rf_error("rows outside column %ld", (long)j + 1);
  }

  folharo_sheet *sheet = sheet_of(handle);
  folharo_status status = sheet == NULL ? FOLHARO_NOT_OPEN : FOLHARO_OK;
  R_xlen_t i = 0, j = 0;
  for (; status == FOLHARO_OK && i < rows; ++i) {
    for (j = 0; j < width; ++j) {
      column *c = &block[j];
      const uint32_t row = top + (uint32_t)i, col = left + (uint32_t)j;
      int missing;
      status = write_cell(sheet, row, col, c, from[j] + i, measuring, &missing);
      if (status == FOLHARO_OK && missing && blanks)
        status = folharo_sheet_blank(sheet, row, col, c->style);
      if (status != FOLHARO_OK) break;
    }
    if (status != FOLHARO_OK) break;
  }

  SEXP result = PROTECT(Rf_allocVector(VECSXP, 4));
  SET_VECTOR_ELT(result, 0, Rf_ScalarInteger(status));
  SET_VECTOR_ELT(result, 1, Rf_ScalarReal(status == FOLHARO_OK ? 0 : (double)i));
  SET_VECTOR_ELT(result, 2, Rf_ScalarReal(status == FOLHARO_OK ? 0 : (double)j));
  if (measuring) {
    SEXP widths = Rf_allocVector(INTSXP, width);
    SET_VECTOR_ELT(result, 3, widths);
    for (R_xlen_t k = 0; k < width; ++k) INTEGER(widths)[k] = block[k].width;
  }
  UNPROTECT(1);
  return result;
}
