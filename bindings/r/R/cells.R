# Cells: a block of classified columns (columns.R) goes to the C layer in one
# call, which writes it row by row and says where it stopped.

column_letters <- function(col) {
  letters <- character()
  while (col > 0) {
    letters <- c(LETTERS[(col - 1) %% 26 + 1], letters)
    col <- (col - 1) %/% 26
  }
  paste(letters, collapse = "")
}

# Rows of date-times turned into clock times at a time (columns.R), so that the conversion takes little memory.
clock_rows <- 4096

# Writes elements first..first+count-1 (from 1) of each column into rows
# row..row+count-1 and columns col.. (from 1) of `sheet`. `where(i, j)` names
# element i of column j for an error. The widest value of each column, in
# characters, when `measure` is TRUE.
write_block <- function(sheet, columns, styles, first, count, row, col, blank_missing, measure, where) {
  clocked <- which(vapply(columns, function(column) isTRUE(column$clock), TRUE))
  step <- if (length(clocked) > 0) clock_rows else max(count, 1)
  widths <- if (measure) integer(length(columns))
  kinds <- vapply(columns, `[[`, 0L, "kind")
  scales <- vapply(columns, `[[`, 0, "scale")
  for (offset in if (count > 0) seq(0, count - 1, by = step) else numeric()) {
    n <- min(step, count - offset)
    values <- lapply(columns, `[[`, "values")
    firsts <- rep(first - 1 + offset, length(columns))
    for (j in clocked) {
      values[[j]] <- clock_seconds(values[[j]][first + offset + seq_len(n) - 1])
      firsts[j] <- 0
    }
    result <- .Call(C_write_cells, sheet$handle, values, kinds, scales, as.double(styles), as.double(firsts), n,
                    row - 1 + offset, col - 1, blank_missing, measure)
    if (result[[1]] != status$ok) refuse_cell(sheet, columns, result, first, first + offset + result[[2]], row, col, where)
    if (measure) widths <- pmax(widths, result[[4]])
    # The broken-down times of the chunk are garbage now: a collection of the youngest objects takes them back at
    # once, where R's own would wait until garbage of many chunks had piled up.
    if (length(clocked) > 0) gc(full = FALSE)
  }
  widths
}

# Stops naming element i of the refused column, from the result of C_write_cells.
refuse_cell <- function(sheet, columns, result, first, i, row, col, where) {
  code <- result[[1]]
  j <- result[[3]] + 1
  reason <- if (code == cell_constants[["date_out_of_range"]]) {
    sprintf("%s is outside the dates a .xls file holds, 1900-01-01 to 9999-12-31", format(columns[[j]]$values[i]))
  } else if (code == cell_constants[["bytes_text"]]) {
    "the text is marked as \"bytes\", in no known encoding (mark it with Encoding() or convert it with iconv())"
  } else {
    file_error <- if (code == status$file_error) .Call(C_workbook_file_error, sheet$workbook$handle) else 0L
    status_message(code, file_error)
  }
  cell <- sprintf("%s%d", column_letters(col + j - 1), row + i - first)
  class <- if (code %in% cell_constants[c("date_out_of_range", "bytes_text")]) "value" else status_class(code)
  abort(sprintf("Can't write %s (cell %s of sheet \"%s\"): %s.", where(i, j), cell, sheet$name, reason), class)
}

# The classified columns of `x` (a vector, or a data frame's columns) and their style ids.
prepare_values <- function(sheet, x, style) {
  frame <- if (is.data.frame(x)) x else list(value = x)
  columns <- lapply(frame, classify_column)
  for (j in seq_along(columns)) {
    if (is.character(columns[[j]]))
      abort(sprintf("Can't write %s on sheet \"%s\": it is %s.\n%s",
                    if (is.data.frame(x)) sprintf("column `%s`", names(frame)[j]) else "`x`", sheet$name,
                    columns[[j]], column_types_hint), "column_type")
  }
  styles <- vapply(columns, function(column) style_id(sheet$workbook, style, column$num_format), 0)
  list(columns = columns, styles = styles)
}

check_cell <- function(row, col) {
  check_positions(row, "row")
  check_positions(col, "col")
  if (length(row) != 1 || length(col) != 1) abort("`row` and `col` must be single numbers.", "argument")
}

xls_write <- function(sheet, row, col, x, style = NULL) {
  check_sheet(sheet)
  check_cell(row, col)
  prepared <- prepare_values(sheet, x, style)
  count <- NROW(x)
  write_block(sheet, prepared$columns, prepared$styles, 1, count, row, col, !is.null(style), FALSE,
              function(i, j) if (is.data.frame(x)) sprintf("row %d of column `%s`", i, names(x)[j])
                             else sprintf("element %d of `x`", i))
  invisible(sheet)
}

xls_write_row <- function(sheet, row, col, x, style = NULL) {
  check_sheet(sheet)
  check_cell(row, col)
  if (is.data.frame(x) || !is.null(dim(x))) abort("`x` must be a vector; write a data frame with xls_write().", "argument")
  # Each element a column of one row: the block writer then goes across.
  cells <- lapply(seq_along(x), function(i) x[i])
  names(cells) <- seq_along(x)
  prepared <- prepare_values(sheet, structure(cells, class = "data.frame", row.names = 1L), style)
  write_block(sheet, prepared$columns, prepared$styles, 1, 1, row, col, !is.null(style), FALSE,
              function(i, j) sprintf("element %d of `x`", j))
  invisible(sheet)
}

xls_merge <- function(sheet, first_row, first_col, last_row, last_col, value = NULL, style = NULL) {
  check_sheet(sheet)
  for (name in c("first_row", "first_col", "last_row", "last_col")) check_positions(get(name), name)
  if (!is.null(value) && length(value) != 1) abort("`value` must be a single value or NULL.", "argument")
  check_sheet_status(sheet, .Call(C_sheet_merge, sheet$handle, first_row - 1, first_col - 1, last_row - 1,
                                  last_col - 1),
                     sprintf("merge rows %s to %s, columns %s to %s", first_row, last_row, first_col, last_col))
  # A cell of the style (the default one without) on every cell of the range, so that borders and fill cover all
  # of it, and so that readers that size a sheet by its cells (libxls, under readxl) find the range inside it.
  width <- last_col - first_col + 1
  blank <- list(kind = cell_constants[["number"]], values = NA_real_, scale = 1)
  id <- style_id(sheet$workbook, style)
  for (r in first_row:last_row)
    write_block(sheet, rep(list(blank), width), rep(id, width), 1, 1, r, first_col, TRUE, FALSE,
                function(i, j) "a merged cell")
  if (!is.null(value)) xls_write(sheet, first_row, first_col, value, style)
  invisible(sheet)
}
