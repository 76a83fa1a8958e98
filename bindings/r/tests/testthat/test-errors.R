# Bad input: an R error of the right class, naming the column or sheet, and no file left behind.

bytes_text <- function() {
  text <- "caf\xe9"
  Encoding(text) <- "bytes"
  text
}

bad_inputs <- list(
  list(what = "a list holding something else than data frames",
       x = list(good = data.frame(a = 1), bad = c(1, 2)), class = "folharo_error_input",
       message = "Element 2 of `x` \\(sheet \"bad\"\\) must be a data frame, not a double vector"),
  list(what = "a matrix", x = matrix(1:4, 2), class = "folharo_error_input",
       message = "`x` must be a data frame or a list of data frames, not a matrix"),
  list(what = "an empty list", x = list(), class = "folharo_error_input", message = "empty list"),
  list(what = "a sheet name with a slash", x = data.frame(a = 1), sheet = "a/b", class = "folharo_error_sheet_name",
       message = "sheet \"a/b\""),
  list(what = "an empty sheet name", x = data.frame(a = 1), sheet = "", class = "folharo_error_sheet_name",
       message = "sheet \"\""),
  list(what = "a sheet name of 32 characters", x = data.frame(a = 1), sheet = strrep("x", 32),
       class = "folharo_error_sheet_name", message = strrep("x", 32)),
  list(what = "a sheet name starting with an apostrophe", x = data.frame(a = 1), sheet = "'quoted",
       class = "folharo_error_sheet_name", message = "'quoted"),
  list(what = "a sheet name used twice ignoring case", x = list(Data = data.frame(a = 1), DATA = data.frame(b = 2)),
       class = "folharo_error_sheet_name", message = "sheet \"DATA\".*in use"),
  list(what = "a list column", x = data.frame(id = 1:2, items = I(list(1, "a"))), class = "folharo_error_column_type",
       message = "column `items` of sheet \"Sheet1\": it is a list column"),
  list(what = "a complex column on a later sheet", x = list(ok = data.frame(a = 1), later = data.frame(z = 1i)),
       class = "folharo_error_column_type", message = "column `z` of sheet \"later\": it is a complex column"),
  list(what = "a matrix column", x = local({ f <- data.frame(id = 1:2); f$m <- matrix(1:4, 2); f }),
       class = "folharo_error_column_type", message = "column `m` .*a matrix column"),
  list(what = "a column of an unknown class", x = local({ f <- data.frame(id = 1:2); f$big <- structure(c(1, 2), class = "integer64"); f }),
       class = "folharo_error_column_type", message = "column `big` .*<integer64>"),
  list(what = "a date before 1900", x = data.frame(ok = 1:2, when = as.Date(c("2000-01-01", "1899-12-31"))),
       class = "folharo_error_value",
       message = "column `when`, row 2 of the data frame \\(cell B3 of sheet \"Sheet1\"\\): 1899-12-31 is outside"),
  list(what = "a date-time after 9999", x = data.frame(t = as.POSIXct(253402300800, origin = "1970-01-01", tz = "UTC")), # 10000-01-01
       class = "folharo_error_value", message = "column `t`, row 1 .*outside the dates"),
  list(what = "a date-time out of range in a late block of clock times",
       x = data.frame(id = 1:9000, t = as.POSIXct("2000-01-01", tz = "Asia/Tokyo") +
                                      c(rep(0, 8999), -4e9)), # 1873: before 1900
       class = "folharo_error_value",
       message = "column `t`, row 9000 of the data frame \\(cell B9001 of sheet \"Sheet1\"\\): 1873-"),
  list(what = "a text marked as bytes", x = data.frame(s = bytes_text()), class = "folharo_error_value",
       message = "column `s`, row 1 .*\"bytes\""),
  list(what = "a text longer than a cell holds", x = data.frame(id = 1:2, s = c("short", strrep("x", 32768))),
       class = "folharo_error_value", message = "column `s`, row 2 of the data frame \\(cell B3"),
  list(what = "more rows than a sheet holds", x = data.frame(k = seq_len(65536L)), class = "folharo_error_too_large",
       message = "sheet \"Sheet1\": it has 65536 rows, and a sheet holds 65535 below its header.*split = TRUE"),
  list(what = "more columns than a sheet holds", x = as.data.frame(as.list(1:257)), class = "folharo_error_too_large",
       message = "it has 257 columns"),
  list(what = "a frozen header without one", x = data.frame(a = 1), col_names = FALSE, freeze_header = TRUE,
       class = "folharo_error_argument", message = "need a header row")
)

for (case in bad_inputs) {
  test_that(paste("write_xls() refuses", case$what, "and leaves no file"), {
    path <- withr_local_file(".xls")
    arguments <- list(x = case$x, path = path)
    for (option in c("sheet", "col_names", "freeze_header")) arguments[[option]] <- case[[option]]
    expect_error(do.call(write_xls, arguments), case$message, class = case$class)
    expect_identical(files_beside(path), character())
  })
}

test_that("a refused write keeps the file that was at the path", {
  path <- withr_local_file(".xls")
  write_xls(data.frame(kept = "yes"), path)
  before <- readBin(path, "raw", file.size(path))
  expect_error(write_xls(list(a = data.frame(x = 1), b = data.frame(y = I(list(1)))), path),
               class = "folharo_error_column_type")
  expect_error(write_xls(list(a = data.frame(x = 1), `b[1]` = data.frame(y = 1)), path),
               class = "folharo_error_sheet_name")
  expect_identical(readBin(path, "raw", file.size(path) + 1), before)
  expect_identical(files_beside(path), "out.xls")
})

test_that("a path in a missing folder is an error naming the folder", {
  folder <- file.path(tempfile("folharo-missing-"), "deeper")
  path <- file.path(folder, "out.xls")
  expect_error(write_xls(data.frame(a = 1), path), "the folder \".*deeper\" does not exist", class = "folharo_error_path")
  expect_false(file.exists(path))
  expect_error(xls_workbook(path), class = "folharo_error_path")
})

test_that("arguments of the wrong type are errors naming the argument", {
  path <- withr_local_file(".xls")
  expect_error(write_xls(data.frame(a = 1), path, col_names = NA), "`col_names` must be TRUE or FALSE",
               class = "folharo_error_argument")
  expect_error(write_xls(data.frame(a = 1), c(path, path)), "`path` must be a single string",
               class = "folharo_error_argument")
  expect_error(write_xls(data.frame(a = 1), path, sheet = 3), "`sheet` must be a single string",
               class = "folharo_error_argument")
  expect_identical(files_beside(path), character())
})
