\name{xls_style}
\alias{xls_style}
\alias{print.folharo_style}
\title{How cells look}
\description{
A style for \code{\link{xls_write}} and \code{\link{xls_merge}}. Every field
has the default of a plain cell (Arial 10, General number format,
bottom-aligned, no border, no fill, locked). Equal styles are one cell format
in the file, however many cells use them.
}
\usage{
xls_style(font_name = "Arial", font_size = 10, bold = FALSE, italic = FALSE,
          underline = FALSE, strikeout = FALSE, font_color = NULL,
          num_format = NULL, align = "general", valign = "bottom",
          wrap = FALSE, indent = 0, rotation = 0, border = "none",
          border_left = NULL, border_right = NULL, border_top = NULL,
          border_bottom = NULL, border_color = NULL, fill = NULL,
          locked = TRUE, hidden = FALSE)
\method{print}{folharo_style}(x, ...)
}
\arguments{
\item{font_name}{The font, 1 to 31 characters.}
\item{font_size}{In points, 1 to 409.}
\item{bold, italic, strikeout}{Font attributes.}
\item{underline}{\code{FALSE}, \code{TRUE} (single), \code{"single"} or \code{"double"}.}
\item{font_color, border_color, fill}{A colour: a name of the format's
palette (\code{"red"}, \code{"pale_blue"}, \code{"dark_grey"}, ...), a palette
index 8 to 63, \code{"#RRGGBB"} or any colour name R knows
(\code{\link[grDevices]{colors}}); the last two become the palette's nearest
colour. \code{fill} is a solid fill; \code{NULL} is none.}
\item{num_format}{A number format such as \code{"0.00\%"}, \code{"#,##0.00"},
\code{"yyyy-mm-dd"}; \code{NULL} or \code{"General"} for General.}
\item{align}{\code{"general"}, \code{"left"}, \code{"center"}, \code{"right"},
\code{"fill"}, \code{"justify"}, \code{"center_across"} or \code{"distributed"}.}
\item{valign}{\code{"top"}, \code{"center"}, \code{"bottom"}, \code{"justify"}
or \code{"distributed"}.}
\item{wrap}{Wrap the text in the cell.}
\item{indent}{0 to 15 levels, with left or right alignment.}
\item{rotation}{-90 to 90 degrees, positive counterclockwise.}
\item{border}{The line of all four sides: \code{"none"}, \code{"thin"},
\code{"medium"}, \code{"dashed"}, \code{"dotted"}, \code{"thick"},
\code{"double"} or \code{"hair"}.}
\item{border_left, border_right, border_top, border_bottom}{One side's line,
which wins over \code{border}.}
\item{locked, hidden}{Protection of the cell and of its formula, which take
effect on a protected sheet (\code{\link{xls_protect}}).}
\item{x}{A style.}
\item{...}{Ignored.}
}
\value{A style, of class \code{folharo_style}. A bad field is an error of
class \code{folharo_error_style} when the style is made.}
\examples{
heading <- xls_style(bold = TRUE, fill = "pale_blue", border_bottom = "thin")
money <- xls_style(num_format = "#,##0.00", font_color = "#C00000")
heading
}
