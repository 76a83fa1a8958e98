\name{xls_sheet_settings}
\alias{xls_sheet_settings}
\alias{xls_set_column_width}
\alias{xls_hide_columns}
\alias{xls_set_row_height}
\alias{xls_hide_rows}
\alias{xls_freeze_panes}
\alias{xls_autofilter}
\alias{xls_activate}
\alias{xls_page_breaks}
\alias{xls_protect}
\title{Sheet settings}
\description{
Column widths, row heights, hidden rows and columns, frozen panes, an
autofilter, page breaks, protection, and which sheet is shown first.
}
\usage{
xls_set_column_width(sheet, cols, width)
xls_hide_columns(sheet, cols, hidden = TRUE)
xls_set_row_height(sheet, rows, height)
xls_hide_rows(sheet, rows, hidden = TRUE)
xls_freeze_panes(sheet, rows, cols = 0)
xls_autofilter(sheet, first_row, first_col, last_row, last_col)
xls_activate(sheet)
xls_page_breaks(sheet, rows = NULL, cols = NULL)
xls_protect(sheet, password = NULL)
}
\arguments{
\item{sheet}{A sheet made by \code{\link{xls_add_sheet}}.}
\item{cols, rows}{Columns and rows, counted from 1. For
\code{xls_freeze_panes()}: how many top rows and left columns stay in view
(0 and 0 unfreezes). For \code{xls_page_breaks()}: a printed page ends above
each row and left of each column given (at most 1,026 each way).}
\item{width}{In characters of the default font's digit, 0 to 255.}
\item{height}{In points, 0.1 to 409.6.}
\item{hidden}{\code{TRUE} hides, \code{FALSE} shows again.}
\item{first_row, first_col, last_row, last_col}{The autofilter's range: its
buttons are on \code{first_row}, the rows below it to \code{last_row} are what
it filters. One autofilter a sheet: a second call replaces the first.}
\item{password}{\code{NULL} for none, else at most 255 characters of
Windows-1252, stored as the format's 16-bit hash: it keeps honest users from
editing by mistake, and is no security.}
}
\details{
\code{xls_activate()} makes the sheet the one shown when the file opens; it
works on a finished sheet too, until the workbook is closed. The other
settings work on the sheet being written only.
}
\value{\code{sheet}, invisibly.}
\examples{
path <- tempfile(fileext = ".xls")
book <- xls_workbook(path)
sheet <- xls_add_sheet(book, "Data")
xls_write_row(sheet, 1, 1, c("id", "name"))
xls_write(sheet, 2, 1, data.frame(id = 1:3, name = c("a", "b", "c")))
xls_set_column_width(sheet, 1:2, 12)
xls_freeze_panes(sheet, 1)
xls_autofilter(sheet, 1, 1, 4, 2)
xls_protect(sheet)
xls_close(book)
unlink(path)
}
