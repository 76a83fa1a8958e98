\name{folharo-package}
\alias{folharo-package}
\alias{folharo}
\docType{package}
\title{Excel 97-2003 workbooks (.xls) from R, natively}
\description{
\code{\link{write_xls}} writes data frames to \code{.xls} files;
\code{\link{xls_workbook}}, \code{\link{xls_style}}, \code{\link{xls_write}}
and the \link[=xls_sheet_settings]{sheet settings} write styled cells one by
one. The Folharo writer (C++) is compiled into the package and called through
its C interface: no Java, Perl or Python is needed, memory stays flat (the
cells wait in scratch files beside the output until it is closed), and a
sheet of the format holds 65,536 rows and 256 columns.
}
