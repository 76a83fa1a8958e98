# Errors are conditions of class "folharo_error" and of a class for each kind,
# so that callers can catch one kind (tryCatch(folharo_error_sheet_name = ...)).
abort <- function(message, class, call = NULL) {
  stop(structure(
    class = c(paste0("folharo_error_", class), "folharo_error", "error", "condition"),
    list(message = message, call = call)
  ))
}

# The statuses of folharo.h's workbook functions that need a name here.
status <- list(
  ok = 0L, not_open = 1L, sheet_finished = 3L, invalid_sheet_name = 4L, duplicate_sheet_name = 5L,
  too_many_sheets = 6L, out_of_range = 7L, invalid_text = 8L, invalid_argument = 9L, overlapping_merge = 10L,
  too_many_styles = 11L, too_many_fonts = 12L, too_many_formats = 13L, file_error = 14L, unknown_style = 17L,
  workbook_too_large = 19L
)

# The kind of error a status is.
status_class <- function(code) {
  if (code %in% c(status$invalid_sheet_name, status$duplicate_sheet_name, status$too_many_sheets)) "sheet_name"
  else if (code %in% c(status$out_of_range, status$invalid_text, status$invalid_argument, status$overlapping_merge))
    "value"
  else if (code %in% c(status$too_many_styles, status$too_many_fonts, status$too_many_formats, status$unknown_style))
    "style"
  else if (code == status$file_error) "file"
  else if (code == status$workbook_too_large) "too_large"
  else if (code %in% c(status$not_open, status$sheet_finished)) "closed"
  else "internal"
}

# The library's words for a status; for a file error, the file layer's too.
status_message <- function(code, file_error = 0L) {
  message <- .Call(C_status_message, code)
  if (code == status$file_error && file_error != 0L)
    message <- paste0(message, " (", .Call(C_file_error_message, file_error), ")")
  message
}

# Stops with `what` and the library's message unless `code` is FOLHARO_OK.
check_status <- function(code, what, file_error = 0L) {
  if (code != status$ok) abort(paste0(what, ": ", status_message(code, file_error), "."), status_class(code))
  invisible()
}

# Argument checks, naming the argument as the caller wrote it.
check_flag <- function(value, name) {
  if (!is.logical(value) || length(value) != 1 || is.na(value))
    abort(sprintf("`%s` must be TRUE or FALSE.", name), "argument")
}

check_string <- function(value, name) {
  if (!is.character(value) || length(value) != 1 || is.na(value))
    abort(sprintf("`%s` must be a single string, not %s.", name, describe(value)), "argument")
}

check_positions <- function(value, name, allow_zero = FALSE) {
  lowest <- if (allow_zero) 0 else 1
  if (!is.numeric(value) || length(value) == 0 || anyNA(value) || any(value != trunc(value)) || any(value < lowest))
    abort(sprintf("`%s` must be %s, not %s.", name,
                  if (allow_zero) "whole numbers from 0" else "whole numbers from 1 (R counts rows and columns from 1)",
                  describe(value)), "argument")
}

# "a number", "a character vector", "NULL", ...: what a value is, for messages (as the tidyverse words it).
describe <- function(value) {
  if (is.null(value)) return("NULL")
  if (is.data.frame(value)) return("a data frame")
  if (is.factor(value)) return("a factor")
  if (is.matrix(value)) return("a matrix")
  if (is.object(value)) return(sprintf("an object of class <%s>", paste(class(value), collapse = "/")))
  if (is.list(value)) return("a list")
  if (length(value) == 1 && !is.na(value)) {
    single <- switch(typeof(value), double = "a number", integer = "an integer", character = "a string",
                     logical = if (value) "`TRUE`" else "`FALSE`", NULL)
    if (!is.null(single)) return(single)
  }
  if (length(value) == 1 && is.na(value) && is.logical(value)) return("`NA`")
  type <- typeof(value)
  sprintf("%s %s vector", if (substr(type, 1, 1) %in% c("a", "e", "i", "o", "u")) "an" else "a", type)
}
