# Frames of every column type written by write_xls() and read back by readxl, value by value and type by type.

cases <- roundtrip_cases()

for (name in names(cases)) {
  test_that(paste("the", name, "case reads back cell by cell in readxl"), {
    path <- withr_local_file(".xls")
    write_xls(cases[[name]]$x, path)
    frames <- case_frames(cases[[name]])
    expect_identical(readxl::excel_sheets(path), names(frames))
    for (sheet in names(frames)) expect_sheet_cells(path, sheet, frames[[sheet]])
  })
}

test_that("read_excel() with its own guesses gives back the frame's values and R's types", {
  path <- withr_local_file(".xls")
  frame <- data.frame(n = c(1.25, NA, -3), i = c(1L, 2L, NA), l = c(NA, TRUE, FALSE), s = c("x", NA, "ü"),
                      f = factor(c("b", "a", "b")), d = as.Date(c("2001-01-15", NA, "1999-12-31")),
                      t = as.POSIXct(c("2001-01-15 10:00:00", "2001-01-15 23:59:59", NA), tz = "UTC"))
  write_xls(frame, path)
  read <- readxl::read_excel(path)
  expect_identical(names(read), names(frame))
  expect_identical(vapply(read, function(column) class(column)[1], ""),
                   c(n = "numeric", i = "numeric", l = "logical", s = "character", f = "character", d = "POSIXct",
                     t = "POSIXct"))
  expect_identical(read$n, frame$n)
  expect_identical(read$i, as.double(frame$i))
  expect_identical(read$l, frame$l)
  expect_identical(read$s, frame$s)
  expect_identical(read$f, as.character(frame$f))
  expect_equal(as.Date(read$d), frame$d)
  expect_equal(read$t, frame$t, ignore_attr = TRUE)
})

test_that("a frame longer than a sheet continues on further sheets with split = TRUE", {
  path <- withr_local_file(".xls")
  rows <- 65535L * 2L + 10L
  frame <- data.frame(k = seq_len(rows), even = seq_len(rows) %% 2L == 0L)
  write_xls(frame, path, sheet = "Data", split = TRUE)
  expect_identical(readxl::excel_sheets(path), c("Data", "Data (2)", "Data (3)"))
  parts <- lapply(readxl::excel_sheets(path), function(sheet) readxl::read_excel(path, sheet = sheet))
  expect_identical(vapply(parts, nrow, 0L), c(65535L, 65535L, 10L))
  expect_identical(unlist(lapply(parts, `[[`, "k")), as.double(frame$k))
  expect_identical(unlist(lapply(parts, `[[`, "even")), frame$even)
})

test_that("a split sheet's name is cut so that its number fits in 31 characters", {
  path <- withr_local_file(".xls")
  name <- strrep("n", 31)
  write_xls(data.frame(k = seq_len(65536L)), path, sheet = name, split = TRUE)
  expect_identical(readxl::excel_sheets(path), c(name, paste0(strrep("n", 27), " (2)")))
})

test_that("without a header the first row holds data", {
  path <- withr_local_file(".xls")
  write_xls(data.frame(a = c(1, 2), b = c("x", "y")), path, col_names = FALSE)
  read <- readxl::read_excel(path, col_names = FALSE, .name_repair = "minimal")
  expect_identical(read[[1]], c(1, 2))
  expect_identical(read[[2]], c("x", "y"))
})

test_that("date-times of one time zone show its clock times; of several, UTC's, with a warning", {
  path <- withr_local_file(".xls")
  instant <- as.POSIXct("2024-07-01 12:00:00", tz = "UTC")
  in_zone <- function(zone) structure(instant, tzone = zone)
  write_xls(list(a = data.frame(t = in_zone("Asia/Tokyo")), b = data.frame(t = in_zone("Asia/Tokyo"))), path)
  expect_equal(readxl::read_excel(path, sheet = "b")$t, as.POSIXct("2024-07-01 21:00:00", tz = "UTC"))
  expect_warning(write_xls(list(a = data.frame(t = in_zone("Asia/Tokyo")), b = data.frame(t = in_zone("America/Sao_Paulo"))),
                           path),
                 "2 time zones \\(Asia/Tokyo, America/Sao_Paulo\\)", class = "folharo_warning_time_zones")
  expect_equal(readxl::read_excel(path, sheet = "a")$t, instant)
  expect_equal(readxl::read_excel(path, sheet = "b")$t, instant)
  book <- xls_workbook(path) # the lower-level interface: each vector in its own zone
  sheet <- xls_add_sheet(book, "S")
  xls_write(sheet, 1, 1, in_zone("America/Sao_Paulo"))
  xls_write(sheet, 2, 1, in_zone("Asia/Tokyo"))
  xls_close(book)
  expect_equal(unlist(read_cells(path, "S")[[1]]), as.numeric(as.POSIXct(c("2024-07-01 09:00", "2024-07-01 21:00"),
                                                                          tz = "UTC")))
})

test_that("a long date-time column of a zone reads back right across the blocks its clock times are worked out in", {
  path <- withr_local_file(".xls")
  rows <- 10000L # more than two blocks of clock_rows
  when <- as.POSIXct("2023-03-20 00:00:00", tz = "Europe/Lisbon") + (seq_len(rows) - 1) * 3600 + 0.5
  frame <- data.frame(k = seq_len(rows), when = when)
  write_xls(frame, path)
  read <- readxl::read_excel(path)
  expect_identical(read$k, as.double(frame$k))
  expect_identical(format(read$when, "%Y-%m-%d %H:%M:%OS1", tz = "UTC"), format(when, "%Y-%m-%d %H:%M:%OS1"))
})

test_that("a tibble that read_excel() gave writes back to the same cells", {
  first <- withr_local_file(".xls")
  again <- file.path(dirname(first), "again.xls")
  write_xls(list(a = data.frame(n = c(1.5, NA), s = c("x", "y"), d = as.Date(c("2020-02-29", NA))),
                 b = data.frame(l = c(TRUE, FALSE))), first)
  read <- lapply(stats::setNames(nm = readxl::excel_sheets(first)), function(sheet) readxl::read_excel(first, sheet))
  expect_s3_class(read$a, "tbl_df")
  write_xls(read, again)
  for (sheet in names(read)) expect_identical(read_cells(again, sheet), read_cells(first, sheet))
})
