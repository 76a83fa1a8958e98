\name{xls_write}
\alias{xls_write}
\alias{xls_write_row}
\alias{xls_merge}
\title{Write cells}
\description{
\code{xls_write()} writes a vector down a column from a cell, or a data frame
(without its names) as a block whose top left cell is that cell;
\code{xls_write_row()} writes a vector across a row; \code{xls_merge()} shows a
range as one cell.
}
\usage{
xls_write(sheet, row, col, x, style = NULL)
xls_write_row(sheet, row, col, x, style = NULL)
xls_merge(sheet, first_row, first_col, last_row, last_col, value = NULL,
          style = NULL)
}
\arguments{
\item{sheet}{A sheet made by \code{\link{xls_add_sheet}}.}
\item{row, col, first_row, first_col, last_row, last_col}{Rows (1 to 65,536) and
columns (1 to 256), counted from 1.}
\item{x}{A vector of any type \code{\link{write_xls}} writes, or for
\code{xls_write()} a data frame.}
\item{value}{The merged cell's value, or \code{NULL}.}
\item{style}{A style made by \code{\link{xls_style}}, or \code{NULL} for the
default one. Dates, date-times and durations get the number format of
\code{write_xls()} unless the style has one of its own. For
\code{xls_merge()}, the style goes to every cell of the range, so that
borders and fill cover all of it.}
}
\details{
Values become cells as in \code{\link{write_xls}}; a date-time shows the
clock time of its own time zone. A missing value writes no
cell, or a blank cell of the style when a style is given. A cell written
twice keeps its last value. A value the format cannot hold (a row outside
the sheet, a text longer than 32,767 characters or not valid UTF-8, a date
outside 1900-01-01 to 9999-12-31) is an error naming the cell; the cells
before it are written. A merged range sharing a cell with an earlier one is
an error.
}
\value{\code{sheet}, invisibly.}
\examples{
path <- tempfile(fileext = ".xls")
book <- xls_workbook(path)
sheet <- xls_add_sheet(book, "Report")
xls_merge(sheet, 1, 1, 1, 3, "Quarterly report", xls_style(bold = TRUE, align = "center"))
xls_write_row(sheet, 2, 1, c("Quarter", "Sales", "Paid"), xls_style(bold = TRUE))
xls_write(sheet, 3, 1, data.frame(q = paste0("Q", 1:4), sales = c(10.5, 12, 9.75, 14),
                                  paid = c(TRUE, TRUE, FALSE, TRUE)))
xls_write(sheet, 7, 2, as.Date("2024-12-31"))
xls_close(book)
unlink(path)
}
