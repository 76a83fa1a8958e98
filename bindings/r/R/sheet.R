# Sheet settings of the lower-level interface. Rows and columns count from 1,
# as everywhere in R; the C interface counts from 0.

xls_set_column_width <- function(sheet, cols, width) {
  check_sheet(sheet)
  check_positions(cols, "cols")
  for (col in cols) {
    check_sheet_status(sheet, .Call(C_sheet_column_width, sheet$handle, col - 1, col - 1, as.double(width)),
                       sprintf("set the width of column %s to %s", col, format(width)))
  }
  invisible(sheet)
}

xls_hide_columns <- function(sheet, cols, hidden = TRUE) {
  check_sheet(sheet)
  check_positions(cols, "cols")
  check_flag(hidden, "hidden")
  for (col in cols)
    check_sheet_status(sheet, .Call(C_sheet_hide_columns, sheet$handle, col - 1, col - 1, hidden),
                       sprintf("hide column %s", col))
  invisible(sheet)
}

xls_set_row_height <- function(sheet, rows, height) {
  check_sheet(sheet)
  check_positions(rows, "rows")
  for (row in rows)
    check_sheet_status(sheet, .Call(C_sheet_row_height, sheet$handle, row - 1, as.double(height)),
                       sprintf("set the height of row %s to %s", row, format(height)))
  invisible(sheet)
}

xls_hide_rows <- function(sheet, rows, hidden = TRUE) {
  check_sheet(sheet)
  check_positions(rows, "rows")
  check_flag(hidden, "hidden")
  for (row in rows)
    check_sheet_status(sheet, .Call(C_sheet_hide_row, sheet$handle, row - 1, hidden), sprintf("hide row %s", row))
  invisible(sheet)
}

xls_freeze_panes <- function(sheet, rows, cols = 0) {
  check_sheet(sheet)
  check_positions(rows, "rows", allow_zero = TRUE)
  check_positions(cols, "cols", allow_zero = TRUE)
  check_sheet_status(sheet, .Call(C_sheet_freeze_panes, sheet$handle, rows, cols),
                     sprintf("freeze %s rows and %s columns", rows, cols))
  invisible(sheet)
}

xls_autofilter <- function(sheet, first_row, first_col, last_row, last_col) {
  check_sheet(sheet)
  for (name in c("first_row", "first_col", "last_row", "last_col")) check_positions(get(name), name)
  check_sheet_status(sheet, .Call(C_sheet_autofilter, sheet$handle, first_row - 1, first_col - 1, last_row - 1,
                                  last_col - 1),
                     sprintf("put an autofilter on rows %s to %s, columns %s to %s", first_row, last_row, first_col,
                             last_col))
  invisible(sheet)
}

xls_activate <- function(sheet) {
  check_sheet(sheet)
  check_sheet_status(sheet, .Call(C_sheet_activate, sheet$handle), "make the sheet active")
  invisible(sheet)
}

xls_page_breaks <- function(sheet, rows = NULL, cols = NULL) {
  check_sheet(sheet)
  if (!is.null(rows)) check_positions(rows, "rows")
  if (!is.null(cols)) check_positions(cols, "cols")
  for (row in rows)
    check_sheet_status(sheet, .Call(C_sheet_page_break, sheet$handle, row - 1, FALSE),
                       sprintf("break the page above row %s", row))
  for (col in cols)
    check_sheet_status(sheet, .Call(C_sheet_page_break, sheet$handle, col - 1, TRUE),
                       sprintf("break the page left of column %s", col))
  invisible(sheet)
}

xls_protect <- function(sheet, password = NULL) {
  check_sheet(sheet)
  if (!is.null(password)) check_string(password, "password")
  check_sheet_status(sheet, .Call(C_sheet_protect, sheet$handle, password), "protect the sheet")
  invisible(sheet)
}

xls_page_setup <- function(sheet, orientation = c("portrait", "landscape"), paper_size = 0, scale = 100,
                           fit_width = 0, fit_height = 0, margins = c(left = 0.75, right = 0.75, top = 1, bottom = 1,
                                                                      header = 0.5, footer = 0.5),
                           header = NULL, footer = NULL, title_rows = NULL, gridlines = FALSE,
                           center_horizontally = FALSE, center_vertically = FALSE) {
  check_sheet(sheet)
  orientation <- match.arg(orientation)
  for (name in c("paper_size", "scale", "fit_width", "fit_height")) {
    value <- get(name)
    if (!is.numeric(value) || length(value) != 1 || is.na(value) || value != trunc(value) || value < 0 ||
        value > 65535)
      abort(sprintf("`%s` must be a whole number from 0, not %s.", name, describe(value)), "argument")
  }
  sides <- c("left", "right", "top", "bottom", "header", "footer")
  if (!is.numeric(margins) || anyNA(margins) || is.null(names(margins)) || !all(names(margins) %in% sides))
    abort(sprintf("`margins` must be numbers named among %s.", paste(sides, collapse = ", ")), "argument")
  given <- margins
  margins <- c(left = 0.75, right = 0.75, top = 1, bottom = 1, header = 0.5, footer = 0.5)
  margins[names(given)] <- given
  for (name in c("header", "footer")) if (!is.null(get(name))) check_string(get(name), name)
  if (!is.null(title_rows)) {
    check_positions(title_rows, "title_rows")
    if (any(diff(title_rows) != 1)) abort("`title_rows` must be consecutive rows.", "argument")
  }
  for (name in c("gridlines", "center_horizontally", "center_vertically")) check_flag(get(name), name)
  fields <- list(if (orientation == "landscape") 1 else 0, paper_size, scale, fit_width, fit_height,
                 margins[["left"]], margins[["right"]], margins[["top"]], margins[["bottom"]], margins[["header"]],
                 margins[["footer"]], header, footer, if (is.null(title_rows)) 0 else min(title_rows) - 1,
                 length(title_rows), gridlines, center_horizontally, center_vertically)
  check_sheet_status(sheet, .Call(C_sheet_page_setup, sheet$handle, fields), "set up the printed page")
  invisible(sheet)
}
