"""Frames written by the folharo pandas engine and by pandas' own xlwt engine, read back and compared.

Each frame of the table goes into two files, one per engine, with the same to_excel options. Each file is
read three ways: pandas.read_excel through xlrd (values and dtypes), xlrd's own cells (record kind, value,
number format, merged ranges, frozen panes) and LibreOffice Calc over UNO (kind, value, number format,
merged ranges). The folharo file must give what the xlwt file gives, except where EXPECTED_DIFFERENCES
says otherwise and why; and the frame read back must be the one the case expects, so that a fault
shared by both engines is caught too.
"""

import dataclasses
import datetime
import pathlib
import sys
from typing import Callable

import numpy as np
import pandas as pd
import pandas.compat._optional as pandas_optional
import pytest
import xlrd

import folharo  # noqa: F401  (registers the engine "folharo" with pandas)
from libreoffice_cells import libreoffice_sheets
from xlrd_cells import xlrd_sheets

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "readers"))
from libreoffice_session import LibreOfficeSession  # noqa: E402

# pandas 1.5.3 asks for xlrd 2.0.1 and refuses Debian 12's xlrd 1.2.0 on its version number alone, though
# 1.2.0 reads .xls files as well; the minimum is lowered to the installed version for these tests.
pandas_optional.VERSIONS["xlrd"] = xlrd.__VERSION__

pytestmark = pytest.mark.filterwarnings("ignore:As the xlwt package is no longer maintained:FutureWarning")

REFERENCE_ENGINE = "xlwt"
CANDIDATE_ENGINE = "folharo"
ROWS_PER_SHEET = 65_536  # rows of an Excel 97-2003 worksheet


@dataclasses.dataclass
class Case:
    frames: Callable[[], dict]  # sheet name -> frame, written in this order
    expected: Callable[[], dict]  # sheet name -> the frame read_excel must give back
    write: dict = dataclasses.field(default_factory=dict)  # to_excel options
    read: dict = dataclasses.field(default_factory=dict)  # read_excel options


def one(frame, name="Sheet1"):
    return {name: frame}


def mixed_frame():
    return pd.DataFrame({
        "int64": np.array([1, -2**40, 0, 2**53], dtype="int64"),
        "float64": [1.5, np.nan, -0.1, 1e300],
        "text": ["ação", "漢字テキスト", "😀 emoji", ""],
        "bool": [True, False, True, False],
    })


def mixed_expected():
    frame = mixed_frame()
    # read_excel turns an empty text into NaN, like an empty cell.
    frame.loc[3, "text"] = np.nan
    return frame


def infinities_frame():
    return pd.DataFrame({"x": [np.inf, -np.inf, np.nan, 2.5]})


def datetimes_frame():
    return pd.DataFrame({
        "midnight": pd.to_datetime(["2024-01-02", "1900-03-01", "2099-12-31"]),
        "with_time": pd.to_datetime(["2024-01-02 03:04:05", "1999-12-31 23:59:59", None]),
    })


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
                                                                                   "2024-05-07"])})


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
                                write={"index": False}),
    "nan-and-infinities": Case(lambda: one(infinities_frame()), lambda: one(infinities_frame()),
                               write={"index": False}),
    "datetime64": Case(lambda: one(datetimes_frame()), lambda: one(datetimes_frame()), write={"index": False}),
    "date-objects": Case(lambda: one(dates_frame()), lambda: one(dates_expected()), write={"index": False}),
    "categorical": Case(lambda: one(categorical_frame()), lambda: one(categorical_expected()),
                        write={"index": False}),
    "string-index": Case(lambda: one(string_index_frame()), lambda: one(string_index_frame()),
                         read={"index_col": 0}),
    "multiindex-both-axes": Case(lambda: one(multiindex_frame()), lambda: one(multiindex_frame()),
                                 read={"index_col": [0, 1], "header": [0, 1]}),
    "several-sheets": Case(several_sheets, several_sheets, write={"index": False}),
    "options": Case(lambda: one(options_frame(), "Opções"), lambda: one(options_expected(), "Opções"),
                    write={"index": False, "na_rep": "-", "float_format": "%.2f", "startrow": 2, "startcol": 1,
                           "freeze_panes": (3, 1), "datetime_format": "DD/MM/YYYY HH:MM"},
                    read={"skiprows": 2, "usecols": "B:C"}),
    "largest-sheet": Case(lambda: one(largest_frame()), lambda: one(largest_frame()), write={"index": False}),
}


def write_case(case, engine, path):
    """The case's frames in one workbook through pd.ExcelWriter, as a user of several sheets writes them."""
    writer_options = {key: case.write[key] for key in ("datetime_format", "date_format") if key in case.write}
    frame_options = {key: value for key, value in case.write.items() if key not in writer_options}
    with pd.ExcelWriter(path, engine=engine, **writer_options) as writer:
        for sheet_name, frame in case.frames().items():
            frame.to_excel(writer, sheet_name=sheet_name, **frame_options)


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
    """Each case written once by each engine: {(case id, engine): path}, made on first use."""
    folder = tmp_path_factory.mktemp("roundtrip")
    paths = {}

    def path_of(case_id, engine):
        if (case_id, engine) not in paths:
            path = folder / f"{case_id}-{engine}.xls"
            write_case(CASES[case_id], engine, path)
            paths[(case_id, engine)] = path
        return paths[(case_id, engine)]

    return path_of


@pytest.mark.parametrize("case_id", CASES)
def test_pandas_reads_back_the_frame(case_id, written):
    case = CASES[case_id]
    expected = case.expected()
    for engine in (REFERENCE_ENGINE, CANDIDATE_ENGINE):
        frames = read_frames(written(case_id, engine), case)
        assert list(frames) == list(expected), engine
        for sheet_name, frame in expected.items():
            pd.testing.assert_frame_equal(frames[sheet_name], frame, obj=f"{engine} {sheet_name}")


@pytest.mark.parametrize("case_id", CASES)
def test_xlrd_sees_the_cells_of_xlwt(case_id, written):
    reference = xlrd_sheets(written(case_id, REFERENCE_ENGINE))
    candidate = xlrd_sheets(written(case_id, CANDIDATE_ENGINE))
    assert cell_differences(candidate, reference) == []


@pytest.mark.parametrize("case_id", CASES)
def test_libreoffice_sees_the_cells_of_xlwt(case_id, written, libreoffice):
    reference = libreoffice_sheets(libreoffice, written(case_id, REFERENCE_ENGINE))
    candidate = libreoffice_sheets(libreoffice, written(case_id, CANDIDATE_ENGINE))
    assert cell_differences(candidate, reference) == []
