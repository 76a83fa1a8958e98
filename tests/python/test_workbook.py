"""folharo.Workbook, Sheet and Style: each Python type to its cell, styles,
errors and their classes, and what a failed or abandoned workbook leaves."""
import datetime
import gc
import decimal
import subprocess
import sys
import warnings

import numpy as np
import pytest
import xlrd

import folharo
from conftest import font, number_format

DATE, NUMBER, TEXT, BOOLEAN, EMPTY = xlrd.XL_CELL_DATE, xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_TEXT, xlrd.XL_CELL_BOOLEAN, xlrd.XL_CELL_EMPTY

# value, the cell type xlrd reads, its value, its number format
VALUE_CASES = [
    (42, NUMBER, 42.0, "General"),
    (2**53, NUMBER, float(2**53), "General"),
    (-1.25, NUMBER, -1.25, "General"),
    ("Região ✓ 𝄞", TEXT, "Região ✓ 𝄞", "General"),
    ("", TEXT, "", "General"),
    (True, BOOLEAN, 1, "General"),
    (False, BOOLEAN, 0, "General"),
    (datetime.date(2024, 2, 29), DATE, 45351.0, "m/d/yy"),
    (datetime.datetime(2024, 2, 29, 18, 0), DATE, 45351.75, "m/d/yy h:mm"),
    (datetime.datetime(1900, 3, 1), DATE, 61.0, "m/d/yy"),
    (datetime.time(6, 0, 30), DATE, (6 * 3600 + 30) / 86400, "hh:mm:ss"),
    (datetime.timedelta(days=1, hours=12), NUMBER, 1.5, "General"),
    (decimal.Decimal("12.345"), NUMBER, 12.345, "General"),
    (np.int64(-7), NUMBER, -7.0, "General"),
    (np.uint8(200), NUMBER, 200.0, "General"),
    (np.float32(0.5), NUMBER, 0.5, "General"),
    (np.bool_(True), BOOLEAN, 1, "General"),
    (np.datetime64("2024-01-02T03:04:05"), DATE, 45293 + (3 * 3600 + 4 * 60 + 5) / 86400, "m/d/yy h:mm"),
    (np.timedelta64(36, "h"), NUMBER, 1.5, "General"),
]


def test_each_python_type_becomes_its_cell(tmp_path, read_book):
    path = tmp_path / "types.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("Types")
        for row, (value, *_) in enumerate(VALUE_CASES):
            sheet.write(row, 0, value)
    read = read_book(path)
    cells = read.sheet_by_name("Types")
    for row, (value, kind, expected, shown) in enumerate(VALUE_CASES):
        cell = cells.cell(row, 0)
        assert (cell.ctype, number_format(read, cell)) == (kind, shown), repr(value)
        assert cell.value == pytest.approx(expected, abs=1e-9) if kind in (NUMBER, DATE) else cell.value == expected


def serial(when):
    return (when - datetime.datetime(1899, 12, 30)) / datetime.timedelta(days=1)


# datetime64 values of several units and the dates they write (None: no cell); datetime64[ns] holds only
# 1677..2262, so that a cast to it wraps the later and earlier dates of coarser units around.
DATETIME64_CASES = [
    (np.array(["3000-01-01", "NaT", "9999-12-31"], "datetime64[D]"),
     [datetime.datetime(3000, 1, 1), None, datetime.datetime(9999, 12, 31)]),
    (np.array(["2500-06-01T12:00:00", "1900-03-01T00:00:01"], "datetime64[s]"),
     [datetime.datetime(2500, 6, 1, 12), datetime.datetime(1900, 3, 1, 0, 0, 1)]),
    (np.array(["2024-01-02T03:04:05.250"], "datetime64[ms]"), [datetime.datetime(2024, 1, 2, 3, 4, 5, 250_000)]),
    (np.array(["2024", "5000"], "datetime64[Y]"), [datetime.datetime(2024, 1, 1), datetime.datetime(5000, 1, 1)]),
    (np.array(["2024-01-02T03:04:05.000001", "NaT"], "datetime64[ns]"),
     [datetime.datetime(2024, 1, 2, 3, 4, 5, 1), None]),
]


@pytest.mark.parametrize("values, expected", DATETIME64_CASES, ids=[str(case[0].dtype) for case in DATETIME64_CASES])
def test_datetime64_of_any_unit_writes_its_date_as_column_and_as_value(tmp_path, read_book, values, expected):
    path = tmp_path / "datetime64.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("S")
        sheet.write_column(0, 0, values)
        for row, value in enumerate(values):
            sheet.write(row, 1, value)
        sheet.write(len(values), 0, "end")  # so that a NaT in the last row is inside the sheet read back
    cells = read_book(path).sheet_by_index(0)
    for row, when in enumerate(expected):
        for col in (0, 1):
            if when is None:
                assert cells.cell_type(row, col) == EMPTY
            else:
                assert cells.cell_type(row, col) == DATE
                assert cells.cell_value(row, col) == pytest.approx(serial(when), abs=1e-9), (row, col)


@pytest.mark.parametrize("outside", [np.datetime64("1000-01-01", "s"), np.datetime64("10000-01-01", "D"),
                                  np.datetime64(10**17, "Y"), np.datetime64(-(10**17), "D")], ids=str)
def test_datetime64_outside_the_years_of_a_sheet_is_refused(tmp_path, outside):
    with folharo.Workbook(tmp_path / "refused.xls") as book:
        sheet = book.add_sheet("S")
        column = np.array([np.datetime64("2024-01-01"), outside])
        with pytest.raises(folharo.ValueRangeError, match="row 1, column 0"):
            sheet.write_column(0, 0, column)
        with pytest.raises(folharo.ValueRangeError, match="row 5, column 5"):
            sheet.write(5, 5, outside)


# timedelta64 columns of several units and the days they write (None: no cell); nanoseconds hold only 292 years.
TIMEDELTA64_CASES = [
    (np.array([200_000, "NaT", 1], "timedelta64[D]"), [200_000.0, None, 1.0]),
    (np.array([10**12, -36], "timedelta64[s]"), [10**12 / 86_400, -36 / 86_400]),
    (np.array([36, "NaT"], "timedelta64[h]"), [1.5, None]),
    (np.array([1000], "timedelta64[Y]"), [365_242.5]),
    (np.array([86_400 * 10**9 // 2], "timedelta64[ns]"), [0.5]),
]


@pytest.mark.parametrize("values, expected", TIMEDELTA64_CASES, ids=[str(case[0].dtype) for case in TIMEDELTA64_CASES])
def test_timedelta64_of_any_unit_writes_its_days(tmp_path, read_book, values, expected):
    path = tmp_path / "timedelta64.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("S")
        sheet.write_column(0, 0, values)
        sheet.write(len(values), 0, "end")  # so that a NaT in the last row is inside the sheet read back
    cells = read_book(path).sheet_by_index(0)
    for row, days in enumerate(expected):
        if days is None:
            assert cells.cell_type(row, 0) == EMPTY
        else:
            assert (cells.cell_type(row, 0), cells.cell_value(row, 0)) == (NUMBER, pytest.approx(days, rel=1e-12))


@pytest.mark.parametrize("missing", [None, float("nan"), np.nan, np.datetime64("NaT")])
def test_missing_values_write_no_cell_or_a_styled_blank(tmp_path, read_book, missing):
    path = tmp_path / "missing.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("S")
        sheet.write(0, 0, "first")
        sheet.write(0, 1, missing)
        sheet.write(0, 2, missing, folharo.Style(fill="yellow"))
    cells = read_book(path).sheet_by_index(0)
    assert cells.ncols == 3
    assert [cells.cell_type(0, col) for col in (1, 2)] == [EMPTY, xlrd.XL_CELL_BLANK]


def test_rows_and_columns_lay_values_out(tmp_path, read_book):
    path = tmp_path / "layout.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("S")
        sheet.write_row(0, 1, ["a", 2, 3.5])
        sheet.write_column(1, 0, [10, "b", None, True])
        sheet.write_column(1, 4, np.array([1.5, np.nan, 3.0]))
        sheet.write_column(1, 5, np.array(["x", None, 7, datetime.date(2024, 1, 1)], dtype=object))
        sheet.write(0, 1, "rewritten")
    cells = read_book(path).sheet_by_index(0)
    assert cells.row_values(0)[1:4] == ["rewritten", 2.0, 3.5]
    assert cells.col_values(0)[1:5] == [10.0, "b", "", 1]
    assert cells.col_values(4)[1:4] == [1.5, "", 3.0]
    assert cells.col_values(5)[1:5] == ["x", "", 7.0, 45292.0]
    assert cells.cell_type(4, 5) == DATE


def test_styles_as_value_or_keywords_reach_the_cell(tmp_path, read_book):
    path = tmp_path / "styles.xls"
    percent = folharo.Style(bold=True, num_format="0.00%", border="thin")
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("S")
        sheet.write(0, 0, 0.25, percent)
        sheet.write(1, 0, "big", font_size=14, italic=True, font_color="red", fill="#FFFF00", align="center")
        sheet.write(2, 0, 1.0, percent, border_bottom="double")
        sheet.merge(3, 0, 4, 2, "merged", percent)
        sheet.set_column_width(0, 0, 20)
        sheet.freeze_panes(1, 0)
    read = read_book(path)
    cells = read.sheet_by_index(0)
    first, second, third = cells.cell(0, 0), cells.cell(1, 0), cells.cell(2, 0)
    assert number_format(read, first) == "0.00%" and font(read, first).bold
    assert read.xf_list[first.xf_index].border.top_line_style == 1
    assert font(read, second).italic and font(read, second).height == 280
    assert read.colour_map[font(read, second).colour_index] == (255, 0, 0)
    assert read.xf_list[second.xf_index].alignment.hor_align == 2
    assert read.colour_map[read.xf_list[second.xf_index].background.pattern_colour_index] == (255, 255, 0)
    assert read.xf_list[third.xf_index].border.bottom_line_style == 6
    assert read.xf_list[third.xf_index].border.top_line_style == 1
    assert cells.merged_cells == [(3, 5, 0, 3)]
    assert read.xf_list[cells.cell(4, 2).xf_index].border.top_line_style == 1
    assert cells.colinfo_map[0].width == 20 * 256
    assert first.xf_index == cells.cell(3, 0).xf_index  # equal styles share one format


# Style fields that no cell format holds: (fields, exception class, text of the message), each raised when the
# Style is made and not at its first use, as a ValueError (StyleError) or a TypeError that names the field.
BAD_STYLES = [
    ({"align": "middle"}, folharo.StyleError, "align: 'middle' is not one of"),
    ({"border": "wavy"}, folharo.StyleError, "border_left: 'wavy' is not one of"),
    ({"fill": "ultraviolet"}, folharo.StyleError, "fill: 'ultraviolet' is not a colour"),
    ({"indent": 16}, folharo.StyleError, "indent: 16 is outside 0..15"),
    ({"indent": 1.5}, TypeError, "indent: 1.5 is not an integer"),
    ({"font_size": 0}, folharo.StyleError, r"font_size: 0 is outside 1\.\.409 points"),
    ({"font_size": 1000}, folharo.StyleError, r"font_size: 1000 is outside 1\.\.409 points"),
    ({"font_size": "12"}, TypeError, "font_size: '12' is not a number"),
    ({"bold": "no"}, TypeError, "bold: 'no' is not True or False"),
    ({"hidden": None}, TypeError, "hidden: None is not True or False"),
    ({"font_name": 7}, TypeError, "font_name: 7 is not a text"),
    ({"font_name": "Ari\udc00l"}, folharo.StyleError, "font_name: .* has a lone surrogate"),
    ({"num_format": "0\ud800"}, folharo.StyleError, "num_format: .* has a lone surrogate"),
    ({"num_format": 23}, folharo.StyleError, r"num_format: 23 is not the index of a built-in format"),
    ({"num_format": 2.5}, TypeError, "num_format: 2.5 is not a format text"),
]


@pytest.mark.parametrize("fields, error, message", BAD_STYLES)
def test_bad_styles_are_refused_when_made(fields, error, message):
    with pytest.raises(error, match=message):
        folharo.Style(**fields)


@pytest.mark.parametrize("index, expected", [(0, "General"), (2, "0.00"), (10, "0.00%"), (14, "m/d/yy"),
                                             (49, "@"), (5, '"$"#,##0_);\\("$"#,##0\\)')])
def test_a_num_format_index_is_the_built_in_format(tmp_path, read_book, index, expected):
    with folharo.Workbook(tmp_path / "n.xls") as book:
        book.add_sheet("S").write(0, 0, 0.5, num_format=index)
    written = read_book(tmp_path / "n.xls")
    cell = written.sheet_by_index(0).cell(0, 0)
    assert number_format(written, cell) == expected
    # The formats every locale shows alike are written as their number; the writer gives a locale's date (14)
    # and the currency formats (5) a format of the file's own, with the same text.
    assert (written.xf_list[cell.xf_index].format_key < 164) == (index not in (5, 14))


def test_style_the_writer_refuses_raises_style_error(tmp_path):
    with folharo.Workbook(tmp_path / "s.xls") as book:
        sheet = book.add_sheet("S")
        with pytest.raises(folharo.StyleError, match="too long for its field"):
            sheet.write(0, 0, 1, font_name="x" * 32)
        with pytest.raises(TypeError, match="unknown style keywords: boldd"):
            sheet.write(0, 0, 1, boldd=True)


# (call on a sheet, exception class, text of the message)
ERROR_CASES = [
    (lambda sheet: sheet.write(65_536, 0, 1), folharo.ValueRangeError, "row 65536, column 0"),
    (lambda sheet: sheet.write(0, 256, "x"), folharo.ValueRangeError, r"columns 0\.\.255 \(sheet 'S', row 0, column 256\)"),
    (lambda sheet: sheet.write(0, 0, "x" * 32_768), folharo.ValueRangeError, "too long for its field"),
    (lambda sheet: sheet.write(0, 0, datetime.date(1899, 12, 31)), folharo.ValueRangeError,
     r"an \.xls date is from 1900-01-01 to 9999-12-31.*row 0, column 0, value datetime\.date\(1899, 12, 31\)"),
    (lambda sheet: sheet.write(1.0, 0, 1), TypeError, r"row 1\.0: a row or column is an integer \(sheet 'S', row 1\.0"),
    (lambda sheet: sheet.write(0, "B", "x"), TypeError, "column 'B': a row or column is an integer"),
    (lambda sheet: sheet.write(0, 3, "a\ud800b"), folharo.ValueRangeError,
     r"lone surrogate \('\\ud800' at index 1\).*row 0, column 3"),
    (lambda sheet: sheet.write_column(0, 2, np.array(["ok", "\udfff"], dtype=object)), folharo.ValueRangeError,
     r"lone surrogate.*row 1, column 2"),
    (lambda sheet: sheet.write_column(1.0, 0, np.array([1.0])), TypeError, r"row 1\.0 is not an integer"),
    (lambda sheet: sheet.merge(0, 0, 1.5, 1), TypeError, r"last_row 1\.5 is not an integer \(sheet 'S': merging"),
    (lambda sheet: sheet.freeze_panes(1.0, 0), TypeError, r"rows 1\.0 is not an integer"),
    (lambda sheet: sheet.set_column_width(0, 0, "wide"), TypeError, "width 'wide' is not a number"),
    (lambda sheet: sheet.set_row_height(0, None), TypeError, "points None is not a number"),
    (lambda sheet: sheet._book.add_sheet(5), TypeError, r"a sheet name is a text, not int \(5\)"),
    (lambda sheet: sheet.write(0, 0, float("inf")), folharo.ValueRangeError, "an infinity has no .xls number"),
    (lambda sheet: sheet.write(0, 0, 10**400), folharo.ValueRangeError, "too large"),
    (lambda sheet: sheet.write(0, 0, datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc)),
     folharo.ValueRangeError, "time zone"),
    (lambda sheet: sheet.write_column(65_535, 0, np.array([1.0, 2.0])), folharo.ValueRangeError, "row 65536"),
    (lambda sheet: sheet.write_column(0, 0, np.array([1.0, np.inf])), folharo.ValueRangeError, "row 1, column 0"),
    # rows and columns outside what the extension's integers hold: refused as row 65,536 is
    (lambda sheet: sheet.write(-1, 0, 1), folharo.ValueRangeError, r"rows 0\.\.65535 .*row -1, column 0"),
    (lambda sheet: sheet.write(0, -1, "x"), folharo.ValueRangeError, "row 0, column -1"),
    (lambda sheet: sheet.write_column(-1, 0, np.array([1.0, 2.0])), folharo.ValueRangeError, "row -1, column 0"),
    (lambda sheet: sheet.write_column(2**32, 0, np.array(["a"], dtype=object)), folharo.ValueRangeError,
     "row 4294967296, column 0"),
    (lambda sheet: sheet.merge(-1, 0, 0, 0), folharo.ValueRangeError, r"merging rows -1\.\.0"),
    (lambda sheet: sheet.freeze_panes(-2, 0), folharo.ValueRangeError, "freezing -2, 0"),
    (lambda sheet: sheet.merge(0, 0, 0, 0), folharo.Error, "merging rows 0..0"),
    (lambda sheet: sheet.write(0, 0, object()), TypeError, "no cell of type object"),
]


@pytest.mark.parametrize("call, error, message", ERROR_CASES)
def test_refused_cells_raise_and_the_workbook_goes_on(tmp_path, read_book, call, error, message):
    path = tmp_path / "refused.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("S")
        with pytest.raises(error, match=message):
            call(sheet)
        sheet.write(5, 5, "after")
    assert read_book(path).sheet_by_index(0).cell_value(5, 5) == "after"


@pytest.mark.parametrize("name, message", [
    ("a/b", "none of"), ("", "1 to 31 characters"), ("x" * 32, "1 to 31"), ("'quoted'", "apostrophe"),
    ("DATA", "in use"), ("a\ud800b", "lone surrogate"),
])
def test_bad_sheet_names_raise_sheet_name_error(tmp_path, name, message):
    with folharo.Workbook(tmp_path / "names.xls") as book:
        book.add_sheet("Data")
        with pytest.raises(folharo.SheetNameError, match=message) as caught:
            book.add_sheet(name)
        assert isinstance(caught.value, ValueError) and isinstance(caught.value, folharo.Error)
        assert [sheet.name for sheet in book.sheets] == ["Data"]


def test_a_finished_sheet_refuses_cells(tmp_path):
    with folharo.Workbook(tmp_path / "order.xls") as book:
        first = book.add_sheet("One")
        book.add_sheet("Two")
        with pytest.raises(folharo.Error, match="the sheet is finished"):
            first.write(0, 0, 1)


def test_a_file_that_cannot_be_created_raises_file_error(tmp_path):
    with pytest.raises(folharo.FileError, match="Path not found") as caught:
        folharo.Workbook(tmp_path / "no such folder" / "out.xls")
    assert isinstance(caught.value, OSError)


def test_an_exception_in_the_with_block_leaves_no_file(tmp_path):
    path = tmp_path / "partial.xls"
    with pytest.raises(RuntimeError):
        with folharo.Workbook(path) as book:
            book.add_sheet("S").write(0, 0, 1)
            assert not path.exists(), "the new file has no name before the close"
            raise RuntimeError("caller's failure")
    assert not path.exists()
    assert book.closed


def test_an_unclosed_workbook_leaves_no_file_and_warns(tmp_path):
    path = tmp_path / "dropped.xls"
    book = folharo.Workbook(path)
    book.add_sheet("S").write(0, 0, 1)
    with pytest.warns(ResourceWarning, match="'.*dropped.xls' was never closed: nothing of it is written"):
        del book
        gc.collect()  # the sheets and their workbook refer to each other
    assert not path.exists()


def test_a_closed_or_discarded_workbook_does_not_warn(tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error", ResourceWarning)
        for finish in (folharo.Workbook.close, folharo.Workbook.discard):
            book = folharo.Workbook(tmp_path / "finished.xls")
            finish(book)
            del book
            gc.collect()
        with pytest.raises(folharo.FileError):
            folharo.Workbook(tmp_path / "no such folder" / "x.xls")
        gc.collect()


def test_a_failed_write_is_raised_at_close_and_leaves_no_file(tmp_path):
    # A file size limit makes the file layer's writes fail (EFBIG) past 64 KiB, in a child process.
    path = tmp_path / "too big.xls"
    script = f"""
import resource, signal, numpy, folharo
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
book = folharo.Workbook({str(path)!r})
try:
    book.add_sheet("S").write_column(0, 0, numpy.arange(60_000) * 1.5)
except folharo.FileError as error:
    print("cells:", error)
try:
    book.close()
except folharo.FileError as error:
    print("close:", error)
"""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
    lines = result.stdout.splitlines()
    # The failure sticks: the cell during which it surfaced raised it, and so does close.
    assert [line.split(":")[0] for line in lines] == ["cells", "close"], result.stdout + result.stderr
    assert lines[1] == f"close: Disk full (writing {str(path)!r})"
    assert not path.exists()


def test_a_workbook_without_sheets_gets_sheet1(tmp_path, read_book):
    path = tmp_path / "empty.xls"
    with folharo.Workbook(path):
        pass
    assert read_book(path).sheet_names() == ["Sheet1"]


def test_help_explains_the_classes():
    assert "with" in folharo.Workbook.__doc__ and "replaced" in folharo.Workbook.__doc__
    assert "datetime.date" in folharo.Sheet.__doc__
    assert "num_format" in folharo.Style.__doc__


def test_a_workbook_past_the_file_limit_raises_at_the_cell_that_passes_it(tmp_path):
    # Distinct texts of the longest length: about 65,500 of them fill the 2 GiB the file holds.
    path = tmp_path / "huge.xls"
    book = folharo.Workbook(path)
    sheet = book.add_sheet("Texts")
    tail = "x" * 32_759
    with pytest.raises(folharo.WorkbookTooLargeError, match="larger than an Excel 97-2003 file holds") as caught:
        for row in range(65_536):
            sheet.write(row, 0, f"{row:08d}" + tail)
    assert 65_490 <= row <= 65_533
    assert f"sheet 'Texts', row {row}, column 0" in str(caught.value)
    # The failure sticks: a later cell and close raise it too, and no file is left.
    with pytest.raises(folharo.WorkbookTooLargeError):
        sheet.write(0, 1, 1.0)
    with pytest.raises(folharo.WorkbookTooLargeError):
        book.close()
    assert not path.exists()
