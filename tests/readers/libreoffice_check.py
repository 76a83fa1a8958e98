#!/usr/bin/python3
"""Opens a worksheet in headless LibreOffice Calc over UNO and checks it against the calls that wrote it.

For every cell: its value (not its displayed text), number format, font name, height, bold, italic,
underline and strike-out, horizontal alignment, borders, shading, locked and hidden; that no other cell
holds anything; then column widths, row heights, margins, header, footer, gridlines, protection and page
breaks as far as LibreOffice reads them from the format.

Usage: libreoffice_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from libreoffice_session import cell_mismatches, close, page_mismatches, run
from reader_report import arguments, fail, note, report_mismatches

READER = "LibreOffice"


def check(session, path, sheet, file_format):
    try:
        document = session.load_hidden(path)
    except Exception as error:
        fail(READER, f"cannot open {path}: {error}")
    try:
        mismatches = cell_mismatches(document, sheet)
        page, notes = page_mismatches(document, sheet, file_format)
    finally:
        close(document)
    for line in notes:
        note(READER, line)
    report_mismatches(READER, mismatches + page,
                      f"{len(sheet.cells)} cells with their formatting and the page set-up of {path}")
    return 0


def main():
    path, sheet, file_format = arguments(__doc__)
    return run(READER, lambda session: check(session, path, sheet, file_format))


if __name__ == "__main__":
    sys.exit(main())
