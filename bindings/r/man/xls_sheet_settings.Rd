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
\alias{xls_page_setup}
\title{Sheet settings}
\description{
Column widths, row heights, hidden rows and columns, frozen panes, an
autofilter, page breaks, protection, how the sheet prints, and which sheet is
shown first.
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
xls_page_setup(sheet, orientation = c("portrait", "landscape"), paper_size = 0,
               scale = 100, fit_width = 0, fit_height = 0,
               margins = c(left = 0.75, right = 0.75, top = 1, bottom = 1,
                           header = 0.5, footer = 0.5),
               header = NULL, footer = NULL, title_rows = NULL,
               gridlines = FALSE, center_horizontally = FALSE,
               center_vertically = FALSE)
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
\item{orientation}{How the page is turned.}
\item{paper_size}{The format's paper code: 0 the printer's default, 1 Letter,
5 Legal, 8 A3, 9 A4, 11 A5, ...}
\item{scale}{Percent, 10 to 400, when both fits are 0.}
\item{fit_width, fit_height}{At most this many pages across and down (0 to
32,767; 0: as many as it takes).}
\item{margins}{In inches, 0 to 49, named among \code{left}, \code{right},
\code{top}, \code{bottom}, \code{header} and \code{footer}; those not given
keep the defaults shown.}
\item{header, footer}{At most 255 characters, with codes such as \code{&P}
(the page), \code{&N} (the pages), \code{&L}, \code{&C}, \code{&R} (left,
centre, right), or \code{NULL} for none.}
\item{title_rows}{Consecutive rows printed atop every page, or \code{NULL}.}
\item{gridlines, center_horizontally, center_vertically}{Print the gridlines;
centre the sheet on the page.}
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
xls_page_setup(sheet, "landscape", paper_size = 9, fit_width = 1, footer = "&RPage &P of &N",
               title_rows = 1)
xls_close(book)
unlink(path)
}
