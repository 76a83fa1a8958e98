#!/usr/bin/python3
"""Reads a worksheet with R's readxl (libxls, through readxl_cells.R and Rscript) and checks every cell's
value and type against the calls: texts exactly (an empty text as readxl's missing text), numbers
exactly, numbers under a date or time format as date-times to the millisecond; no other cell.

readxl reads only Excel files in a compound file (BIFF5 and BIFF8): for a BIFF2 file the check
confirms that readxl refuses it and says so in a note.

Usage: readxl_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import pathlib
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

import expected_cells
from reader_report import arguments, fail, note, reader_missing, report_mismatches

READER = "readxl"
SCRIPT = pathlib.Path(__file__).with_name("readxl_cells.R")
UNIX_DAY_ZERO = 25569  # 1 January 1970 as a date serial of the 1900 date system
# 1 March 1900: the 1900 date system counts a 29 February 1900 before it, so readxl dates the serials
# below it from 31 December 1899, a day later than the count from 30 December 1899 that is right from here on.
FIRST_RIGHT_SERIAL = 61
DATE_TOLERANCE = 0.001  # seconds: readxl rounds date-times to the millisecond
UNESCAPE = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}
BIFF2_BOF = b"\x09\x00"


def unescape(text):
    out, pending = [], False
    for char in text:
        if pending:
            out.append(UNESCAPE.get(char, "\\" + char))
            pending = False
        elif char == "\\":
            pending = True
        else:
            out.append(char)
    return "".join(out)


def read_cells(path):
    """{(row, col) from 0: (kind, value)} as readxl gives them; exits on a reader failure."""
    rscript = shutil.which("Rscript")
    if rscript is None:
        reader_missing(READER, "Rscript not found (Debian packages r-base-core and r-cran-readxl)")
    result = subprocess.run([rscript, "--vanilla", str(SCRIPT), path], capture_output=True, timeout=1200)
    message = result.stderr.decode("utf-8", "replace").strip()
    if result.returncode != 0:
        if "there is no package called" in message:
            reader_missing(READER, f"{message} (Debian package r-cran-readxl)")
        return None, message
    found = {}
    for line in result.stdout.decode("utf-8").splitlines():
        row, col, kind, value = line.split("\t", 3)
        if kind == "text":
            cell = ("text", unescape(value))
        elif kind in ("number", "date"):
            cell = (kind, float(value))
        else:
            cell = (kind, value)
        found[(int(row) - 1, int(col) - 1)] = cell
    return found, message


def expected_kinds(sheet):
    """The expected cells with a date-formatted number as ("date", seconds since 1970)."""
    cells = expected_cells.Cells()
    for key, cell in sheet.cells.items():
        if cell.text is not None:
            cells[key] = ("text", cell.text)
        elif cell.is_date:
            day_zero = UNIX_DAY_ZERO - 1 if cell.number < FIRST_RIGHT_SERIAL else UNIX_DAY_ZERO
            cells[key] = ("date", (cell.number - day_zero) * 86400)
        else:
            cells[key] = ("number", cell.number)
    cells.written = sheet.cells_written
    return cells


def main():
    path, sheet, file_format = arguments(__doc__)
    found, message = read_cells(path)
    if found is None:
        with open(path, "rb") as stream:
            bare_biff2 = file_format == "biff2" and stream.read(2) == BIFF2_BOF
        if bare_biff2 and "Unable to open file" in message:
            note(READER, "libxls reads only compound files (BIFF5 and BIFF8), not a BIFF2 worksheet: it refuses"
                         " it as expected; no value checked")
            print(f"{READER}: ok, refuses the BIFF2 file {path}: {message.splitlines()[-1].strip()}")
            return 0
        fail(READER, f"cannot read {path}: {' '.join(message.split())}")

    expected = expected_kinds(sheet)
    for key, (kind, value) in found.items():
        want = expected.get(key)
        if kind == "date" and want is not None and want[0] == "date" and abs(value - want[1]) <= DATE_TOLERANCE:
            found[key] = want
    mismatches = expected_cells.mismatches(expected, found)
    rows, cols = expected_cells.extent(expected)
    read_rows = max((row + 1 for row, _ in found), default=0)
    read_cols = max((col + 1 for _, col in found), default=0)
    if (read_rows, read_cols) != (rows, cols):
        mismatches.insert(0, f"cells up to row {read_rows}, column {read_cols}; expected {rows}, {cols}")
    note(READER, "readxl reads values and types only: formatting and page set-up not checked here")
    report_mismatches(READER, mismatches, f"{expected_cells.described(expected, found)} of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
