# Writes the R package's round-trip cases (bindings/r/tests/testthat/helper-cases.R) with write_xls() into a
# folder, each as CASE.xls beside CASE.tsv, the cells the file must hold as the format stores them, for
# check_roundtrip.py to compare with xlrd's and LibreOffice's view. One line a cell:
#     cell SHEET ROW COLUMN KIND VALUE FORMAT BOLD
# (rows and columns from 0; KIND number, text or bool; a number as C's %a, which is exact; a text with \\, \t, \n
# escaped; FORMAT the number format, BOLD 1 or 0); one a sheet with frozen rows, frozen SHEET ROWS COLUMNS; one an
# autofilter, autofilter SHEET FIRST_ROW FIRST_COLUMN LAST_ROW LAST_COLUMN; one a column whose width is known,
# width SHEET COLUMN CHARACTERS; one a sheet's page setup (which LibreOffice checks),
# page SHEET LANDSCAPE FIT_WIDTH GRIDLINES FIRST_TITLE_ROW LAST_TITLE_ROW FOOTER; one a merged range,
# merged SHEET FIRST_ROW FIRST_COLUMN LAST_ROW LAST_COLUMN.
# The last case, page.xls, is written through the lower-level interface.
#
# Usage: Rscript tests/r/write_roundtrip_files.R OUT_FOLDER   (with the package installed, from the top folder)

arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) != 1) stop("usage: Rscript tests/r/write_roundtrip_files.R OUT_FOLDER")
out <- arguments[1]
suppressPackageStartupMessages(library(folharo))
source("bindings/r/tests/testthat/helper-cases.R")

escape <- function(text) {
  text <- gsub("\\", "\\\\", text, fixed = TRUE)
  text <- gsub("\t", "\\t", text, fixed = TRUE)
  gsub("\n", "\\n", text, fixed = TRUE)
}

# The day numbers of the 1900 date system, which counts a 1900-02-29 that never was: from 1900-03-01 on, days since
# 1899-12-30.
serial <- function(days) days + 25569 - (days < as.numeric(as.Date("1900-03-01")))

# list(kind, value, format) of a column's cells as the file stores them (NULL kind: no cell).
stored_cells <- function(values) {
  n <- length(values)
  if (is.factor(values)) values <- as.character(values)
  missing <- is.na(values)
  if (inherits(values, "Date"))
    return(list(kind = ifelse(missing, "", "number"), value = sprintf("%a", serial(as.numeric(values))),
                format = "yyyy-mm-dd"))
  if (inherits(values, c("POSIXct", "POSIXlt"))) { # the clock time R prints (every case has one time zone)
    clock <- as.numeric(as.POSIXct(format(values, "%Y-%m-%d %H:%M:%OS3"), tz = "UTC"))
    return(list(kind = ifelse(missing, "", "number"), value = sprintf("%a", serial(clock / 86400)),
                format = "yyyy-mm-dd hh:mm:ss"))
  }
  if (inherits(values, "difftime"))
    return(list(kind = ifelse(missing, "", "number"), value = sprintf("%a", as.numeric(values, units = "days")),
                format = "[h]:mm:ss"))
  if (is.double(values)) {
    infinite <- !missing & is.infinite(values)
    return(list(kind = ifelse(missing, "", ifelse(infinite, "text", "number")),
                value = ifelse(infinite, ifelse(values > 0, "inf", "-inf"), sprintf("%a", values)), format = "General"))
  }
  if (is.integer(values))
    return(list(kind = ifelse(missing, "", "number"), value = sprintf("%a", as.double(values)), format = "General"))
  if (is.logical(values))
    return(list(kind = ifelse(missing, "", "bool"), value = ifelse(values %in% TRUE, "1", "0"), format = "General"))
  list(kind = ifelse(missing, "", "text"), value = escape(enc2utf8(ifelse(missing, "", values))), format = "General")
}

lines_of <- function(sheet, frame, case) {
  header <- sprintf("cell\t%s\t0\t%d\ttext\t%s\tGeneral\t1", sheet, seq_along(frame) - 1, escape(names(frame)))
  body <- unlist(lapply(seq_along(frame), function(j) {
    cells <- stored_cells(frame[[j]])
    keep <- cells$kind != ""
    sprintf("cell\t%s\t%d\t%d\t%s\t%s\t%s\t0", sheet, which(keep), j - 1, cells$kind[keep], cells$value[keep],
            cells$format)
  }))
  c(header, body,
    if (isTRUE(case$freeze_header)) sprintf("frozen\t%s\t1\t0", sheet),
    if (isTRUE(case$autofilter)) sprintf("autofilter\t%s\t0\t0\t%d\t%d", sheet, nrow(frame), ncol(frame) - 1),
    if (!is.null(case$widths)) sprintf("width\t%s\t%d\t%d", sheet, seq_along(case$widths) - 1, case$widths))
}

cases <- roundtrip_cases()
# The widths by hand, each with a character of margin: "region", bold, is 6.6 characters wide; 20.5 shows as
# General's 11; seven Japanese characters take two places each; and no column is wider than 50.
cases$options <- list(x = data.frame(region = c("North", "South"), total = c(10, 20.5),
                                     note = c("\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8", "x"),
                                     long = c(strrep("y", 100), "")),
                      freeze_header = TRUE, autofilter = TRUE, widths = c(8, 12, 15, 50))
for (name in names(cases)) {
  case <- cases[[name]]
  path <- file.path(out, paste0(name, ".xls"))
  write_xls(case$x, path, freeze_header = isTRUE(case$freeze_header), autofilter = isTRUE(case$autofilter))
  frames <- case_frames(case)
  lines <- unlist(lapply(names(frames), function(sheet) lines_of(sheet, frames[[sheet]], case)))
  connection <- file(file.path(out, paste0(name, ".tsv")), "wb")
  writeLines(enc2utf8(lines), connection, useBytes = TRUE)
  close(connection)
  cat(sprintf("%s: %d cells on %d sheets\n", path, sum(startsWith(lines, "cell")), length(frames)))
}

# The lower-level interface's page setup, a merged range and styled cells.
path <- file.path(out, "page.xls")
book <- xls_workbook(path)
sheet <- xls_add_sheet(book, "Printed")
xls_merge(sheet, 1, 1, 1, 2, "Title", xls_style(bold = TRUE))
xls_write(sheet, 2, 1, c(1.5, 2.5), xls_style(num_format = "0.00"))
xls_page_setup(sheet, "landscape", paper_size = 9, fit_width = 1, footer = "&RPage &P of &N", title_rows = 1:2,
               gridlines = TRUE)
xls_close(book)
lines <- c("cell\tPrinted\t0\t0\ttext\tTitle\tGeneral\t1",
           sprintf("cell\tPrinted\t%d\t0\tnumber\t%s\t0.00\t0", 1:2, sprintf("%a", c(1.5, 2.5))),
           "page\tPrinted\t1\t1\t1\t0\t1\t&RPage &P of &N", "merged\tPrinted\t0\t0\t0\t1")
writeLines(lines, file.path(out, "page.tsv"))
cat(sprintf("%s: 3 cells on 1 sheet, with a page setup\n", path))
