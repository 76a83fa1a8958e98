#!/usr/bin/python3
"""Opens a sample worksheet in headless LibreOffice Calc over UNO and checks its twelve cells.

Usage: libreoffice_check.py FILE.xls
"""

import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from libreoffice_session import cell_mismatches, close, run
from sample_cells import CELLS, LAST_ROW, fail, report_mismatches

READER = "LibreOffice"


def check(session, path):
    try:
        document = session.load_hidden(path)
    except Exception as error:
        fail(READER, f"cannot open {path}: {error}")
    try:
        mismatches = cell_mismatches(document, CELLS, LAST_ROW)
    finally:
        close(document)
    report_mismatches(READER, mismatches, f"{len(CELLS)} cells of {path}")
    return 0


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return run(READER, lambda session: check(session, sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
