"""Frames written by the folharo pandas engine and by pandas' own xlwt engine, read back and compared.

Each frame of the table is written with the same options by pandas' xlwt engine, by the folharo engine
(pd.ExcelWriter) and by folharo.write_frame. Each file is read three ways: pandas.read_excel through xlrd
(values and dtypes), xlrd's own cells (record kind, value, number format, header style, merged ranges,
frozen panes) and LibreOffice Calc over UNO (kind, value, number format, header style, merged ranges).
A folharo file must show what the xlwt file shows, except where the case's xlwt_corrected says what
xlwt gets wrong and why; and the frame read back must be the one the case expects, so that a fault
that both engines share is caught too.
"""

import dataclasses
import datetime
import decimal
import pathlib
import re
import sys
from typing import Callable, Optional

import numpy as np
import pandas as pd
import pandas.compat._optional as pandas_optional
import pytest
import xlrd

import folharo  # noqa: F401  (registers the engine "folharo" with pandas)
from conftest import PANDAS_HAS_XLWT, xlwt_file
from libreoffice_cells import libreoffice_sheets
from xlrd_cells import xlrd_sheets

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "readers"))
from libreoffice_session import LibreOfficeSession  # noqa: E402

# pandas 1.5.3 asks for xlrd 2.0.1 and refuses Debian 12's xlrd 1.2.0 on its version number alone, though
# 1.2.0 reads .xls files as well; the minimum is lowered to the installed version for these tests.
pandas_optional.VERSIONS["xlrd"] = xlrd.__VERSION__

pytestmark = pytest.mark.filterwarnings("ignore:As the xlwt package is no longer maintained:FutureWarning")

REFERENCE = "xlwt"  # pandas' own engine for .xls
CANDIDATES = ("folharo", "write_frame")  # the folharo engine through pd.ExcelWriter, and folharo.write_frame
ROWS_PER_SHEET = 65_536  # rows of an Excel 97-2003 worksheet
DAY_ZERO = pd.Timestamp("1899-12-30")  # day 0 of the 1900 date system, right for dates from 1900-03-01 on


def unchanged(view, way, reader):
    return view


@dataclasses.dataclass
class Case:
    frames: Callable[[], dict]  # sheet name -> frame, written in this order
    expected: Callable[[], dict]  # sheet name -> the frame read_excel must give back
    write: dict = dataclasses.field(default_factory=dict)  # to_excel options
    read: dict = dataclasses.field(default_factory=dict)  # read_excel options
    # What folharo writes where xlwt's file is wrong: (xlwt's view of cells, folharo's way, the reader:
    # "xlrd" or "libreoffice") -> the view folharo's file must give.
    xlwt_corrected: Callable[[dict, str, str], dict] = unchanged
    # What read_excel gives for xlwt's file where xlwt is wrong; None: the expected frames.
    xlwt_expected: Optional[Callable[[], dict]] = None


def with_cell(view, sheet_name, position, cell):
    """The view with one cell set."""
    sheet = view[sheet_name]
    return {**view, sheet_name: {**sheet, "cells": {**sheet["cells"], position: cell}}}


def with_number_format(view, xlwt_format, right_format):
    """The view with each cell of number format xlwt_format given right_format instead."""
    corrected = {}
    for name, sheet in view.items():
        cells = {position: (cell[:2] + (right_format,) + cell[3:] if cell[2] == xlwt_format else cell)
                 for position, cell in sheet["cells"].items()}
        corrected[name] = {**sheet, "cells": cells}
    return corrected


def datetime_format_as_asked(view, way, reader):
    # pandas 1.5.3's xlwt engine drops ExcelWriter's date_format and datetime_format (its __init__ does
    # not hand them on to ExcelWriter's), so its datetimes keep the default "YYYY-MM-DD HH:MM:SS".
    # folharo writes the format the caller asked for, as pandas documents and as its xlsx engines do.
    return with_number_format(view, "YYYY-MM-DD HH:MM:SS", "DD/MM/YYYY HH:MM")


def one(frame, name="Sheet1"):
    return {name: frame}


def mixed_frame():
    return pd.DataFrame({
        "int64": np.array([1, -2**40, 0, 2**53], dtype="int64"),
        "beyond_doubles": np.array([2**62 + 1, -(2**63), 2**31, -1], dtype="int64"),
        "float64": [1.5, np.nan, -0.1, 1e300],
        "text": ["ação", "漢字テキスト", "😀 emoji", ""],
        "bool": [True, False, True, False],
    })


def mixed_expected():
    frame = mixed_frame()
    # A cell holds a double: an integer past 2**53 comes back as the nearest double.
    frame["beyond_doubles"] = frame["beyond_doubles"].astype("float64").astype("int64")
    # read_excel turns an empty text into NaN, like an empty cell.
    frame.loc[3, "text"] = np.nan
    return frame


def empty_text_kept(view, way, reader):
    # xlwt writes an empty text as a BLANK cell: the text is lost (Excel's ISTEXT says FALSE). write_frame
    # writes the frame's "" as the text it is; xlrd shows it, LibreOffice shows an empty text as no cell.
    # The folharo engine gets its cells from pandas' formatter, which has already made the "" of the
    # frame and the empty na_rep of a gap the same "", so it writes no cell, as xlwt in effect does.
    if way == "write_frame" and reader == "xlrd":
        frame = mixed_frame()
        row, col = 1 + list(frame["text"]).index(""), list(frame.columns).index("text")
        _, _, number_format, style = view["Sheet1"]["cells"][(1, col)]  # as the column's other texts
        return with_cell(view, "Sheet1", (row, col), ("text", "", number_format, style))
    return view


def infinities_frame():
    # Both engines write an infinity as pandas' inf_rep, the text "inf" (a NUMBER record holding an IEEE
    # infinity is no number to Excel), and a NaN as no cell; read_excel turns "inf" back into inf.
    return pd.DataFrame({"x": [np.inf, -np.inf, np.nan, 2.5]})


def sub_seconds_kept(view, way, reader):
    # xlwt turns a datetime into its days and seconds (datetime.timedelta's .days and .seconds) and drops
    # the microseconds, so 23:59:59.5 becomes 23:59:59. folharo keeps them: a day number holds
    # microseconds of any date up to 9999 (2**-52 of 2,958,465 days is 56 ns).
    for column, moments in enumerate(datetimes_frame().items()):
        for row, moment in enumerate(moments[1]):
            if not pd.isna(moment) and moment.microsecond:
                kind, _, number_format, style = view["Sheet1"]["cells"][(1 + row, column)]
                serial = (moment - DAY_ZERO) / pd.Timedelta(days=1)
                view = with_cell(view, "Sheet1", (1 + row, column), (kind, serial, number_format, style))
    return view


def datetimes_frame():
    return pd.DataFrame({
        "midnight": pd.to_datetime(["2024-01-02", "1900-03-01", "2099-12-31", "1900-01-01", "1900-02-28"]),
        # One format for all, which pandas 2 infers from the first.
        "with_time": pd.to_datetime(["2024-01-02 03:04:05.000", "1999-12-31 23:59:59.500", None,
                                     "1900-01-01 12:00:00.000", "2024-06-30 00:00:00.001"]),
    })


def datetimes_to_the_second():
    frame = datetimes_frame()
    return frame.apply(lambda column: column.dt.floor("s"))


def dates_frame():
    return pd.DataFrame({"day": [datetime.date(2020, 2, 29), None, datetime.date(1900, 3, 1)]})


def dates_expected():
    # Excel holds a date as a day number, so a column of date objects comes back as datetime64.
    return pd.DataFrame({"day": pd.to_datetime(["2020-02-29", None, "1900-03-01"])})


def categorical_frame():
    return pd.DataFrame({"kind": pd.Categorical(["low", "high", "low", None], categories=["low", "high"]),
                         "code": pd.Categorical([3, 1, 3, 2])})


def categorical_expected():
    # A category column is written as its values; it reads back as plain values.
    return pd.DataFrame({"kind": ["low", "high", "low", np.nan], "code": [3, 1, 3, 2]})


def nullable_frame():
    return pd.DataFrame({"Int64": pd.array([1, None, 3], dtype="Int64"),
                         "boolean": pd.array([True, None, False], dtype="boolean"),
                         "string": pd.array(["a", None, "ç"], dtype="string"),
                         "Float64": pd.array([1.5, None, 2.25], dtype="Float64")})


def nullable_expected():
    # pd.NA is a gap like NaN; read_excel gives NumPy dtypes, and xlrd's reader in pandas turns a column of
    # truth values with a gap into 1.0 and 0.0 (the cells are BOOLERR, as the cell views show).
    return pd.DataFrame({"Int64": [1.0, np.nan, 3.0], "boolean": [1.0, np.nan, 0.0],
                         "string": ["a", np.nan, "ç"], "Float64": [1.5, np.nan, 2.25]})


MIXED_OBJECTS = [1, "two", np.nan, 3.5, None, True, datetime.date(2020, 1, 2), pd.NaT,
                 datetime.datetime(2021, 3, 4, 5, 6), "end"]


def objects_expected():
    # Gaps of every kind read back as NaN, dates as datetimes; in a column of mixed values pandas' xlrd
    # reader gives a truth value as the integer 1 (the cell is BOOLERR, as the cell views show).
    return pd.DataFrame({"mixed": [1, "two", np.nan, 3.5, np.nan, 1, datetime.datetime(2020, 1, 2), np.nan,
                                   datetime.datetime(2021, 3, 4, 5, 6), "end"]})


def timedeltas_frame():
    return pd.DataFrame({"elapsed": pd.to_timedelta(["1 days 06:00:00", None, "0 days 00:00:01"])})


def timedeltas_expected():
    # pandas writes a duration as its number of days, with the number format "0".
    return pd.DataFrame({"elapsed": [1.25, np.nan, 1 / 86_400]})


def float_bits_frame():
    # Numbers on either side of the RK forms' limits (30-bit integers, hundredths, a double's upper 30
    # bits), the smallest and largest doubles, and fractions no RK form holds: each must keep its bits.
    return pd.DataFrame({"double": [5e-324, 1.7976931348623157e308, 0.1, 1 / 3, 1234.56, 2.0**29, 2.0**29 - 1,
                                    -(2.0**29), -(2.0**29) - 1, 2**29 + 0.5, 0.01, 123456789.12, 1e-300]})


def integer_bounds_frame():
    return pd.DataFrame({
        "int64": np.array([2**29, 2**29 - 1, -(2**29), -(2**29) - 1, 2**31 - 1, -(2**31)], dtype="int64"),
        "uint64": np.array([2**64 - 2**11, 0, 1, 2**32, 7, 8], dtype="uint64"),
        "int8": np.array([-128, 127, 0, 1, -1, 2], dtype="int8"),
        "float32": np.array([0.1, 3.5, -2.25, 1e-3, 65504, 0], dtype="float32"),
    })


def integer_bounds_expected():
    # read_excel gives int64 for whole numbers (uint64 past int64's range) and float64 for the rest; a float32
    # comes back as the double it is (0.1f is 0.10000000149011612).
    return integer_bounds_frame().astype({"int8": "int64", "float32": "float64"})


OTHER_OBJECTS = [datetime.time(12, 30), decimal.Decimal("1.10"), pd.Period("2024-01"), b"bytes", complex(1, 2),
                 pd.Interval(0, 1), [1, 2]]


def other_objects_expected():
    # A time of day reads back as a time; a Decimal as a number; the rest as the texts str() gives.
    return pd.DataFrame({"object": [datetime.time(12, 30), 1.1, "2024-01", "b'bytes'", "(1+2j)", "(0, 1]",
                                    "[1, 2]"]})


def xlwt_other_objects():
    frame = other_objects_expected()
    frame.loc[0:1, "object"] = ["12:30:00", "1.10"]
    return frame


def times_and_decimals_as_values(view, way, reader):
    # pandas' xlwt engine knows no datetime.time and no Decimal and writes str() of them: the texts
    # "12:30:00" and "1.10", which no formula can add. folharo writes a time of day as the day's fraction
    # with a time format (as Excel holds one, and as pandas' openpyxl engine writes it) and a Decimal
    # as the number it is; a double holds "1.10" as 1.1.
    cells = view["Sheet1"]["cells"]
    _, _, _, style = cells[(1, 0)]
    time_format = {"xlrd": "hh:mm:ss", "libreoffice": "HH:MM:SS"}[reader]
    view = with_cell(view, "Sheet1", (1, 0), ("number", (12 * 60 + 30) / 1440, time_format, style))
    return with_cell(view, "Sheet1", (2, 0), ("number", 1.1, cells[(2, 0)][2], style))


def long_texts_frame():
    # Texts longer than a record: the shared strings run on into CONTINUE records, which split a string
    # between characters and repeat its option byte (8-bit or UTF-16 characters) at each split.
    return pd.DataFrame({"text": ["é" * 9_000, "漢" * 8_300 + "a", "x" * 32_767, "mixed ü 字 " * 2_000]})


def string_index_frame():
    return pd.DataFrame({"amount": [10.25, 20.5, 30.75]},
                        index=pd.Index(["Lisboa", "São Paulo", "東京"], name="city"))


def multiindex_frame():
    columns = pd.MultiIndex.from_product([["north", "south"], ["q1", "q2"]], names=["region", "quarter"])
    index = pd.MultiIndex.from_tuples([("alpha", 1), ("alpha", 2), ("beta", 1)], names=["group", "n"])
    return pd.DataFrame(np.arange(12, dtype="int64").reshape(3, 4) * 7, index=index, columns=columns)


def several_sheets():
    return {
        "Vendas": pd.DataFrame({"produto": ["pão", "café"], "preço": [1.25, 0.8]}),
        "Año 2024": pd.DataFrame({"n": [1, 2, 3]}),
        "データ": pd.DataFrame({"flag": [True, False]}),
    }


def options_frame():
    return pd.DataFrame({"value": [1.23456, np.nan, 2.0], "when": pd.to_datetime(["2024-05-06 07:08:09", None,
                                                                                   "2024-05-07 00:00:00"])})


def options_expected():
    # float_format rounds the values before they are written; na_rep writes a text in each gap.
    return pd.DataFrame({"value": [1.23, "-", 2.0], "when": [datetime.datetime(2024, 5, 6, 7, 8, 9), "-",
                                                            datetime.datetime(2024, 5, 7)]})


def largest_frame():
    """The header and 65,535 rows: every row of an Excel 97-2003 worksheet."""
    rows = ROWS_PER_SHEET - 1
    numbers = np.arange(rows, dtype="int64")
    return pd.DataFrame({
        "n": numbers,
        "half": numbers / 2.0,
        "label": [f"row {i}" for i in range(rows)],
        "even": numbers % 2 == 0,
        "day": pd.Timestamp("2000-01-01") + pd.to_timedelta(numbers % 10_000, unit="D"),
    })


CASES = {
    "int-float-text-bool": Case(lambda: one(mixed_frame()), lambda: one(mixed_expected()),
                                write={"index": False}, xlwt_corrected=empty_text_kept),
    "nan-and-infinities": Case(lambda: one(infinities_frame()), lambda: one(infinities_frame()),
                               write={"index": False}),
    "datetime64": Case(lambda: one(datetimes_frame()), lambda: one(datetimes_frame()), write={"index": False},
                       xlwt_corrected=sub_seconds_kept, xlwt_expected=lambda: one(datetimes_to_the_second())),
    "date-objects": Case(lambda: one(dates_frame()), lambda: one(dates_expected()), write={"index": False}),
    "categorical": Case(lambda: one(categorical_frame()), lambda: one(categorical_expected()),
                        write={"index": False}),
    "nullable-dtypes": Case(lambda: one(nullable_frame()), lambda: one(nullable_expected()),
                            write={"index": False}),
    "object-mixture": Case(lambda: one(pd.DataFrame({"mixed": MIXED_OBJECTS})), lambda: one(objects_expected()),
                           write={"index": False}),
    "timedelta": Case(lambda: one(timedeltas_frame()), lambda: one(timedeltas_expected()), write={"index": False}),
    "float-bits": Case(lambda: one(float_bits_frame()), lambda: one(float_bits_frame()), write={"index": False}),
    "integer-bounds": Case(lambda: one(integer_bounds_frame()), lambda: one(integer_bounds_expected()),
                           write={"index": False}),
    "other-objects": Case(lambda: one(pd.DataFrame({"object": OTHER_OBJECTS})), lambda: one(other_objects_expected()),
                          write={"index": False}, xlwt_corrected=times_and_decimals_as_values,
                          xlwt_expected=lambda: one(xlwt_other_objects())),
    "long-texts": Case(lambda: one(long_texts_frame()), lambda: one(long_texts_frame()), write={"index": False}),
    "string-index": Case(lambda: one(string_index_frame()), lambda: one(string_index_frame()),
                         read={"index_col": 0}),
    "multiindex-both-axes": Case(lambda: one(multiindex_frame()), lambda: one(multiindex_frame()),
                                 read={"index_col": [0, 1], "header": [0, 1]}),
    "several-sheets": Case(several_sheets, several_sheets, write={"index": False}),
    "options": Case(lambda: one(options_frame(), "Opções"), lambda: one(options_expected(), "Opções"),
                    write={"index": False, "na_rep": "-", "float_format": "%.2f", "startrow": 2, "startcol": 1,
                           "freeze_panes": (3, 1), "datetime_format": "DD/MM/YYYY HH:MM"},
                    read={"skiprows": 2, "usecols": "B:C"}, xlwt_corrected=datetime_format_as_asked),
    "header-aliases-index-label": Case(
        lambda: one(pd.DataFrame({"a": [1, 2], "b": ["x", "y"]}, index=pd.Index([10, 20], name="ignored"))),
        lambda: one(pd.DataFrame({"Alpha": [1, 2], "Beta": ["x", "y"]}, index=pd.Index([10, 20], name="id"))),
        write={"header": ["Alpha", "Beta"], "index_label": "id"}, read={"index_col": 0}),
    "no-header": Case(lambda: one(pd.DataFrame({"a": [1, 2], "b": ["x", "y"]})),
                      lambda: one(pd.DataFrame({0: [0, 1], 1: [1, 2], 2: ["x", "y"]})),
                      write={"header": False}, read={"header": None}),
    "largest-sheet": Case(lambda: one(largest_frame()), lambda: one(largest_frame()), write={"index": False}),
}


def write_case(case, way, path):
    """The case's frames in one workbook: through pd.ExcelWriter with the engine `way`, or folharo.write_frame."""
    if way == "write_frame":
        (sheet_name, frame), = case.frames().items()
        folharo.write_frame(frame, path, sheet_name=sheet_name, **case.write)
        return
    writer_options = {key: case.write[key] for key in ("datetime_format", "date_format") if key in case.write}
    frame_options = {key: value for key, value in case.write.items() if key not in writer_options}
    with pd.ExcelWriter(path, engine=way, **writer_options) as writer:
        for sheet_name, frame in case.frames().items():
            frame.to_excel(writer, sheet_name=sheet_name, **frame_options)


# (case, way) for each folharo way that can write the case: write_frame writes one sheet.
CANDIDATE_RUNS = [pytest.param(case_id, way, id=f"{case_id}-{way}") for case_id in CASES for way in CANDIDATES
                  if way != "write_frame" or len(CASES[case_id].frames()) == 1]


def read_frames(path, case):
    return pd.read_excel(path, engine="xlrd", sheet_name=None, **case.read)


def cell_differences(got, want):
    """The differences of two views of one workbook (xlrd_sheets / libreoffice_sheets), as short lines."""
    lines = []
    if list(got) != list(want):
        return [f"sheets {list(got)}, expected {list(want)}"]
    for name in want:
        for key in want[name].keys() - {"cells"}:
            if got[name][key] != want[name][key]:
                lines.append(f"{name}: {key} {got[name][key]}, expected {want[name][key]}")
        got_cells, want_cells = got[name]["cells"], want[name]["cells"]
        for position in sorted(got_cells.keys() | want_cells.keys()):
            if got_cells.get(position) != want_cells.get(position):
                lines.append(f"{name}!R{position[0] + 1}C{position[1] + 1}: {got_cells.get(position)},"
                             f" expected {want_cells.get(position)}")
    return lines[:40]


@pytest.fixture(scope="module")
def libreoffice():
    """One headless LibreOffice for the module's tests, killed at their end."""
    with LibreOfficeSession() as session:
        yield session


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    """Each case written once each way: {(case id, way): path}, made on first use."""
    folder = tmp_path_factory.mktemp("roundtrip")
    paths = {}

    def path_of(case_id, way):
        if (case_id, way) not in paths:
            path = folder / f"{case_id}-{way}.xls"
            if way == REFERENCE:
                xlwt_file(f"roundtrip-{case_id}", path, lambda path: write_case(CASES[case_id], way, path))
            else:
                write_case(CASES[case_id], way, path)
            paths[(case_id, way)] = path
        return paths[(case_id, way)]

    return path_of


@pytest.mark.parametrize("case_id", CASES)
def test_pandas_reads_back_the_frame_xlwt_wrote(case_id, written):
    """The case's expectation is right: xlwt's file reads back as the expected frame."""
    case = CASES[case_id]
    assert_frames_equal(read_frames(written(case_id, REFERENCE), case), (case.xlwt_expected or case.expected)())


@pytest.mark.parametrize("case_id, way", CANDIDATE_RUNS)
def test_pandas_reads_back_the_frame(case_id, way, written):
    case = CASES[case_id]
    assert_frames_equal(read_frames(written(case_id, way), case), case.expected())


def assert_frames_equal(got, expected):
    assert list(got) == list(expected)
    for sheet_name, frame in expected.items():
        pd.testing.assert_frame_equal(got[sheet_name], frame, check_exact=True, obj=sheet_name)


@pytest.fixture(scope="module")
def view_of(written, request):
    """A reader's view of a case's file: view_of(case id, way, "xlrd" or "libreoffice"), read once."""
    views = {}

    def view(case_id, way, reader):
        if (case_id, way, reader) not in views:
            path = written(case_id, way)
            views[(case_id, way, reader)] = (xlrd_sheets(path) if reader == "xlrd" else
                                             libreoffice_sheets(request.getfixturevalue("libreoffice"), path))
        return views[(case_id, way, reader)]

    return view


@pytest.mark.parametrize("reader", ("xlrd", "libreoffice"))
@pytest.mark.parametrize("case_id, way", CANDIDATE_RUNS)
def test_reader_sees_the_cells_of_xlwt(case_id, way, reader, view_of):
    reference = CASES[case_id].xlwt_corrected(view_of(case_id, REFERENCE, reader), way, reader)
    assert cell_differences(view_of(case_id, way, reader), reference) == []


def write_one(frame, way, path):
    if way == "write_frame":
        folharo.write_frame(frame, path)
    else:
        frame.to_excel(path, engine=way)


TIME_ZONE_FRAMES = {
    "column": lambda: pd.DataFrame({"t": pd.to_datetime(["2024-01-01 10:00"]).tz_localize("Europe/Lisbon")}),
    "index": lambda: pd.DataFrame({"x": [1]}, index=pd.DatetimeIndex(["2024-01-01"], tz="UTC")),
    "multiindex-level": lambda: pd.DataFrame(
        {"x": [1]}, index=pd.MultiIndex.from_arrays([["a"], pd.DatetimeIndex(["2024-01-01"], tz="UTC")])),
    "object-column": lambda: pd.DataFrame(
        {"t": [1, datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc)]}),
}


# pandas' own refusals where it still has xlwt (1.5); pandas 2 has no xlwt engine to refuse anything.
XLWT_LIVE = pytest.mark.skipif(not PANDAS_HAS_XLWT, reason="pandas 2 has no xlwt engine to run")


@pytest.mark.parametrize("way", (pytest.param(REFERENCE, marks=XLWT_LIVE),) + CANDIDATES)
@pytest.mark.parametrize("where", TIME_ZONE_FRAMES)
def test_a_datetime_with_a_time_zone_is_refused_as_pandas_refuses_it(where, way, tmp_path):
    with pytest.raises(ValueError, match=r"^Excel does not support datetimes with timezones\. Please ensure that "
                                         r"datetimes are timezone unaware before writing to Excel\.$"):
        write_one(TIME_ZONE_FRAMES[where](), way, tmp_path / "zoned.xls")


def rows_past_the_last():
    """65,536 rows under the header: one row more than a sheet has."""
    return pd.DataFrame({"n": np.arange(ROWS_PER_SHEET, dtype="int64")})


def columns_past_the_last():
    """256 columns beside the index: one column more than a sheet has."""
    return pd.DataFrame(np.zeros((1, 256)))


# The frame, the way, the error it must raise and the words its message must have.
TOO_LARGE = [
    pytest.param(rows_past_the_last, REFERENCE, ValueError, "row index was 65536", marks=XLWT_LIVE),
    (rows_past_the_last, "folharo", folharo.ValueRangeError, "row 65536"),
    (rows_past_the_last, "write_frame", folharo.ValueRangeError, "an .xls sheet has rows 0..65535"),
    pytest.param(columns_past_the_last, REFERENCE, ValueError, "column index (256) not an int in range(256)",
                 marks=XLWT_LIVE),
    (columns_past_the_last, "folharo", folharo.ValueRangeError, "column 256"),
    (columns_past_the_last, "write_frame", folharo.ValueRangeError, "an .xls sheet has columns 0..255"),
]


@pytest.mark.parametrize("frame, way, error, words", TOO_LARGE)
def test_a_frame_larger_than_a_sheet_is_refused(frame, way, error, words, tmp_path):
    with pytest.raises(error, match=re.escape(words)):
        write_one(frame(), way, tmp_path / "too-large.xls")
