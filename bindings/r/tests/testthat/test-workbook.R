# The lower-level interface: workbooks, sheets, cells, styles and settings, read back with readxl.

test_that("cells written one by one, across and as a block read back where they were written", {
  path <- withr_local_file(".xls")
  book <- xls_workbook(path)
  sheet <- xls_add_sheet(book, "Report")
  xls_merge(sheet, 1, 1, 1, 3, "Quarterly report", xls_style(bold = TRUE, align = "center", border = "thin"))
  xls_write_row(sheet, 2, 1, c("Quarter", "Sales", "Paid"), xls_style(bold = TRUE))
  xls_write(sheet, 3, 1, data.frame(q = paste0("Q", 1:2), sales = c(10.5, 12), paid = c(TRUE, FALSE)))
  xls_write(sheet, 5, 2, as.Date("2024-12-31"))
  xls_write(sheet, 6, 1, c(7, NA, 9))
  xls_write(sheet, 6, 1, -7) # the last write wins
  xls_set_column_width(sheet, 1:3, 14)
  xls_freeze_panes(sheet, 2)
  xls_autofilter(sheet, 2, 1, 4, 3)
  second <- xls_add_sheet(book, "Notes")
  xls_write(second, 1, 1, "second sheet")
  xls_activate(second)
  expect_identical(xls_close(book), path)
  expect_identical(readxl::excel_sheets(path), c("Report", "Notes"))
  cells <- read_cells(path, "Report")
  expect_identical(cells[[1]][[1]], "Quarterly report")
  expect_identical(unlist(cells[2, ], use.names = FALSE), c("Quarter", "Sales", "Paid"))
  expect_identical(unlist(cells[[2]][3:4]), c(10.5, 12))
  expect_identical(unlist(cells[[3]][3:4]), c(TRUE, FALSE))
  expect_equal(cells[[2]][[5]], as.POSIXct("2024-12-31", tz = "UTC"))
  expect_identical(cells[[1]][6:8], list(-7, NA, 9))
  expect_identical(read_cells(path, "Notes")[[1]][[1]], "second sheet")
})

test_that("a workbook refuses what the format cannot hold, names it, and goes on", {
  path <- withr_local_file(".xls")
  book <- xls_workbook(path)
  sheet <- xls_add_sheet(book, "S")
  expect_error(xls_write(sheet, 65537, 1, 1), "cell A65537 of sheet \"S\"", class = "folharo_error_value")
  expect_error(xls_write(sheet, 1, 257, 1), class = "folharo_error_value")
  expect_error(xls_write(sheet, 0, 1, 1), "`row` must be whole numbers from 1", class = "folharo_error_argument")
  xls_merge(sheet, 1, 1, 2, 2)
  expect_error(xls_merge(sheet, 2, 2, 3, 3), "merge rows 2 to 3, columns 2 to 3 on sheet \"S\"",
               class = "folharo_error_value")
  expect_error(xls_write(sheet, 1, 1, list(1)), "`x` on sheet \"S\": it is a list column",
               class = "folharo_error_column_type")
  expect_error(xls_add_sheet(book, "s"), "in use", class = "folharo_error_sheet_name")
  xls_write(sheet, 3, 1, "still writing")
  later <- xls_add_sheet(book, "Later")
  expect_error(xls_write(sheet, 1, 1, 1), class = "folharo_error_closed") # adding a sheet finished this one
  xls_write(later, 1, 1, 2)
  xls_close(book)
  expect_identical(read_cells(path, "S")[[1]][[3]], "still writing")
  expect_error(xls_write(later, 1, 1, 1), "is closed", class = "folharo_error_closed")
  expect_error(xls_add_sheet(book, "More"), "is closed", class = "folharo_error_closed")
  expect_identical(xls_close(book), path) # closing again does nothing
})

test_that("styles refuse bad fields when they are made", {
  bad_styles <- list(
    list(fields = list(bold = "yes"), message = "`bold` must be TRUE or FALSE"),
    list(fields = list(font_size = 500), message = "`font_size` must be a number from 1 to 409"),
    list(fields = list(align = "middle"), message = "`align` must be one of"),
    list(fields = list(border = "wavy"), message = "`border_left` must be one of"),
    list(fields = list(fill = "#12345"), message = "`fill` must be a palette name"),
    list(fields = list(font_color = 64), message = "`font_color` must be a palette name"),
    list(fields = list(indent = 16), message = "`indent` must be a number from 0 to 15"),
    list(fields = list(num_format = 1), message = "`num_format` must be a single string or NULL")
  )
  for (case in bad_styles) expect_error(do.call(xls_style, case$fields), case$message, class = "folharo_error_style")
  expect_s3_class(xls_style(fill = "steelblue", font_color = 10, border_color = "#FF8000"), "folharo_style")
})

test_that("a style of the library's limits is refused when added, naming the style", {
  path <- withr_local_file(".xls")
  book <- xls_workbook(path)
  sheet <- xls_add_sheet(book, "S")
  expect_error(xls_write(sheet, 1, 1, 1, xls_style(font_name = strrep("f", 32))), class = "folharo_error_value")
  xls_discard(book)
})

test_that("a discarded workbook, or one never closed, leaves no file", {
  path <- withr_local_file(".xls")
  book <- xls_workbook(path)
  xls_write(xls_add_sheet(book, "S"), 1, 1, "gone")
  expect_false(file.exists(path))  # written beside it, without a name, until the close
  xls_discard(book)
  expect_identical(files_beside(path), character())
  expect_error(xls_add_sheet(book, "T"), class = "folharo_error_closed")

  local({
    forgotten <- xls_workbook(path)
    xls_write(xls_add_sheet(forgotten, "S"), 1, 1, "never closed")
  })
  gc()
  expect_identical(files_beside(path), character())
})

test_that("settings refuse values outside their ranges", {
  path <- withr_local_file(".xls")
  book <- xls_workbook(path)
  sheet <- xls_add_sheet(book, "S")
  expect_error(xls_set_column_width(sheet, 1, 300), "width of column 1 to 300", class = "folharo_error_value")
  expect_error(xls_set_row_height(sheet, 1, 500), class = "folharo_error_value")
  expect_error(xls_page_breaks(sheet, rows = 1), "above row 1", class = "folharo_error_value")
  expect_error(xls_protect(sheet, strrep("p", 256)), class = "folharo_error_value")
  expect_error(xls_page_setup(sheet, scale = 500), "set up the printed page on sheet \"S\"",
               class = "folharo_error_value")
  expect_error(xls_page_setup(sheet, margins = c(left = 50)), class = "folharo_error_value")
  expect_error(xls_page_setup(sheet, footer = strrep("f", 256)), class = "folharo_error_value")
  expect_error(xls_page_setup(sheet, margins = c(inner = 1)), "`margins` must be numbers named",
               class = "folharo_error_argument")
  expect_error(xls_page_setup(sheet, title_rows = c(1, 3)), "consecutive", class = "folharo_error_argument")
  xls_page_setup(sheet, "landscape", paper_size = 9, fit_width = 1, footer = "&RPage &P of &N", title_rows = 1:2)
  xls_page_breaks(sheet, rows = 10, cols = 3)
  xls_hide_rows(sheet, 2)
  xls_hide_columns(sheet, 2)
  xls_protect(sheet, "secret")
  xls_close(book)
  expect_identical(readxl::excel_sheets(path), "S")
})
