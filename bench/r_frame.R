# Writes a 1,000,000-cell data frame (62,500 rows x 16 columns, folharo-bench's cells: by column mod 3 an integer
# (r * 16 + c) mod 30000, a double r * 1.5 + c + 0.25, a text "r{r}c{c}" with 1-based numbers) with
# folharo::write_xls() (its defaults: a bold header, column widths from the contents), openxlsx::write.xlsx() (.xlsx)
# and base R's write.csv(), and the same cells with folharo-bench --api workbook (the C++ writer through the same
# folharo::Workbook, row by row), in interleaved rounds; prints each one's median seconds and peak memory. And, with
# write_xls() alone, a frame of the other column types, as many cells: date-times of a time zone (whose clock times
# R works out), dates, logicals and factors.
#
#     Rscript bench/r_frame.R FOLHARO_BENCH [ROUNDS]    (with the folharo package installed)
#
# Each R writer runs in an R process of its own; its peak is VmHWM after the write minus the resident size just
# before it (the kernel's peak is reset after the frame is built, through /proc/self/clear_refs), so the memory the
# write needs beyond the frame. folharo-bench prints its whole process's peak.

rows <- 62500L
columns <- 16L

make_frame <- function() {
  r <- seq_len(rows) - 1L
  frame <- lapply(seq_len(columns) - 1L, function(c) {
    switch(c %% 3 + 1,
           as.integer((r * columns + c) %% 30000L),
           r * 1.5 + c + 0.25,
           paste0("r", r + 1L, "c", c + 1L))
  })
  names(frame) <- paste0("col", seq_len(columns))
  as.data.frame(frame, stringsAsFactors = FALSE)
}

make_mixed_frame <- function() {
  r <- seq_len(rows) - 1L
  frame <- list()
  for (g in seq_len(columns / 4) - 1L) {
    frame[[paste0("when", g)]] <- as.POSIXct("2020-01-01", tz = "Europe/Lisbon") + r * 3600 + g
    frame[[paste0("day", g)]] <- as.Date("2000-01-01") + r + g
    frame[[paste0("flag", g)]] <- r %% 2L == 0L
    frame[[paste0("kind", g)]] <- factor(c("north", "south", "east", "west")[r %% 4L + 1L])
  }
  as.data.frame(frame)
}

memory_kib <- function(field) {
  status <- readLines("/proc/self/status")
  as.numeric(sub("[^0-9]*([0-9]+).*", "\\1", grep(paste0("^", field, ":"), status, value = TRUE)))
}

child <- function(writer, out) {
  frame <- if (writer == "folharo_mixed") make_mixed_frame() else make_frame()
  write <- switch(writer,
    folharo = , folharo_mixed = function() folharo::write_xls(frame, out),
    openxlsx = function() openxlsx::write.xlsx(frame, out, overwrite = TRUE),
    csv = function() utils::write.csv(frame, out, row.names = FALSE))
  loadNamespace(if (writer == "openxlsx") "openxlsx" else "folharo")
  invisible(gc())
  writeLines("5", "/proc/self/clear_refs") # resets VmHWM to the current resident size
  before <- memory_kib("VmRSS")
  seconds <- system.time(write())[["elapsed"]]
  cat(sprintf("%.4f %.0f %.0f\n", seconds, memory_kib("VmHWM") - before, file.size(out)))
}

run_r <- function(writer, out) {
  script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  figures <- system2(file.path(R.home("bin"), "Rscript"), c(script, "--child", writer, out), stdout = TRUE)
  as.numeric(strsplit(figures[length(figures)], " ")[[1]])
}

run_bench <- function(bench, out) {
  lines <- system2(bench, c(rows, columns, out, "--api", "workbook"), stdout = TRUE)
  figures <- stats::setNames(as.numeric(sub("^[a-z_]+ ", "", lines)), sub(" .*", "", lines))
  c(figures[["seconds"]], figures[["peak_memory_kib"]], figures[["bytes"]])
}

main <- function(arguments) {
  if (identical(arguments[1], "--child")) return(child(arguments[2], arguments[3]))
  bench <- arguments[1]
  rounds <- if (length(arguments) > 1) as.integer(arguments[2]) else 5L
  writers <- c("folharo::write_xls" = "folharo", "folharo-bench (C++)" = "bench", "openxlsx::write.xlsx" = "openxlsx",
               "write.csv" = "csv", "write_xls, other types" = "folharo_mixed")
  extensions <- c(folharo = ".xls", bench = ".xls", openxlsx = ".xlsx", csv = ".csv", folharo_mixed = ".xls")
  folder <- tempfile("folharo-bench-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  results <- list()
  for (round in seq_len(rounds)) {
    for (name in names(writers)) {
      out <- file.path(folder, paste0(round, "-", writers[[name]], extensions[[writers[[name]]]]))
      figures <- if (writers[[name]] == "bench") run_bench(bench, out) else run_r(writers[[name]], out)
      unlink(out)
      results[[name]] <- rbind(results[[name]], figures)
    }
  }
  cat(sprintf("%s cells (%s rows x %d columns), %d interleaved rounds, median seconds:\n",
              format(rows * columns, big.mark = ","), format(rows, big.mark = ","), columns, rounds))
  medians <- vapply(results, function(figures) stats::median(figures[, 1]), 0)
  for (name in names(results)) {
    figures <- results[[name]]
    peak <- if (name == "folharo-bench (C++)") "peak resident (whole process)" else "peak beyond the frame"
    cat(sprintf("  %-23s %8.3f s  (min %.3f, max %.3f)  %s %.1f MiB  file %s bytes\n", name, medians[[name]],
                min(figures[, 1]), max(figures[, 1]), peak, max(figures[, 2]) / 1024,
                format(figures[nrow(figures), 3], big.mark = ",")))
  }
  cat(sprintf("  write_xls / folharo-bench: %.2fx\n", medians[["folharo::write_xls"]] / medians[["folharo-bench (C++)"]]))
  cat(sprintf("  openxlsx / write_xls:      %.1fx\n", medians[["openxlsx::write.xlsx"]] / medians[["folharo::write_xls"]]))
  cat(sprintf("  write.csv / write_xls:     %.1fx\n", medians[["write.csv"]] / medians[["folharo::write_xls"]]))
}

main(commandArgs(trailingOnly = TRUE))
