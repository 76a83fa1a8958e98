#!/usr/bin/python3
"""Reads an Excel 97-2003 workbook with pandas.read_excel (through xlrd) and checks the frame.

The cells are those the manifest's calls write (expected_sheet.py). pandas reads rows and columns from the
first up to the last that holds a cell, a gap as NaN (NaT in a date column), and turns integral
numbers into integers; a number whose format is a date or time format becomes a
datetime (a time when it is a time of day alone). Each column must come back with the dtype its values call for: int64 for whole numbers,
float64 for numbers with a fraction or gaps, datetime64[ns] for dates, object for texts or a mix.
For a manifest that records a sample of the cells, the sampled cells and the count of all.

pandas 1.5.3 asks for xlrd 2.0.1 and refuses Debian's xlrd 1.2.0 on its version number alone,
though 1.2.0 reads .xls files as well. This process, and only it, lowers that minimum to the
installed version before reading.

Usage: pandas_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import datetime
import math
import sys
import warnings

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import arguments, fail, note, reader_missing, report_mismatches

READER = "pandas"
DAY_ZERO = datetime.datetime(1899, 12, 30)  # serial 0 of the 1900 date system, right from serial 61 on
MAX_LINES = 40


def import_pandas():
    try:
        import pandas
        import pandas.compat._optional as optional
        import xlrd
    except ImportError as error:
        reader_missing(READER, f"{error} (Debian packages python3-pandas and python3-xlrd)")
    optional.VERSIONS["xlrd"] = xlrd.__VERSION__
    return pandas


def expected_value(cell):
    if cell.text is not None:
        return cell.text
    if cell.is_date:
        moment = DAY_ZERO + datetime.timedelta(days=cell.number)
        if cell.number < 1:  # a time of day alone: pandas gives a time
            return moment.time()
        if cell.number < 61:  # before the 29 February 1900 that the 1900 date system counts
            return moment + datetime.timedelta(days=1)
        return moment
    return int(cell.number) if cell.number.is_integer() else cell.number


def expected_dtype(values):
    present = [value for value in values if value is not None]
    if not present:
        return "float64"  # a column of gaps alone: NaN
    kinds = {type(value) for value in present}
    if kinds == {datetime.datetime}:
        return "datetime64[ns]"
    if kinds and kinds <= {int, float}:
        return "int64" if kinds == {int} and len(present) == len(values) else "float64"
    return "object"


def missing(value):
    return value is None or (isinstance(value, float) and math.isnan(value)) or str(value) == "NaT"


def same(got, want, dtype):
    if want is None:
        return missing(got)
    if dtype == "datetime64[ns]":
        return got == want
    if isinstance(want, str):
        return isinstance(got, str) and got == want
    if isinstance(want, (datetime.datetime, datetime.time)):
        return type(got) is type(want) and got == want
    return not isinstance(got, (str, bool, datetime.datetime)) and got == want


def grid_mismatches(frame, grid, rows, columns):
    """Every cell of the frame and each column's dtype against the expected grid."""
    mismatches = []
    for column in range(min(columns, frame.shape[1])):
        values = [grid.get((row, column)) for row in rows]
        dtype = expected_dtype(values)
        got_dtype = str(frame.dtypes[column])
        if got_dtype != dtype:
            mismatches.append(f"column {column + 1} has dtype {got_dtype}, expected {dtype}")
        for position, (row, want) in enumerate(zip(rows, values)):
            if position >= frame.shape[0]:
                break
            got = frame.iat[position, column]
            if hasattr(got, "to_pydatetime"):
                got = got.to_pydatetime()
            if not same(got, want, dtype):
                mismatches.append(f"row {row + 1}, column {column + 1} is {got!r} ({type(got).__name__}),"
                                  f" expected {want!r}")
    return mismatches


def main():
    path, sheet, _ = arguments(__doc__)
    pandas = import_pandas()
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            frame = pandas.read_excel(path, header=None, engine="xlrd")
    except Exception as error:  # pandas and xlrd raise several kinds on a malformed file
        fail(READER, f"cannot read {path}: {error}")

    rows = range(sheet.last_row + 1)
    columns = sheet.last_col + 1
    grid = {key: expected_value(cell) for key, cell in sheet.cells.items()}
    empty_texts = [key for key, value in grid.items() if value == ""]
    if empty_texts:
        note(READER, f"pandas reads a text of no characters as NaN, one of its default missing values:"
                     f" {len(empty_texts)} such cells expected as gaps")
        grid.update(dict.fromkeys(empty_texts))
    mismatches = []
    if frame.shape != (len(rows), columns):
        mismatches.append(f"frame is {frame.shape[0]} rows x {frame.shape[1]} columns, expected"
                          f" {len(rows)} x {columns}")
    if sheet.cells_written is not None:  # a sample of the cells: those, and how many there are in all
        counted = int(frame.notna().sum().sum())
        if counted != sheet.cells_written:
            mismatches.append(f"{counted} values in the frame, expected {sheet.cells_written}")
        for (row, column), want in sorted(grid.items()):
            got = frame.iat[row, column] if row < frame.shape[0] and column < frame.shape[1] else None
            if not same(got, want, None):
                mismatches.append(f"row {row + 1}, column {column + 1} is {got!r}, expected {want!r}")
    else:
        mismatches += grid_mismatches(frame, grid, rows, columns)
    if len(mismatches) > MAX_LINES:
        mismatches[MAX_LINES:] = [f"... and {len(mismatches) - MAX_LINES} more"]
    counted = "" if sheet.cells_written is None else f" of {sheet.cells_written}, the others counted,"
    report_mismatches(READER, mismatches, f"{len(sheet.cells)} cells{counted} in {frame.shape[0]} rows x {frame.shape[1]} columns,"
                                          f" dtypes {sorted(set(map(str, frame.dtypes)))}, of {path}"
                                          f" (pandas {pandas.__version__})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
