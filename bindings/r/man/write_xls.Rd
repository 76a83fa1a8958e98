\name{write_xls}
\alias{write_xls}
\title{Write data frames to an Excel 97-2003 workbook (.xls)}
\description{
Writes a data frame, or a list of data frames, to a \code{.xls} file (the
Excel 97-2003 format, BIFF8), one sheet each, keeping each column's type.
}
\usage{
write_xls(x, path, sheet = "Sheet1", col_names = TRUE, format_headers = TRUE,
          col_widths = TRUE, freeze_header = FALSE, autofilter = FALSE,
          split = FALSE)
}
\arguments{
\item{x}{A data frame (a tibble is one), or a list of data frames: its names are
the sheets' names (an element without a name is called \code{"Sheet1"},
\code{"Sheet2"}, ... by its place).}
\item{path}{The file to write. An existing file is replaced only once the new
one is complete.}
\item{sheet}{The sheet's name when \code{x} is one data frame.}
\item{col_names}{Write the column names as a header row.}
\item{format_headers}{Make the header row bold.}
\item{col_widths}{Set each column's width from its widest value and its name
(4 to 50 characters).}
\item{freeze_header}{Keep the header row in view when scrolling.}
\item{autofilter}{Put filter buttons on the header row over every column.}
\item{split}{Continue a data frame longer than a sheet on further sheets,
named \code{"Name"}, \code{"Name (2)"}, ..., each with the header row; when
\code{FALSE}, such a frame is an error.}
}
\details{
Columns become cells as follows:
\itemize{
\item double and integer: numbers; \code{NA} and \code{NaN} write no cell,
\code{Inf} and \code{-Inf} the texts \code{"inf"} and \code{"-inf"} (as pandas
writes them);
\item logical: TRUE/FALSE cells;
\item character: texts (up to 32,767 characters), in whatever encoding R marks
(UTF-8, Latin-1, the native one); texts marked \code{"bytes"} are an error;
\item factor: its labels as texts;
\item \code{Date}: dates shown \code{yyyy-mm-dd}; \code{POSIXct} (and
\code{POSIXlt}): dates and times shown \code{yyyy-mm-dd hh:mm:ss}, from
1900-01-01 to 9999-12-31. The format has no time zones: when the workbook's
date-time columns share one zone (their \code{tzone} attribute, or the
session's), each cell holds the clock time R prints in that zone, as writexl
writes it; readxl reads such a cell back as that clock time in UTC
(\code{lubridate::force_tz()} puts the zone back). Date-times of several
zones share no clock: their cells then hold the UTC clock times of their
instants, with a warning of class \code{folharo_warning_time_zones};
\item \code{difftime} (and \code{hms}): days as a number, shown
\code{[h]:mm:ss};
\item \code{NA} of any type: no cell.
}
Any other column (a list, complex, raw, a matrix, or an object of another
class) is an error naming the column and the sheet; so are more than 256
columns, or more rows than a sheet holds (65,536, the header included) unless
\code{split = TRUE}. A sheet name must have 1 to 31 characters, none of
\code{[ ] : * ? / \\}, no apostrophe at either end, and differ from the
others ignoring case.

Errors are conditions of class \code{folharo_error} and of a class for each
kind: \code{folharo_error_input}, \code{folharo_error_argument},
\code{folharo_error_path}, \code{folharo_error_column_type},
\code{folharo_error_sheet_name}, \code{folharo_error_value},
\code{folharo_error_too_large}, \code{folharo_error_file}. After an error no
file is left at \code{path} (an existing one is kept as it was).
}
\value{\code{path}, invisibly.}
\seealso{\code{\link{xls_workbook}} to write cells one by one, with styles.}
\examples{
path <- tempfile(fileext = ".xls")
write_xls(data.frame(city = c("Lisboa", "Porto"), people = c(545796L, 231800L),
                     counted = as.Date(c("2021-04-19", "2021-04-19"))),
          path, sheet = "Cities", freeze_header = TRUE, autofilter = TRUE)
write_xls(list(iris = iris, cars = mtcars), path)
unlink(path)
}
