#!/usr/bin/python3
"""Opens a worksheet in headless LibreOffice Calc over UNO and compares every cell of its used area
with the expected cells: texts and numbers exactly, no other cell. LibreOffice drops a cell whose
text has no characters (said in a note); a sheet without cells has the used area A1.

Usage: libreoffice_cells_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

import expected_cells
from libreoffice_session import close, run
from reader_report import fail, note, report_mismatches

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
    kept = expected_cells.without_empty_texts(expected)
    if len(kept) != len(expected):
        note(READER, f"LibreOffice drops a cell whose text has no characters: {len(expected) - len(kept)}"
                     " such cells expected empty")
    mismatches = expected_cells.mismatches(kept, found)
    extent = expected_cells.extent(kept)
    if used != (max(extent[0], 1), max(extent[1], 1)):
        mismatches.insert(0, f"used area is {used[0]} rows x {used[1]} columns, expected {extent}")
    report_mismatches(READER, mismatches, f"{expected_cells.described(kept, found)} in {used[0]} rows x {used[1]} columns of {path}")
    return 0


def main():
    path, expected, _ = expected_cells.arguments(__doc__)
    return run(READER, lambda session: check(session, expected, path))


if __name__ == "__main__":
    sys.exit(main())
