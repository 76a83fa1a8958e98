/* A C11 program over folharo.h: writes a workbook of two sheets, checking the
 * result of every call (the refused ones too), then checks that the file is
 * a compound file that holds both sheets' names and a cell's text.
 *
 *   two_sheets OUTPUT.xls     exit status 0 when every check holds */

#include <folharo/folharo.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Runs one workbook through its whole life and counts every departure from the expected outcome in
   failures. main opens the file, registers styles, fills Sales, then Costs, and closes the book
   before CheckFile reads the bytes back. Accepted and refused calls are interleaved, so a refusal
   must leave the workbook usable for the calls after it. A failed check doesn't stop the run,
   except where no style or usable workbook exists to go on with. */
static int failures = 0;

/* Runs call exactly once, keeping its status in got_, since repeating it for the message would add
   a second sheet or cell. The do/while wrapper makes the expansion a single statement, to be ended
   with a semicolon. */
#define EXPECT_STATUS(expected, call)                                                                   \
  do {                                                                                                  \
    const folharo_status got_ = (call);                                                                 \
    if (got_ != (expected)) {                                                                           \
      fprintf(stderr, "line %d: %s gave %d (%s), not %d\n", __LINE__, #call, got_,                       \
              folharo_status_message(got_), (expected));                                                \
      ++failures;                                                                                       \
    }                                                                                                   \
  } while (0)

/* Whether the `size` bytes at `data` hold `needle`. */
static int Holds(const unsigned char *data, size_t size, const char *needle) {
  const size_t length = strlen(needle);
  size_t at;
  /* Adding to the offset, not subtracting from size, keeps the unsigned arithmetic from wrapping
     when the needle is longer than the data: 3 bytes against a needle of 5 gives 0 + 5 <= 3, so
     the loop never starts. */
  for (at = 0; at + length <= size; ++at) {
    if (memcmp(data + at, needle, length) == 0) return 1;
  }
  return 0;
}

/* Returns 1 when the file passes and 0 otherwise. It needs the finished file, so the workbook must
   be closed first. */
static int CheckFile(const char *path) {
  static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  unsigned char *data;
  long size;
  int ok;
  FILE *in = fopen(path, "rb");
  if (in == NULL) {
    fprintf(stderr, "%s was not written\n", path);
    return 0;
  }
  fseek(in, 0, SEEK_END);
  size = ftell(in);
  rewind(in);
  data = malloc((size_t)size);
  /* The && skips the read when the allocation failed, and a short read counts as failure too. */
  ok = data != NULL && fread(data, 1, (size_t)size, in) == (size_t)size;
  fclose(in);
  if (!ok) {
    free(data);
    return 0;
  }
  /* A compound file is whole 512-byte sectors after its header; BOUNDSHEET
   * and the string table keep Latin-1 texts as one byte a character. */
  ok = size >= 1536 && size % 512 == 0 && memcmp(data, signature, sizeof signature) == 0 &&
       Holds(data, (size_t)size, "Sales") && Holds(data, (size_t)size, "Costs") &&
       Holds(data, (size_t)size, "Region");
  if (!ok) fprintf(stderr, "%s (%ld bytes) is not the expected compound file\n", path, size);
  free(data);
  return ok;
}

int main(int argc, char **argv) {
  folharo_workbook *book = NULL;
  folharo_sheet *sales = NULL, *costs = NULL, *refused = NULL;
  folharo_style *style = folharo_style_new();
  folharo_style_id bold = FOLHARO_DEFAULT_STYLE, bold_again = FOLHARO_DEFAULT_STYLE, money = FOLHARO_DEFAULT_STYLE;
  /* Starts at a value other than 0, so the test after opening passes only if the library has
     stored a 0 here. */
  int16_t file_error = -1;

  /* Status 2 means the checks couldn't be run; failed checks give 1. */
  if (argc != 2 || style == NULL) return 2;
  /* A path that names no file is refused, leaving no handle to free. */
  if (folharo_workbook_open("", &book, &file_error) == FOLHARO_OK || book != NULL) ++failures;
  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_open(argv[1], &book, &file_error));
  if (book == NULL || file_error != 0) return 1;

  EXPECT_STATUS(FOLHARO_OK, folharo_style_set_bold(style, 1));
  EXPECT_STATUS(FOLHARO_OK, folharo_style_set_border(style, FOLHARO_EDGE_BOTTOM, FOLHARO_LINE_THIN, FOLHARO_COLOUR_AUTOMATIC));
  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_add_style(book, style, &bold));
  /* Adding an unchanged style again must return the same id. Both variables start as the default
     style, so an id that was never stored is caught as well. */
  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_add_style(book, style, &bold_again));
  if (bold == FOLHARO_DEFAULT_STYLE || bold != bold_again) ++failures;
  /* bold is still used long after this, so an id must outlive the style object it was made from. */
  folharo_style_free(style);
  style = folharo_style_new();
  if (style == NULL) return 2;
  /* The three escaped bytes are the euro sign in UTF-8, a character outside Latin-1. */
  EXPECT_STATUS(FOLHARO_OK, folharo_style_set_number_format(style, "#,##0.00 \"\xE2\x82\xAC\""));
  EXPECT_STATUS(FOLHARO_OK, folharo_style_set_fill(style, folharo_colour_from_rgb(0xFFFF99)));
  EXPECT_STATUS(FOLHARO_OUT_OF_RANGE, folharo_style_set_fill(style, 64));
  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_add_style(book, style, &money));
  if (money == FOLHARO_DEFAULT_STYLE || money == bold) ++failures;
  folharo_style_free(style);

  EXPECT_STATUS(FOLHARO_NULL_ARGUMENT, folharo_sheet_number(NULL, 0, 0, 1, FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_add_sheet(book, "Sales", &sales));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_text(sales, 0, 0, "Region", bold));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_text(sales, 0, 1, "Total", bold));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_text(sales, 1, 0, "Norte", FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_number(sales, 1, 1, 1234.5, money));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_boolean(sales, 2, 0, 1, FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_error(sales, 2, 1, FOLHARO_CELL_ERROR_NA, FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_date(sales, 3, 0, 2024, 2, 29, 12, 30, 0, FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_blank(sales, 3, 1, money));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_set_column_width(sales, 0, 1, 18));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_freeze_panes(sales, 1, 0));
  /* Rows count from 0, so 65535 is the last one and 65536 is the first beyond the sheet. */
  EXPECT_STATUS(FOLHARO_OUT_OF_RANGE, folharo_sheet_number(sales, 65536, 0, 1, FOLHARO_DEFAULT_STYLE));
  /* Relies on money being the highest id handed out so far; adding another style before this line
     could make money + 1 valid. */
  EXPECT_STATUS(FOLHARO_UNKNOWN_STYLE, folharo_sheet_number(sales, 0, 2, 1, money + 1));
  EXPECT_STATUS(FOLHARO_OUT_OF_RANGE, folharo_sheet_error(sales, 0, 2, 1, FOLHARO_DEFAULT_STYLE));

  /* Differs from Sales only in case, which is enough to be a duplicate. */
  EXPECT_STATUS(FOLHARO_DUPLICATE_SHEET_NAME, folharo_workbook_add_sheet(book, "SALES", &refused));
  EXPECT_STATUS(FOLHARO_INVALID_SHEET_NAME, folharo_workbook_add_sheet(book, "a/b", &refused));
  if (refused != NULL) ++failures;
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_hide_row(sales, 5, 1));  /* still the current sheet */

  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_add_sheet(book, "Costs", &costs));
  /* Adding Costs finished Sales. Row 9 is otherwise a valid place, so the refusal comes from the
     sheet's state alone. */
  EXPECT_STATUS(FOLHARO_SHEET_FINISHED, folharo_sheet_number(sales, 9, 0, 1, FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_text(costs, 0, 0, "Merged header", bold));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_merge(costs, 0, 0, 0, 3));
  /* Both ranges contain the cell at row 0, column 3. */
  EXPECT_STATUS(FOLHARO_OVERLAPPING_MERGE, folharo_sheet_merge(costs, 0, 3, 1, 4));
  /* The length of 6 keeps only "Region" and drops ", cut". */
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_text_n(costs, 1, 0, "Region, cut", 6, FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_number(costs, 1, 1, -7.25, money));
  /* Formulas: one over the first sheet with its result, one refused, whose reason the workbook keeps. */
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_formula_number(costs, 2, 1, "=B2*2+Sales!B2", -14.5, money));
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_formula_text(costs, 2, 2, "=UPPER(\"ab\")", "AB", FOLHARO_DEFAULT_STYLE));
  EXPECT_STATUS(FOLHARO_INVALID_FORMULA, folharo_sheet_formula(costs, 2, 3, "=SUM(B2", FOLHARO_DEFAULT_STYLE));
  {
    uint32_t row = 0, column = 0;
    size_t position = 0;
    /* Asked for straight after the refusal, before another formula is written. Row and column come
       back as they were passed, from 0. */
    const char *reason = folharo_workbook_formula_error(book, &row, &column, &position);
    if (reason == NULL || strcmp(reason, "the ( after SUM is never closed") != 0 || row != 2 || column != 3 ||
        position != 5) {
      fprintf(stderr, "line %d: the refused formula is reported as %s at %u, %u, character %zu\n", __LINE__,
              reason == NULL ? "(none)" : reason, (unsigned)row, (unsigned)column, position);
      ++failures;
    }
  }
  /* Activating is still allowed on a finished sheet, unlike writing cells to it. */
  EXPECT_STATUS(FOLHARO_OK, folharo_sheet_activate(sales));

  /* The book and its sheet handles aren't used after this call. */
  EXPECT_STATUS(FOLHARO_OK, folharo_workbook_close(book, &file_error));
  if (file_error != 0) ++failures;
  if (!CheckFile(argv[1])) ++failures;

  if (failures != 0) {
    fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  printf("folharo %s: wrote %s with two sheets\n", folharo_version(), argv[1]);
  return 0;
}
