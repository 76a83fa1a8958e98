# Reads the first sheet of a workbook with R's readxl (libxls) and prints every cell it holds, one
# line each: ROW, COLUMN (both from 1), KIND and VALUE, separated by tabs. KIND is text, number,
# date (VALUE in seconds since 1970, readxl's date-time), boolean or the R class of anything else;
# a text's backslashes, tabs, line feeds and carriage returns are escaped as \\, \t, \n and \r.
# readxl turns a text of no characters into a missing text, which is printed as the text "" (a
# blank cell comes back as a missing logical and is not printed).
#
# Usage: Rscript readxl_cells.R FILE.xls   (exits 1 with readxl's message when it cannot read the file)

arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) != 1) {
  message("usage: Rscript readxl_cells.R FILE.xls")
  quit(status = 2)
}
suppressPackageStartupMessages(library(readxl))

sheet <- tryCatch(
  # From A1, so that row and column numbers are the sheet's; every cell keeps its own type.
  suppressMessages(read_excel(arguments[1], sheet = 1, col_names = FALSE, col_types = "list", trim_ws = FALSE,
                              na = character(), range = cellranger::cell_limits(c(1, 1), c(NA, NA)),
                              .name_repair = "minimal")),
  error = function(error) {
    message("readxl: ", conditionMessage(error))
    quit(status = 1)
  })

escape <- function(text) {
  text <- gsub("\\", "\\\\", text, fixed = TRUE)
  text <- gsub("\t", "\\t", text, fixed = TRUE)
  text <- gsub("\n", "\\n", text, fixed = TRUE)
  gsub("\r", "\\r", text, fixed = TRUE)
}

kind_of <- function(value) {
  if (is.character(value)) "text"
  else if (is.logical(value)) if (is.na(value)) "" else "boolean"
  else if (inherits(value, "POSIXct")) "date"
  else if (is.numeric(value)) "number"
  else class(value)[1]
}

shown <- function(value, kind) {
  if (kind == "text") if (is.na(value)) "" else escape(enc2utf8(value))
  else if (kind %in% c("number", "date")) sprintf("%.17g", as.numeric(value))
  else as.character(value)
}

out <- stdout()
for (col in seq_along(sheet)) {
  values <- sheet[[col]]
  kinds <- vapply(values, kind_of, "")
  rows <- which(kinds != "")
  if (length(rows) == 0) next
  texts <- mapply(shown, values[rows], kinds[rows], USE.NAMES = FALSE)
  writeLines(paste(rows, col, kinds[rows], texts, sep = "\t"), out, useBytes = TRUE)
}
