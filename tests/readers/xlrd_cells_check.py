#!/usr/bin/python3
"""Reads every cell of a worksheet with xlrd and compares it with the expected cells.

The file must read as the BIFF version of its format, its used range must end at the last expected row and column, every
expected text and number must be there exactly, and no other cell.

Usage: xlrd_cells_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import os
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

import expected_cells
from reader_report import fail, reader_missing, report_mismatches

READER = "xlrd"
BIFF_VERSIONS = {"biff2": (20, 21), "biff8": (80,)}


def main():
    path, expected, file_format = expected_cells.arguments(__doc__)
    try:
        import xlrd
    except ImportError as error:
        reader_missing(READER, f"{error} (Debian package python3-xlrd)")
    with open(os.devnull, "w") as quiet:
        try:
            book = xlrd.open_workbook(path, logfile=quiet)
        except Exception as error:  # xlrd raises several kinds on a malformed file
            fail(READER, f"cannot open {path}: {error}")
    if book.biff_version not in BIFF_VERSIONS[file_format]:
        fail(READER, f"{path} read as BIFF version {book.biff_version}, expected {file_format}")
    sheet = book.sheet_by_index(0)

    found = {}
    kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "number"}
    for row in range(sheet.nrows):
        for col, (ctype, value) in enumerate(zip(sheet.row_types(row), sheet.row_values(row))):
            if ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                found[(row, col)] = (kinds.get(ctype, f"cell of type {ctype}"), value)
    mismatches = expected_cells.mismatches(expected, found)
    if (sheet.nrows, sheet.ncols) != expected_cells.extent(expected):
        mismatches.insert(0, f"used range is {sheet.nrows} rows x {sheet.ncols} columns,"
                             f" expected {expected_cells.extent(expected)}")
    report_mismatches(READER, mismatches, f"{expected_cells.described(expected, found)} in {sheet.nrows} rows x {sheet.ncols} columns of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
