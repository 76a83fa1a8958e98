/* Styles: the fields R resolved (R/style.R) become a folharo_style, which the
 * workbook adds as a cell format. */
#include <string.h>

#include "handles.h"

/* Read as a double because R's integers are signed and end at 2147483647, short of the unsigned
   range. */
SEXP C_colour_from_rgb(SEXP rgb) { return Rf_ScalarInteger(folharo_colour_from_rgb((uint32_t)Rf_asReal(rgb))); }

/* Looks fields up by name, so their order in the R list does not matter; the first match wins. */
static SEXP field(SEXP fields, const char *name) {
  SEXP names = Rf_getAttrib(fields, R_NamesSymbol);
  for (R_xlen_t i = 0; i < XLENGTH(fields); ++i)
    if (strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(fields, i);
  /* Rf_error does not return, so no value is needed after it. */
  Rf_error("style field %s is missing", name);
}

static const char *text_field(SEXP fields, const char *name) {
  SEXP value = field(fields, name);
  if (!Rf_isString(value) || XLENGTH(value) != 1 || STRING_ELT(value, 0) == NA_STRING)
    Rf_error("style field %s must be a single string", name);
  return Rf_translateCharUTF8(STRING_ELT(value, 0));
}

/* The setters that take one int, by the name of their R field. */
static const struct {
  /* A row's position links its name, its setter and its value: row i is read into integers[i] and
     set from there. A new int field needs only a row here, since the count below follows the
     table. */
  const char *name;
  folharo_status (*set)(folharo_style *, int);
} integer_setters[] = {
    {"bold", folharo_style_set_bold},           {"italic", folharo_style_set_italic},
    {"strikeout", folharo_style_set_strike_out}, {"underline", folharo_style_set_underline},
    {"font_color", folharo_style_set_font_colour}, {"align", folharo_style_set_horizontal},
    {"valign", folharo_style_set_vertical},     {"wrap", folharo_style_set_wrap},
    {"indent", folharo_style_set_indent},       {"rotation", folharo_style_set_rotation},
    {"fill", folharo_style_set_fill},           {"locked", folharo_style_set_locked},
    {"hidden", folharo_style_set_formula_hidden},
};
/* An enum and not a const int, because C needs a constant expression for an array size in a
   struct. */
enum { kIntegerFields = sizeof integer_setters / sizeof integer_setters[0] };

static const struct {
  const char *name;
  int edge;
} sides[] = {{"border_left", FOLHARO_EDGE_LEFT},
             {"border_right", FOLHARO_EDGE_RIGHT},
             {"border_top", FOLHARO_EDGE_TOP},
             {"border_bottom", FOLHARO_EDGE_BOTTOM}};
enum { kSides = sizeof sides / sizeof sides[0] };

/* Every field read first (which may end in an R error), so that nothing the
 * library allocated is left behind by one. */
typedef struct {
  /* The texts belong to R and last until the .Call returns, so the struct can be copied freely and
     owns nothing. */
  const char *font_name;
  double font_size;
  int integers[kIntegerFields];
  const char *num_format;
  int lines[kSides];
  int border_colour;
} style_fields;

static style_fields read_fields(SEXP fields) {
  style_fields read;
  read.font_name = text_field(fields, "font_name");
  read.font_size = Rf_asReal(field(fields, "font_size"));
  /* Rf_asInteger takes logicals and numbers alike, TRUE becoming 1, so one loop serves flags and
     amounts. */
  for (int i = 0; i < kIntegerFields; ++i) read.integers[i] = Rf_asInteger(field(fields, integer_setters[i].name));
  read.num_format = text_field(fields, "num_format");
  for (int i = 0; i < kSides; ++i) read.lines[i] = Rf_asInteger(field(fields, sides[i].name));
  read.border_colour = Rf_asInteger(field(fields, "border_color"));
  return read;
}

/* The first failing setter's status, else FOLHARO_OK. */
static folharo_status fill_style(folharo_style *style, const style_fields *read) {
  folharo_status status = folharo_style_set_font(style, read->font_name, read->font_size);
  for (int i = 0; status == FOLHARO_OK && i < kIntegerFields; ++i)
    status = integer_setters[i].set(style, read->integers[i]);
  if (status == FOLHARO_OK) status = folharo_style_set_number_format(style, read->num_format);
  /* A side without a line is skipped, its colour with it. If only border_top has a line, the
     setter runs once, for i = 2. */
  for (int i = 0; status == FOLHARO_OK && i < kSides; ++i)
    if (read->lines[i] != FOLHARO_LINE_NONE)
      status = folharo_style_set_border(style, sides[i].edge, read->lines[i], read->border_colour);
  return status;
}

/* c(status, style id). */
SEXP C_workbook_add_style(SEXP handle, SEXP fields) {
  if (TYPEOF(fields) != VECSXP) Rf_error("style fields must be a list");
  const style_fields read = read_fields(fields);
  folharo_workbook *book = workbook_of(handle);
  /* Allocated ahead of the style: an R error from a failed allocation would jump past
     folharo_style_free. */
  SEXP result = PROTECT(Rf_allocVector(REALSXP, 2));
  /* These values go back unchanged when the workbook is closed. The id counts only if the status
     is FOLHARO_OK. */
  folharo_status status = FOLHARO_NOT_OPEN;
  folharo_style_id id = FOLHARO_DEFAULT_STYLE;
  if (book != NULL) {
    folharo_style *style = folharo_style_new();
    if (style == NULL) {
      status = FOLHARO_OUT_OF_MEMORY;
    } else {
      status = fill_style(style, &read);
      if (status == FOLHARO_OK) status = folharo_workbook_add_style(book, style, &id);
      /* Reached whether or not a setter or the adding failed; R keeps only the id. */
      folharo_style_free(style);
    }
  }
  REAL(result)[0] = status;
  /* Goes back as a double, the type C_write_cells demands for its styles. */
  REAL(result)[1] = id;
  UNPROTECT(1);
  return result;
}
