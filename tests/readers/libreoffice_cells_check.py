#!/usr/bin/python3
"""Opens an Excel 97-2003 workbook in headless LibreOffice Calc over UNO and compares every cell
of its used area with the expected cells: texts and numbers exactly, no other cell.

Usage: libreoffice_cells_check.py FILE.xls MANIFEST.json biff8
"""

import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

import expected_cells
from libreoffice_session import close, run
from reader_report import fail, report_mismatches

READER = "LibreOffice"


def check(session, expected, path):
    try:
        document = session.load_hidden(path)
    except Exception as error:
        fail(READER, f"cannot open {path}: {error}")
    try:
        sheet = document.getSheets().getByIndex(0)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        end = cursor.getRangeAddress()
        used = (end.EndRow + 1, end.EndColumn + 1)
        # One call for the whole area: text cells come back as str, numbers as float, gaps as "".
        rows = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow).getDataArray()
    finally:
        close(document)
    found = {(row, col): ("text", value) if isinstance(value, str) else ("number", value)
             for row, values in enumerate(rows) for col, value in enumerate(values) if value != ""}
    mismatches = expected_cells.mismatches(expected, found)
    if used != expected_cells.extent(expected):
        mismatches.insert(0, f"used area is {used[0]} rows x {used[1]} columns, expected {expected_cells.extent(expected)}")
    report_mismatches(READER, mismatches, f"{len(expected)} cells in {used[0]} rows x {used[1]} columns of {path}")
    return 0


def main():
    path, expected = expected_cells.arguments(__doc__)
    return run(READER, lambda session: check(session, expected, path))


if __name__ == "__main__":
    sys.exit(main())
