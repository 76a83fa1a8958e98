\name{xls_workbook}
\alias{xls_workbook}
\alias{xls_add_sheet}
\alias{xls_close}
\alias{xls_discard}
\alias{print.folharo_workbook}
\alias{print.folharo_sheet}
\title{Workbooks and sheets, written cell by cell}
\description{
The lower-level interface: open a workbook, add sheets, write cells
(\code{\link{xls_write}}) and sheet settings, then close it, which writes the
file.
}
\usage{
xls_workbook(path)
xls_add_sheet(workbook, name)
xls_close(workbook)
xls_discard(workbook)
\method{print}{folharo_workbook}(x, ...)
\method{print}{folharo_sheet}(x, ...)
}
\arguments{
\item{path}{The file to write. It is written beside an existing file without a name and takes its place at a successful \code{xls_close()}; until then an existing file stays as it was.}
\item{workbook, x}{A workbook made by \code{xls_workbook()}, or for
\code{print()} a sheet.}
\item{name}{The new sheet's name: 1 to 31 characters, none of
\code{[ ] : * ? / \\}, no apostrophe at either end, different from the
earlier sheets' names ignoring case.}
\item{...}{Ignored.}
}
\details{
Sheets are written one after another: adding a sheet finishes the one
before it, whose cells can no longer change. A workbook with no sheet gets
one empty \code{"Sheet1"}. \code{xls_discard()} abandons the workbook and
deletes its file; a workbook that is neither closed nor discarded is
discarded when R garbage-collects it. Closing a closed workbook does nothing.

Errors are conditions of class \code{folharo_error}, and of the classes
\code{\link{write_xls}} names; besides, \code{folharo_error_closed} for a
closed workbook or a finished sheet, and \code{folharo_error_style} for a style
the workbook cannot add (past the format's 4,000 cell formats, 506 fonts or
210 number formats). A refused call changes nothing and the workbook goes on,
except after a failure of the file or of memory, which every later call
reports.
}
\value{\code{xls_workbook()} a workbook, \code{xls_add_sheet()} a sheet;
\code{xls_close()} the path, invisibly.}
\examples{
path <- tempfile(fileext = ".xls")
book <- xls_workbook(path)
sheet <- xls_add_sheet(book, "Data")
xls_write(sheet, 1, 1, "Total", xls_style(bold = TRUE))
xls_write(sheet, 1, 2, 42)
xls_close(book)
unlink(path)
}
