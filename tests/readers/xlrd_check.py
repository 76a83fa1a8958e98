#!/usr/bin/python3
"""Opens a sample worksheet with xlrd and checks its twelve cells and that nothing else is there.

Usage: xlrd_check.py FILE.xls
"""

import datetime
import os
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from sample_cells import CELLS, LAST_ROW, fail, reader_missing, report_mismatches

READER = "xlrd"


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    try:
        import xlrd
    except ImportError as error:
        reader_missing(READER, f"{error} (Debian package python3-xlrd)")

    # The file has no CODEPAGE record; its texts are Windows-1252.
    with open(os.devnull, "w") as quiet:
        try:
            book = xlrd.open_workbook(path, encoding_override="cp1252", logfile=quiet)
        except Exception as error:  # xlrd raises several kinds on a malformed file
            fail(READER, f"cannot open {path}: {error}")
    if book.biff_version != 20:
        fail(READER, f"{path} read as BIFF version {book.biff_version}, expected 20 (BIFF2)")
    sheet = book.sheet_by_index(0)

    mismatches = []
    if (sheet.nrows, sheet.ncols) != (LAST_ROW + 1, 1):
        mismatches.append(f"used range is {sheet.nrows} rows x {sheet.ncols} columns, expected {LAST_ROW + 1} x 1")
    expected_rows = {cell["row"]: cell for cell in CELLS}
    for row in range(min(sheet.nrows, LAST_ROW + 1)):
        cell = sheet.cell(row, 0)
        want = expected_rows.get(row)
        where = f"A{row + 1}"
        if want is None:
            if cell.ctype != xlrd.XL_CELL_EMPTY:
                mismatches.append(f"{where} should be empty, holds {cell.value!r}")
        elif "text" in want:
            if cell.ctype != xlrd.XL_CELL_TEXT or cell.value != want["text"]:
                mismatches.append(f"{where} is {cell.value!r} (type {cell.ctype}), expected the text {want['text']!r}")
        elif "date" in want:
            expected = datetime.date.fromisoformat(want["date"])
            if cell.ctype != xlrd.XL_CELL_DATE or cell.value != want["number"]:
                mismatches.append(f"{where} is {cell.value!r} (type {cell.ctype}), expected the date serial {want['number']}")
            elif xlrd.xldate.xldate_as_datetime(cell.value, book.datemode).date() != expected:
                mismatches.append(f"{where} reads as {xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)}, expected {expected}")
        elif cell.ctype != xlrd.XL_CELL_NUMBER or cell.value != want["number"]:
            mismatches.append(f"{where} is {cell.value!r} (type {cell.ctype}), expected the number {want['number']}")
    report_mismatches(READER, mismatches, f"{len(CELLS)} cells of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
