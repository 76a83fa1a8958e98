# write_xls(): data frames to an .xls workbook, one sheet each.

sheet_row_limit <- 65536
sheet_column_limit <- 256

# The sheets to write: a named list of data frames.
frames_of <- function(x, sheet) {
  if (is.data.frame(x)) {
    check_string(sheet, "sheet")
    return(stats::setNames(list(x), sheet))
  }
  if (!is.list(x) || is.object(x))
    abort(sprintf("`x` must be a data frame or a list of data frames, not %s.", describe(x)), "input")
  if (length(x) == 0) abort("`x` is an empty list: give at least one data frame.", "input")
  given <- names(x)
  if (is.null(given)) given <- rep("", length(x))
  given[is.na(given) | given == ""] <- paste0("Sheet", seq_along(x))[is.na(given) | given == ""]
  for (i in seq_along(x)) {
    if (!is.data.frame(x[[i]]))
      abort(sprintf("Element %d of `x` (sheet \"%s\") must be a data frame, not %s.", i, given[i], describe(x[[i]])),
            "input")
  }
  stats::setNames(x, given)
}

# "Name", "Name (2)", ...: the sheets a split frame continues on, cut to the 31 characters a name may have.
split_names <- function(name, count) {
  if (count == 1) return(name)
  suffixes <- c("", sprintf(" (%d)", seq_len(count)[-1]))
  paste0(substr(rep(name, count), 1, 31 - nchar(suffixes)), suffixes)
}

# Every sheet to write as list(name, frame, columns, first, count), checked
# before the file is touched.
plan_sheets <- function(frames, col_names, split) {
  rows_per_sheet <- sheet_row_limit - col_names
  clock <- one_time_zone(frames)
  plans <- list()
  for (k in seq_along(frames)) {
    name <- names(frames)[k]
    frame <- frames[[k]]
    if (ncol(frame) > sheet_column_limit)
      abort(sprintf("Can't write sheet \"%s\": it has %d columns, and a sheet holds %d.", name, ncol(frame),
                    sheet_column_limit), "too_large")
    if (nrow(frame) > rows_per_sheet && !split)
      abort(sprintf(paste0("Can't write sheet \"%s\": it has %d rows, and a sheet holds %d%s.\n",
                           "i Use `split = TRUE` to continue on further sheets."),
                    name, nrow(frame), rows_per_sheet, if (col_names) " below its header" else ""), "too_large")
    columns <- classify_frame(frame, name, clock)
    parts <- max(1, ceiling(nrow(frame) / rows_per_sheet))
    part_names <- split_names(name, parts)
    for (p in seq_len(parts)) {
      first <- (p - 1) * rows_per_sheet + 1
      plans[[length(plans) + 1]] <- list(name = part_names[p], frame = frame, columns = columns, first = first,
                                         count = max(0, min(rows_per_sheet, nrow(frame) - first + 1)))
    }
  }
  plans
}

# TRUE when every date-time column of the workbook has one time zone: they are then written as the clock times of
# that zone, what R prints. Several zones share no clock: the cells then hold UTC clock times, with a warning.
one_time_zone <- function(frames) {
  zones <- unique(unlist(lapply(frames, function(frame) {
    vapply(Filter(is_datetime, frame), time_zone, "")
  })))
  if (length(zones) <= 1) return(TRUE)
  shown <- ifelse(zones == "", "the session's", zones)
  warning(structure(class = c("folharo_warning_time_zones", "warning", "condition"), list(
    message = sprintf("The date-time columns are in %d time zones (%s): their cells hold UTC clock times.",
                      length(zones), paste(shown, collapse = ", ")),
    call = NULL)))
  FALSE
}

# Bold characters are about a tenth wider; a character of margin; 4 to 50 characters.
column_width <- function(body, header, bold) {
  tenths <- pmax(body * 10, header * if (bold) 11 else 10)
  pmin(pmax((tenths + 9) %/% 10 + 1, 4), 50)
}

write_sheet <- function(sheet, plan, col_names, format_headers, col_widths, freeze_header, autofilter) {
  workbook <- sheet$workbook
  frame <- plan$frame
  names <- names(frame)
  widths_header <- integer(length(names))
  if (col_names && length(names) > 0) {
    header <- lapply(names, function(name) list(kind = cell_constants[["text"]], values = name, scale = 1))
    header_style <- if (format_headers) style_id(workbook, xls_style(bold = TRUE)) else 0
    widths_header <- write_block(sheet, header, rep(header_style, length(names)), 1, 1, 1, 1, FALSE, col_widths,
                                 function(i, j) sprintf("the name of column %d", j))
  }
  styles <- vapply(plan$columns, function(column) style_id(workbook, NULL, column$num_format), 0)
  widths_body <- write_block(sheet, plan$columns, styles, plan$first, plan$count, 1 + col_names, 1, FALSE, col_widths,
                             function(i, j) sprintf("column `%s`, row %d of the data frame", names[j], i))
  if (col_widths) {
    widths <- column_width(widths_body, widths_header, format_headers)
    for (j in which(widths_body > 0 | widths_header > 0))
      check_sheet_status(sheet, .Call(C_sheet_column_width, sheet$handle, j - 1, j - 1, as.double(widths[j])),
                         "set a column width")
  }
  if (freeze_header) xls_freeze_panes(sheet, 1, 0)
  if (autofilter && length(names) > 0) xls_autofilter(sheet, 1, 1, 1 + plan$count, length(names))
}

write_xls <- function(x, path, sheet = "Sheet1", col_names = TRUE, format_headers = TRUE, col_widths = TRUE,
                      freeze_header = FALSE, autofilter = FALSE, split = FALSE) {
  frames <- frames_of(x, sheet)
  check_path(path)
  for (name in c("col_names", "format_headers", "col_widths", "freeze_header", "autofilter", "split"))
    check_flag(get(name), name)
  if ((freeze_header || autofilter) && !col_names)
    abort("`freeze_header` and `autofilter` need a header row: `col_names = TRUE`.", "argument")
  plans <- plan_sheets(frames, col_names, split)

  # Written under a name of its own in the same folder and renamed at the end, so that a failure leaves no file
  # and an existing file at `path` as it was.
  target <- path.expand(path)
  part <- file.path(dirname(target), sprintf(".%s.%d.part", basename(target), Sys.getpid()))
  workbook <- open_workbook(part, path)
  finished <- FALSE
  on.exit(if (!finished) {
    xls_discard(workbook)
    unlink(part)
  })
  for (plan in plans) {
    sheet <- xls_add_sheet(workbook, plan$name)
    write_sheet(sheet, plan, col_names, format_headers, col_widths, freeze_header, autofilter)
  }
  xls_close(workbook)
  if (!file.rename(part, target)) abort(sprintf("Can't write \"%s\": renaming the finished file failed.", path), "file")
  finished <- TRUE
  invisible(path)
}
