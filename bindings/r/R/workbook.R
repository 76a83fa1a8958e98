# Workbooks and sheets of the lower-level interface. A workbook is an
# environment holding the library's handle, so that closing it is seen by
# every copy; a sheet is valid while its workbook is open and until the next
# sheet is added (sheets are written one after another).

xls_workbook <- function(path) {
  check_path(path)
  open_workbook(path.expand(path), path)
}

check_path <- function(path) {
  check_string(path, "path")
  target <- path.expand(path)
  if (!dir.exists(dirname(target)))
    abort(sprintf("Can't create \"%s\": the folder \"%s\" does not exist.", path, dirname(target)), "path")
  if (dir.exists(target)) abort(sprintf("Can't create \"%s\": it is a folder.", path), "path")
}

# A workbook writing `file`, which messages call `path`.
open_workbook <- function(file, path) {
  result <- .Call(C_workbook_open, file)
  check_status(result[[1]], sprintf("Can't create \"%s\"", path), result[[2]])
  workbook <- new.env(parent = emptyenv())
  workbook$handle <- result[[3]]
  workbook$path <- path
  workbook$styles <- new.env(parent = emptyenv())
  workbook$sheet_names <- character()
  structure(workbook, class = "folharo_workbook")
}

check_workbook <- function(workbook) {
  if (!inherits(workbook, "folharo_workbook"))
    abort(sprintf("`workbook` must be made by xls_workbook(), not %s.", describe(workbook)), "argument")
  if (!.Call(C_workbook_is_open, workbook$handle))
    abort(sprintf("The workbook \"%s\" is closed.", workbook$path), "closed")
}

xls_add_sheet <- function(workbook, name) {
  check_workbook(workbook)
  check_string(name, "name")
  result <- .Call(C_workbook_add_sheet, workbook$handle, name)
  if (result[[1]] != status$ok) {
    abort(sprintf("Can't add sheet \"%s\": %s.", name, status_message(result[[1]])), status_class(result[[1]]))
  }
  workbook$sheet_names <- c(workbook$sheet_names, name)
  structure(list(handle = result[[2]], workbook = workbook, name = name), class = "folharo_sheet")
}

xls_close <- function(workbook) {
  if (!inherits(workbook, "folharo_workbook"))
    abort(sprintf("`workbook` must be made by xls_workbook(), not %s.", describe(workbook)), "argument")
  if (!.Call(C_workbook_is_open, workbook$handle)) return(invisible(workbook$path))
  result <- .Call(C_workbook_close, workbook$handle)
  check_status(result[[1]], sprintf("Can't write \"%s\"", workbook$path), result[[2]])
  invisible(workbook$path)
}

xls_discard <- function(workbook) {
  if (!inherits(workbook, "folharo_workbook"))
    abort(sprintf("`workbook` must be made by xls_workbook(), not %s.", describe(workbook)), "argument")
  .Call(C_workbook_discard, workbook$handle)
  invisible()
}

print.folharo_workbook <- function(x, ...) {
  state <- if (.Call(C_workbook_is_open, x$handle)) "open" else "closed"
  cat(sprintf("<folharo_workbook \"%s\", %d sheet(s), %s>\n", x$path, length(x$sheet_names), state))
  invisible(x)
}

print.folharo_sheet <- function(x, ...) {
  cat(sprintf("<folharo_sheet \"%s\" of \"%s\">\n", x$name, x$workbook$path))
  invisible(x)
}

check_sheet <- function(sheet) {
  if (!inherits(sheet, "folharo_sheet"))
    abort(sprintf("`sheet` must be made by xls_add_sheet(), not %s.", describe(sheet)), "argument")
  check_workbook(sheet$workbook)
}

# Stops unless a sheet operation's status is FOLHARO_OK, naming the sheet.
check_sheet_status <- function(sheet, code, what) {
  file_error <- if (code == status$file_error) .Call(C_workbook_file_error, sheet$workbook$handle) else 0L
  check_status(code, sprintf("Can't %s on sheet \"%s\"", what, sheet$name), file_error)
}
