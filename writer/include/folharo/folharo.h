#ifndef FOLHARO_FOLHARO_H
#define FOLHARO_FOLHARO_H
/* The C interface of the Folharo writer, for C programs and for the bindings
 * of other languages (Python ctypes/cffi, R, Go cgo, Rust). It is C11 (and
 * C++) and wraps the C++ interface one to one:
 *
 *  - folharo_workbook, folharo_sheet and folharo_style over folharo::Workbook
 *    (Workbook.hpp): an Excel 97-2003 workbook (BIFF8) of several sheets with
 *    styles;
 *  - folharo_excel_file over folharo::clsExcelFile (clsExcelFile.hpp): the
 *    one-sheet writer, BIFF2 or BIFF8.
 *
 *     folharo_workbook *book;
 *     folharo_sheet *sheet;
 *     folharo_style *bold = folharo_style_new();
 *     folharo_style_id heading;
 *     if (folharo_workbook_open("report.xls", &book, NULL) != FOLHARO_OK) ...
 *     folharo_style_set_bold(bold, 1);
 *     folharo_workbook_add_style(book, bold, &heading);
 *     folharo_style_free(bold);
 *     folharo_workbook_add_sheet(book, "Sales", &sheet);
 *     folharo_sheet_text(sheet, 0, 0, "Region", heading);
 *     folharo_sheet_number(sheet, 1, 0, 1234.5, FOLHARO_DEFAULT_STYLE);
 *     folharo_workbook_close(book, NULL);     (writes the file, frees the handles)
 *
 * Conventions:
 *  - texts are NUL-terminated UTF-8 (folharo_sheet_text_n takes a length);
 *  - workbook rows and columns count from 0 (rows 0..65,535, columns 0..255);
 *    folharo_excel_file rows and columns count from 1, as clsExcelFile's do;
 *  - every workbook, sheet and style function returns a folharo_status
 *    (FOLHARO_OK, 0, on success; folharo_status_message names each code);
 *    every folharo_excel_file function returns clsExcelFile's int16 result
 *    code (0 on success; folharo_error_message names each code);
 *  - a null handle or a null pointer where a value is needed gives
 *    FOLHARO_NULL_ARGUMENT (FOLHARO_ERROR_INVALID_CALL, 5, for an excel file)
 *    and does nothing;
 *  - no C++ exception leaves any of these functions: a failed allocation
 *    gives FOLHARO_OUT_OF_MEMORY (7 for an excel file), anything else
 *    unexpected FOLHARO_INTERNAL_ERROR (51);
 *  - handles are not shared between threads; different handles may be used
 *    from different threads at once.
 */

#include <stddef.h>
#include <stdint.h>

/* What libfolharo.so exports: these functions alone (it is built with
 * -fvisibility=hidden, so nothing of the C++ code behind them shows). */
#if defined(__GNUC__)
#define FOLHARO_API __attribute__((visibility("default")))
#else
#define FOLHARO_API
#endif

#ifdef __cplusplus
extern "C" {
#define FOLHARO_NOEXCEPT noexcept /* no exception leaves any function below */
#else
#define FOLHARO_NOEXCEPT
#endif

/* "1.0.0": the version of the library the program runs with. */
FOLHARO_API const char *folharo_version(void) FOLHARO_NOEXCEPT;

/* ---- Result codes of the workbook, sheet and style functions ---- */

typedef int folharo_status;

enum {
  FOLHARO_OK = 0,
  FOLHARO_NOT_OPEN = 1,              /* the workbook failed to open or is closed */
  FOLHARO_NO_SHEET = 2,              /* a cell or sheet setting before the first sheet */
  FOLHARO_SHEET_FINISHED = 3,        /* the sheet was finished by a later add_sheet */
  FOLHARO_INVALID_SHEET_NAME = 4,    /* 1..31 characters, none of [ ] : * ? / \, no ' at either end */
  FOLHARO_DUPLICATE_SHEET_NAME = 5,  /* equal to an earlier sheet's name, ignoring case */
  FOLHARO_TOO_MANY_SHEETS = 6,       /* more than 4,096 */
  FOLHARO_OUT_OF_RANGE = 7,          /* a row, column, size, index or enum value outside its range */
  FOLHARO_INVALID_TEXT = 8,          /* malformed UTF-8, or longer than the field holds */
  FOLHARO_INVALID_ARGUMENT = 9,      /* a combination the format cannot express */
  FOLHARO_OVERLAPPING_MERGE = 10,    /* a merged range sharing a cell with an earlier one */
  FOLHARO_TOO_MANY_STYLES = 11,      /* past 4,000 distinct cell formats */
  FOLHARO_TOO_MANY_FONTS = 12,       /* past 506 distinct fonts */
  FOLHARO_TOO_MANY_FORMATS = 13,     /* past 210 custom number formats */
  FOLHARO_FILE_ERROR = 14,           /* the file layer failed: see folharo_workbook_file_error */
  FOLHARO_OUT_OF_MEMORY = 15,
  FOLHARO_NULL_ARGUMENT = 16,        /* a null handle, or a null pointer where a value is needed */
  FOLHARO_UNKNOWN_STYLE = 17,        /* a style id this workbook did not give */
  FOLHARO_INTERNAL_ERROR = 18,       /* an unexpected failure inside the library */
  FOLHARO_WORKBOOK_TOO_LARGE = 19,   /* the Workbook stream would reach 2 GiB, more than the file holds */
  FOLHARO_INVALID_FORMULA = 21       /* a formula that cannot be encoded: see folharo_workbook_formula_error */
};

/* A short English description of a status, e.g. "the sheet name is in use";
 * "unknown result code" for any other number. Never NULL; static storage. */
FOLHARO_API const char *folharo_status_message(folharo_status status) FOLHARO_NOEXCEPT;

/* ---- Styles ---- */

/* Colours are indexes of the standard 56-entry palette, 8..63, or
 * FOLHARO_COLOUR_AUTOMATIC (0: black text, the reader's default border). */
enum {
  FOLHARO_COLOUR_AUTOMATIC = 0,
  FOLHARO_COLOUR_BLACK = 8,
  FOLHARO_COLOUR_WHITE = 9,
  FOLHARO_COLOUR_RED = 10,
  FOLHARO_COLOUR_BRIGHT_GREEN = 11,
  FOLHARO_COLOUR_BLUE = 12,
  FOLHARO_COLOUR_YELLOW = 13,
  FOLHARO_COLOUR_MAGENTA = 14,
  FOLHARO_COLOUR_CYAN = 15,
  FOLHARO_COLOUR_DARK_RED = 16,
  FOLHARO_COLOUR_GREEN = 17,
  FOLHARO_COLOUR_NAVY = 18,
  FOLHARO_COLOUR_OLIVE = 19,
  FOLHARO_COLOUR_PURPLE = 20,
  FOLHARO_COLOUR_TEAL = 21,
  FOLHARO_COLOUR_SILVER = 22,
  FOLHARO_COLOUR_GREY = 23,
  FOLHARO_COLOUR_LIGHT_YELLOW = 43,
  FOLHARO_COLOUR_PALE_BLUE = 44,
  FOLHARO_COLOUR_ORANGE = 52,
  FOLHARO_COLOUR_DARK_GREY = 63
};

/* The palette index nearest to 0xRRGGBB, by squared distance in RGB space;
 * of equally near entries the lowest index. */
FOLHARO_API int folharo_colour_from_rgb(uint32_t rgb) FOLHARO_NOEXCEPT;

enum { FOLHARO_UNDERLINE_NONE = 0, FOLHARO_UNDERLINE_SINGLE = 1, FOLHARO_UNDERLINE_DOUBLE = 2 };

enum {
  FOLHARO_ALIGN_GENERAL = 0, /* text left, numbers right */
  FOLHARO_ALIGN_LEFT = 1,
  FOLHARO_ALIGN_CENTRE = 2,
  FOLHARO_ALIGN_RIGHT = 3,
  FOLHARO_ALIGN_FILL = 4,
  FOLHARO_ALIGN_JUSTIFY = 5,
  FOLHARO_ALIGN_CENTRE_ACROSS_SELECTION = 6,
  FOLHARO_ALIGN_DISTRIBUTED = 7
};

enum {
  FOLHARO_VALIGN_TOP = 0,
  FOLHARO_VALIGN_CENTRE = 1,
  FOLHARO_VALIGN_BOTTOM = 2,
  FOLHARO_VALIGN_JUSTIFY = 3,
  FOLHARO_VALIGN_DISTRIBUTED = 4
};

enum {
  FOLHARO_LINE_NONE = 0,
  FOLHARO_LINE_THIN = 1,
  FOLHARO_LINE_MEDIUM = 2,
  FOLHARO_LINE_DASHED = 3,
  FOLHARO_LINE_DOTTED = 4,
  FOLHARO_LINE_THICK = 5,
  FOLHARO_LINE_DOUBLE = 6,
  FOLHARO_LINE_HAIR = 7
};

/* The edges folharo_style_set_border sets: one, or all four at once. */
enum {
  FOLHARO_EDGE_LEFT = 1,
  FOLHARO_EDGE_RIGHT = 2,
  FOLHARO_EDGE_TOP = 4,
  FOLHARO_EDGE_BOTTOM = 8,
  FOLHARO_EDGE_ALL = 15
};

/* A style being put together, field by field; it belongs to no workbook, so
 * one style may be added to several. A new one is the default cell format:
 * Arial 10, General, bottom-aligned, no border, no fill, locked. Setters store
 * the field; folharo_workbook_add_style checks the whole. Free it with
 * folharo_style_free once added (the workbook keeps its own copy). */
typedef struct folharo_style folharo_style;

/* NULL when memory is short. */
FOLHARO_API folharo_style *folharo_style_new(void) FOLHARO_NOEXCEPT;
FOLHARO_API void folharo_style_free(folharo_style *style) FOLHARO_NOEXCEPT; /* NULL is fine */

/* Font name (1..31 characters, checked by add_style) and size in points (1..409). */
FOLHARO_API folharo_status folharo_style_set_font(folharo_style *style, const char *name, double points) FOLHARO_NOEXCEPT;
/* Flags: 0 off, any other value on. */
FOLHARO_API folharo_status folharo_style_set_bold(folharo_style *style, int on) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_style_set_italic(folharo_style *style, int on) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_style_set_strike_out(folharo_style *style, int on) FOLHARO_NOEXCEPT;
/* FOLHARO_UNDERLINE_*; any other value gives FOLHARO_OUT_OF_RANGE. */
FOLHARO_API folharo_status folharo_style_set_underline(folharo_style *style, int underline) FOLHARO_NOEXCEPT;
/* A palette index 8..63 or FOLHARO_COLOUR_AUTOMATIC; else FOLHARO_OUT_OF_RANGE. */
FOLHARO_API folharo_status folharo_style_set_font_colour(folharo_style *style, int colour) FOLHARO_NOEXCEPT;
/* A built-in number format by index (0 General, 1 "0", 2 "0.00", 3 "#,##0",
 * 4 "#,##0.00", 9 "0%", 10 "0.00%", 14 short date, 22 date and time, 49 "@";
 * 0..22 and 37..49), which also clears a custom format string. */
FOLHARO_API folharo_status folharo_style_set_number_format_index(folharo_style *style, int built_in) FOLHARO_NOEXCEPT;
/* A format string of your own ("0.0%", "yyyy-mm-dd hh:mm", "[Red]-0.00"),
 * which wins over the index when not empty; one equal to a built-in's text
 * uses that built-in. */
FOLHARO_API folharo_status folharo_style_set_number_format(folharo_style *style, const char *format) FOLHARO_NOEXCEPT;
/* FOLHARO_ALIGN_* and FOLHARO_VALIGN_*. */
FOLHARO_API folharo_status folharo_style_set_horizontal(folharo_style *style, int alignment) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_style_set_vertical(folharo_style *style, int alignment) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_style_set_wrap(folharo_style *style, int on) FOLHARO_NOEXCEPT;
/* 0..15 levels, with left or right alignment. */
FOLHARO_API folharo_status folharo_style_set_indent(folharo_style *style, int levels) FOLHARO_NOEXCEPT;
/* -90..90 degrees, positive counterclockwise. */
FOLHARO_API folharo_status folharo_style_set_rotation(folharo_style *style, int degrees) FOLHARO_NOEXCEPT;
/* The line style (FOLHARO_LINE_*) and colour of the edges in `edges`
 * (FOLHARO_EDGE_* combined with |, at least one). */
FOLHARO_API folharo_status folharo_style_set_border(folharo_style *style, int edges, int line, int colour) FOLHARO_NOEXCEPT;
/* A solid fill of a palette colour; FOLHARO_COLOUR_AUTOMATIC: no fill. */
FOLHARO_API folharo_status folharo_style_set_fill(folharo_style *style, int colour) FOLHARO_NOEXCEPT;
/* Take effect when the sheet is protected; a new style is locked, formula shown. */
FOLHARO_API folharo_status folharo_style_set_locked(folharo_style *style, int on) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_style_set_formula_hidden(folharo_style *style, int on) FOLHARO_NOEXCEPT;

/* A style added to a workbook, valid in that workbook only. */
typedef uint32_t folharo_style_id;
#define FOLHARO_DEFAULT_STYLE ((folharo_style_id)0) /* the default cell format */

/* ---- Workbooks ---- */

typedef struct folharo_workbook folharo_workbook;
typedef struct folharo_sheet folharo_sheet;

/* Writes the file at `path` and opens scratch files beside it. The new file
 * is written beside any old one, which stays as it was until a successful
 * folharo_workbook_close puts the new one in its place (a symbolic link stays,
 * and the file it leads to is replaced); a FIFO or a device such as
 * /dev/stdout is written directly.
 * On FOLHARO_OK *book is the new handle; on any other status *book is NULL
 * and there is nothing to free (a file layer failure's number is then in
 * *file_error when file_error is not NULL, else 0 there). */
FOLHARO_API folharo_status folharo_workbook_open(const char *path, folharo_workbook **book, int16_t *file_error) FOLHARO_NOEXCEPT;

/* A caller's output: the library calls it with the file's bytes in order,
 * `size` (more than 0) bytes at `bytes` a call, and `user` as it was given.
 * Like fwrite, it returns how many bytes it took: anything less than `size`
 * fails the write (file error 57, FOLHARO_ERROR_DEVICE_IO), as does a C++
 * exception out of it (file error 7 for std::bad_alloc). So a binding whose
 * callback returns 0 when it raises (Python's ctypes and cffi) fails the
 * write too. Such a failure sticks like any failure of the file layer
 * (FOLHARO_FILE_ERROR for a workbook). The bytes make a whole file only when
 * the close call succeeds. */
typedef size_t (*folharo_write_function)(void *user, const void *bytes, size_t size);

/* As folharo_workbook_open, writing to `write` instead of a path: a workbook
 * calls it only during folharo_workbook_close (its scratch files go to the
 * system's temporary folder meanwhile), and never after that call returns. */
FOLHARO_API folharo_status folharo_workbook_open_writer(folharo_write_function write, void *user, folharo_workbook **book,
                                                        int16_t *file_error) FOLHARO_NOEXCEPT;

/* Writes the file (a workbook of no sheet gets one empty "Sheet1") and frees
 * the handle, its sheets' handles with it, whatever the result. *file_error
 * (when not NULL) receives the file layer's error number after
 * FOLHARO_FILE_ERROR, else 0. A NULL book gives FOLHARO_NULL_ARGUMENT. */
FOLHARO_API folharo_status folharo_workbook_close(folharo_workbook *book, int16_t *file_error) FOLHARO_NOEXCEPT;

/* Frees the handle without writing: no file is made, and an old file at the
 * path stays as it was. NULL is fine. */
FOLHARO_API void folharo_workbook_discard(folharo_workbook *book) FOLHARO_NOEXCEPT;

/* Adds the cell format of `style` (equal styles share one format and give the
 * same id) and puts its id in *id; on failure *id is FOLHARO_DEFAULT_STYLE.
 * FOLHARO_TOO_MANY_STYLES/FONTS/FORMATS past the format's limits,
 * FOLHARO_OUT_OF_RANGE for a font size outside 1..409, FOLHARO_INVALID_TEXT
 * for a font name or format string that is not UTF-8 or too long. */
FOLHARO_API folharo_status folharo_workbook_add_style(folharo_workbook *book, const folharo_style *style, folharo_style_id *id) FOLHARO_NOEXCEPT;

/* Finishes the current sheet (its handle then gives FOLHARO_SHEET_FINISHED,
 * except folharo_sheet_activate) and starts the next, whose handle goes to
 * *sheet; it is freed with the workbook. A refused name (empty, longer than
 * 31 UTF-16 code units, holding one of [ ] : * ? / \, starting or ending
 * with ', or equal to an earlier name ignoring case) writes nothing, keeps
 * the current sheet current and sets *sheet to NULL. */
FOLHARO_API folharo_status folharo_workbook_add_sheet(folharo_workbook *book, const char *name, folharo_sheet **sheet) FOLHARO_NOEXCEPT;

/* Enciphers the file (RC4, as Excel 97-2003 does) so that readers ask for
 * `password` (UTF-8, 1 to 15 characters; FOLHARO_INVALID_TEXT past them) to
 * open it; "" sets nothing. Once a workbook, any time before close
 * (FOLHARO_INVALID_ARGUMENT for a second). Only what the format derives from
 * the password is stored, never the password. */
FOLHARO_API folharo_status folharo_workbook_set_file_password(folharo_workbook *book, const char *password) FOLHARO_NOEXCEPT;

/* After FOLHARO_FILE_ERROR: the file layer's error number (see
 * folharo_error_message); 0 otherwise, and for a NULL book. */
FOLHARO_API int16_t folharo_workbook_file_error(const folharo_workbook *book) FOLHARO_NOEXCEPT;

/* A failure of the file layer or of memory sticks: every later call on the
 * workbook and its sheets returns it, and so does folharo_workbook_close. A
 * refused argument changes nothing and the workbook goes on. */

/* ---- Cells and sheet settings ---- */

/* Cells may come in any order; a cell written twice keeps its last value. */
FOLHARO_API folharo_status folharo_sheet_number(folharo_sheet *sheet, uint32_t row, uint32_t column, double value,
                                    folharo_style_id style) FOLHARO_NOEXCEPT;
/* At most 32,767 UTF-16 code units. */
FOLHARO_API folharo_status folharo_sheet_text(folharo_sheet *sheet, uint32_t row, uint32_t column, const char *text,
                                  folharo_style_id style) FOLHARO_NOEXCEPT;
/* The same for a text of `length` bytes, not NUL-terminated (NUL bytes are kept). */
FOLHARO_API folharo_status folharo_sheet_text_n(folharo_sheet *sheet, uint32_t row, uint32_t column, const char *text,
                                    size_t length, folharo_style_id style) FOLHARO_NOEXCEPT;
/* 0 false, any other value true. */
FOLHARO_API folharo_status folharo_sheet_boolean(folharo_sheet *sheet, uint32_t row, uint32_t column, int value,
                                     folharo_style_id style) FOLHARO_NOEXCEPT;

/* A formula as a user types it ("=SUM(A1:A3)*2", the = optional; the
 * functions of Excel 97-2003, references to this sheet and to sheets added
 * before it, "Data!A1", "'My Sheet'!A1:B2"). folharo_sheet_formula caches no
 * result: readers that calculate (LibreOffice, Excel) compute the cell when
 * they open the file, others read an empty text (xlrd; pandas: NaN). The other
 * calls cache the result given: a finite number, a UTF-8 text (at most 8,221
 * Latin-1 characters or 4,110 others), a boolean (0 false), or one of
 * FOLHARO_CELL_ERROR_*. A formula that cannot be encoded gives
 * FOLHARO_INVALID_FORMULA and writes nothing (the cell keeps what it had);
 * folharo_workbook_formula_error says why. Defined names are unknown. */
FOLHARO_API folharo_status folharo_sheet_formula(folharo_sheet *sheet, uint32_t row, uint32_t column, const char *formula,
                                     folharo_style_id style) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_sheet_formula_number(folharo_sheet *sheet, uint32_t row, uint32_t column,
                                            const char *formula, double value, folharo_style_id style) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_sheet_formula_text(folharo_sheet *sheet, uint32_t row, uint32_t column,
                                          const char *formula, const char *value, folharo_style_id style) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_sheet_formula_boolean(folharo_sheet *sheet, uint32_t row, uint32_t column,
                                             const char *formula, int value, folharo_style_id style) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_sheet_formula_error(folharo_sheet *sheet, uint32_t row, uint32_t column,
                                           const char *formula, int error, folharo_style_id style) FOLHARO_NOEXCEPT;
/* The last formula the workbook refused (FOLHARO_INVALID_FORMULA): the reason
 * in English, e.g. "the ( after SUM is never closed", and, each where not
 * NULL, its cell and the character (from 1, code points of the formula's
 * UTF-8 text) where the fault lies. NULL (and nothing set) when none was
 * refused, or for a NULL book. The text belongs to the workbook and lasts
 * until the next formula it refuses, or its close. */
FOLHARO_API const char *folharo_workbook_formula_error(const folharo_workbook *book, uint32_t *row, uint32_t *column,
                                           size_t *position) FOLHARO_NOEXCEPT;

enum {
  FOLHARO_CELL_ERROR_NULL = 0x00,   /* #NULL! */
  FOLHARO_CELL_ERROR_DIV0 = 0x07,   /* #DIV/0! */
  FOLHARO_CELL_ERROR_VALUE = 0x0F,  /* #VALUE! */
  FOLHARO_CELL_ERROR_REF = 0x17,    /* #REF! */
  FOLHARO_CELL_ERROR_NAME = 0x1D,   /* #NAME? */
  FOLHARO_CELL_ERROR_NUM = 0x24,    /* #NUM! */
  FOLHARO_CELL_ERROR_NA = 0x2A      /* #N/A */
};
/* One of FOLHARO_CELL_ERROR_*; any other value gives FOLHARO_OUT_OF_RANGE. */
FOLHARO_API folharo_status folharo_sheet_error(folharo_sheet *sheet, uint32_t row, uint32_t column, int error,
                                   folharo_style_id style) FOLHARO_NOEXCEPT;
/* A date and time of the 1900 date system, 1900-01-01 to 9999-12-31, written
 * as a number with a date format: with a style of General format the cell
 * shows the reader's short date, or date and time when not midnight. */
FOLHARO_API folharo_status folharo_sheet_date(folharo_sheet *sheet, uint32_t row, uint32_t column, int year, int month, int day,
                                  int hour, int minute, double second, folharo_style_id style) FOLHARO_NOEXCEPT;
/* A cell with a style and no value (borders or fill over empty cells). */
FOLHARO_API folharo_status folharo_sheet_blank(folharo_sheet *sheet, uint32_t row, uint32_t column, folharo_style_id style) FOLHARO_NOEXCEPT;

/* Width in characters of the default font's digit (0..255) of columns first..last. */
FOLHARO_API folharo_status folharo_sheet_set_column_width(folharo_sheet *sheet, uint32_t first, uint32_t last, double characters) FOLHARO_NOEXCEPT;
/* Hides (hidden != 0) or shows columns first..last; they keep their width. */
FOLHARO_API folharo_status folharo_sheet_hide_columns(folharo_sheet *sheet, uint32_t first, uint32_t last, int hidden) FOLHARO_NOEXCEPT;
/* Height in points, 0.1..409.6. */
FOLHARO_API folharo_status folharo_sheet_set_row_height(folharo_sheet *sheet, uint32_t row, double points) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_sheet_hide_row(folharo_sheet *sheet, uint32_t row, int hidden) FOLHARO_NOEXCEPT;
/* Shows the range as one cell: at least two cells; a range sharing a cell with
 * an earlier one gives FOLHARO_OVERLAPPING_MERGE. Write the value into the top
 * left cell. */
FOLHARO_API folharo_status folharo_sheet_merge(folharo_sheet *sheet, uint32_t first_row, uint32_t first_column, uint32_t last_row,
                                   uint32_t last_column) FOLHARO_NOEXCEPT;
/* Keeps the top `rows` rows and left `columns` columns in view; 0, 0 unfreezes. */
FOLHARO_API folharo_status folharo_sheet_freeze_panes(folharo_sheet *sheet, uint32_t rows, uint32_t columns) FOLHARO_NOEXCEPT;
/* Makes the sheet the one shown and selected when the file opens (else the
 * first); works on a finished sheet too, until the workbook is closed. */
FOLHARO_API folharo_status folharo_sheet_activate(folharo_sheet *sheet) FOLHARO_NOEXCEPT;

/* Drop-down filter buttons on row first_row over columns first_column ..
 * last_column; the rows below it, to last_row, are what they filter. One
 * autofilter a sheet: a second call replaces the first. */
FOLHARO_API folharo_status folharo_sheet_autofilter(folharo_sheet *sheet, uint32_t first_row, uint32_t first_column,
                                        uint32_t last_row, uint32_t last_column) FOLHARO_NOEXCEPT;
/* A printed page ends above `row` (1..65,535) or left of `column` (1..255); a
 * break set twice counts once; at most 1,026 each way (FOLHARO_OUT_OF_RANGE
 * for 0 or past the limit). */
FOLHARO_API folharo_status folharo_sheet_page_break_before_row(folharo_sheet *sheet, uint32_t row) FOLHARO_NOEXCEPT;
FOLHARO_API folharo_status folharo_sheet_page_break_before_column(folharo_sheet *sheet, uint32_t column) FOLHARO_NOEXCEPT;
/* Protects the sheet's cells (except those of unlocked styles), objects and
 * scenarios; `password` (NULL or "" for none) is stored as the format's 16-bit
 * hash of its Windows-1252 bytes: at most 255 characters, each one
 * Windows-1252 has, else FOLHARO_INVALID_TEXT. */
FOLHARO_API folharo_status folharo_sheet_protect(folharo_sheet *sheet, const char *password) FOLHARO_NOEXCEPT;

enum { FOLHARO_PORTRAIT = 0, FOLHARO_LANDSCAPE = 1 };

/* How a sheet prints: fill one with folharo_page_setup_init (Excel's
 * defaults), change fields, pass it to folharo_sheet_set_page_setup. */
typedef struct folharo_page_setup {
  int orientation;             /* FOLHARO_PORTRAIT or FOLHARO_LANDSCAPE */
  uint16_t paper_size;         /* 0 the printer's default, 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, ... */
  uint16_t scale;              /* percent, 10..400, when both fits are 0 */
  uint16_t fit_width;          /* at most this many pages across (0..32,767; 0: as many as it takes) */
  uint16_t fit_height;         /* and down; both 0: print at `scale` */
  double left_margin, right_margin, top_margin, bottom_margin; /* inches, 0..49 */
  double header_margin, footer_margin;
  const char *header;          /* UTF-8, at most 255 characters, with &L &C &R &P &N &D &A codes; NULL: none */
  const char *footer;
  uint32_t first_title_row;    /* title_row_count rows from here print atop every page */
  uint32_t title_row_count;    /* 0: none */
  int print_gridlines;         /* 0 off, any other value on */
  int centre_horizontally;
  int centre_vertically;
} folharo_page_setup;

/* Portrait, the printer's paper, 100 %, margins 0.75 / 0.75 / 1 / 1 inch and
 * 0.5 for header and footer, no header, footer, title rows or gridlines. */
FOLHARO_API void folharo_page_setup_init(folharo_page_setup *setup) FOLHARO_NOEXCEPT;
/* Replaces the sheet's page setup; FOLHARO_OUT_OF_RANGE or
 * FOLHARO_INVALID_TEXT (header, footer) for a field out of its range, which
 * changes nothing. */
FOLHARO_API folharo_status folharo_sheet_set_page_setup(folharo_sheet *sheet, const folharo_page_setup *setup) FOLHARO_NOEXCEPT;

/* ---- The one-sheet writer, clsExcelFile ----
 * Each function is the clsExcelFile operation of the same name
 * (clsExcelFile.hpp says what each writes and returns), with its int16 result
 * code; rows and columns count from 1. */

/* A short English description of a result code, e.g. "Overflow" for 6;
 * never NULL; static storage. */
FOLHARO_API const char *folharo_error_message(int16_t code) FOLHARO_NOEXCEPT;

enum {
  FOLHARO_ERROR_NONE = 0,
  FOLHARO_ERROR_INVALID_CALL = 5, /* also: a null handle or pointer */
  FOLHARO_ERROR_OVERFLOW = 6,
  FOLHARO_ERROR_OUT_OF_MEMORY = 7,
  FOLHARO_ERROR_TYPE_MISMATCH = 13,
  FOLHARO_ERROR_INTERNAL = 51,
  FOLHARO_ERROR_BAD_FILE_NUMBER = 52,
  FOLHARO_ERROR_DEVICE_IO = 57 /* also: a write function that failed */
};

enum { FOLHARO_FORMAT_BIFF2 = 0, FOLHARO_FORMAT_BIFF8 = 1 };
/* The cell kinds of the write functions' value_type. */
enum { FOLHARO_CELL_INTEGER = 0, FOLHARO_CELL_NUMBER = 1, FOLHARO_CELL_TEXT = 2 };

typedef struct folharo_excel_file folharo_excel_file;

/* A writer of FOLHARO_FORMAT_BIFF2 (Excel 2.x) or FOLHARO_FORMAT_BIFF8
 * (Excel 97-2003, one sheet). NULL for another format or when memory is short. */
FOLHARO_API folharo_excel_file *folharo_excel_file_new(int format) FOLHARO_NOEXCEPT;
/* As clsExcelFile's destructor: releases an open file without closing records. */
FOLHARO_API void folharo_excel_file_free(folharo_excel_file *file) FOLHARO_NOEXCEPT; /* NULL is fine */

FOLHARO_API int16_t folharo_excel_file_create(folharo_excel_file *file, const char *path) FOLHARO_NOEXCEPT;
/* CreateFile writing to `write` (see folharo_write_function) instead of a
 * path: a BIFF2 file calls it as its records go out, a BIFF8 one only during
 * folharo_excel_file_close. A write function that fails gives 57. */
FOLHARO_API int16_t folharo_excel_file_create_writer(folharo_excel_file *file, folharo_write_function write,
                                                     void *user) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_close(folharo_excel_file *file) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_insert_horiz_page_break(folharo_excel_file *file, int32_t row) FOLHARO_NOEXCEPT;

/* WriteValue with the value as the C++ overload of that type takes it:
 * int16, int32, double, a UTF-8 text, a date (days since 1899-12-30) or no
 * value (an empty DynamicValue). The attributes are clsExcelFile's. */
FOLHARO_API int16_t folharo_excel_file_write_int16(folharo_excel_file *file, int32_t value_type, int32_t font, int32_t alignment,
                                       int32_t hidden_locked, int32_t row, int32_t column, int16_t value,
                                       int32_t cell_format) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_write_int32(folharo_excel_file *file, int32_t value_type, int32_t font, int32_t alignment,
                                       int32_t hidden_locked, int32_t row, int32_t column, int32_t value,
                                       int32_t cell_format) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_write_double(folharo_excel_file *file, int32_t value_type, int32_t font, int32_t alignment,
                                        int32_t hidden_locked, int32_t row, int32_t column, double value,
                                        int32_t cell_format) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_write_text(folharo_excel_file *file, int32_t value_type, int32_t font, int32_t alignment,
                                      int32_t hidden_locked, int32_t row, int32_t column, const char *value,
                                      int32_t cell_format) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_write_date(folharo_excel_file *file, int32_t value_type, int32_t font, int32_t alignment,
                                      int32_t hidden_locked, int32_t row, int32_t column, double days,
                                      int32_t cell_format) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_write_empty(folharo_excel_file *file, int32_t value_type, int32_t font, int32_t alignment,
                                       int32_t hidden_locked, int32_t row, int32_t column, int32_t cell_format) FOLHARO_NOEXCEPT;

FOLHARO_API int16_t folharo_excel_file_set_margin(folharo_excel_file *file, int32_t margin, double inches) FOLHARO_NOEXCEPT;
/* The result of SetColumnWidth, SetDefaultRowHeight and SetRowHeight (a
 * DynamicValue in C++) as its number. */
FOLHARO_API int16_t folharo_excel_file_set_column_width(folharo_excel_file *file, uint8_t first, uint8_t last, int16_t width) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_set_font(folharo_excel_file *file, const char *name, int16_t height, int32_t flags) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_set_header(folharo_excel_file *file, const char *text) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_set_footer(folharo_excel_file *file, const char *text) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_set_file_password(folharo_excel_file *file, const char *password) FOLHARO_NOEXCEPT;
/* These two report nothing in C++: 0 here, unless the handle is NULL. */
FOLHARO_API int16_t folharo_excel_file_print_grid_lines(folharo_excel_file *file, int16_t value) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_protect_spreadsheet(folharo_excel_file *file, int16_t value) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_write_default_formats(folharo_excel_file *file) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_set_default_row_height(folharo_excel_file *file, int16_t height) FOLHARO_NOEXCEPT;
FOLHARO_API int16_t folharo_excel_file_set_row_height(folharo_excel_file *file, int32_t row, int16_t height) FOLHARO_NOEXCEPT;
/* The open file's number (1..255), 0 when none or for a NULL handle. */
FOLHARO_API int16_t folharo_excel_file_number(const folharo_excel_file *file) FOLHARO_NOEXCEPT;
/* Copies up to `capacity` held page-break rows (0-based, in slot order) to
 * rows and returns how many are held (so a NULL rows with capacity 0 asks). */
FOLHARO_API size_t folharo_excel_file_held_page_breaks(const folharo_excel_file *file, int16_t *rows, size_t capacity) FOLHARO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* FOLHARO_FOLHARO_H */
