# Reading files back with readxl, cell by cell with each cell's own type.

# From A1, so that rows and columns are the sheet's (readxl skips leading empty rows otherwise).
read_cells <- function(path, sheet) {
  readxl::read_excel(path, sheet = sheet, col_names = FALSE, col_types = "list", na = character(), trim_ws = FALSE,
                     range = readxl::cell_limits(c(1, 1), c(NA, NA)), .name_repair = "minimal")
}

cell_kind <- function(value) {
  if (is.character(value)) if (is.na(value)) "empty" else "text" # readxl reads an empty text as a missing one
  else if (inherits(value, "POSIXct")) "date"
  else if (is.logical(value)) if (is.na(value)) "empty" else "boolean"
  else if (is.numeric(value)) "number"
  else class(value)[1]
}

# A cell's value as a string that compares exactly: numbers to the last bit, dates as seconds to the millisecond.
cell_text <- function(kind, value) {
  switch(kind, empty = "", text = enc2utf8(value), boolean = as.character(value),
         number = sprintf("%a", value), date = sprintf("%.3f", round(as.numeric(value), 3)))
}

# Every cell of `frame` (its header row first) against readxl's cells of the sheet: the kinds, the values, and no
# more rows or columns. readxl reads an empty text as a missing one.
expect_sheet_cells <- function(path, sheet, frame) {
  cells <- read_cells(path, sheet)
  expect_equal(dim(cells), c(nrow(frame) + 1L, ncol(frame)), info = sheet)
  for (j in seq_along(frame)) {
    column <- cells[[j]]
    expect_identical(column[[1]], names(frame)[j], info = paste(sheet, "header", j))
    expected <- lapply(seq_len(nrow(frame)), function(i) expected_cell(frame[[j]], i))
    expected_kinds <- vapply(expected, `[[`, "", 1)
    expected_kinds[vapply(expected, function(e) identical(e[[2]], ""), TRUE)] <- "empty"
    got_kinds <- vapply(column[-1], cell_kind, "")
    got <- mapply(cell_text, got_kinds, column[-1], USE.NAMES = FALSE)
    want <- mapply(function(kind, e) cell_text(kind, e[[2]]), expected_kinds, expected, USE.NAMES = FALSE)
    where <- sprintf("sheet %s, column %s", sheet, names(frame)[j])
    expect_identical(paste(got_kinds, got), paste(expected_kinds, want), label = where)
  }
}
