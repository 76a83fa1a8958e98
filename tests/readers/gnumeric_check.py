#!/usr/bin/python3
"""Converts a sample worksheet to CSV with Gnumeric's ssconvert and checks its six numeric cells.

Gnumeric drops the text cells of a BIFF2 file that has no XF records, so only the numbers are
checked; every other cell of A1 to B(last row + 1) must come out empty.

Usage: gnumeric_check.py FILE.xls
"""

import csv
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from sample_cells import CELLS, LAST_ROW, fail, reader_missing, report_mismatches

READER = "Gnumeric"
NUMBERS = {cell["row"]: cell for cell in CELLS if "number" in cell}


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    ssconvert = shutil.which("ssconvert")
    if ssconvert is None:
        reader_missing(READER, "ssconvert not found (Debian package gnumeric)")

    rows_to_read = LAST_ROW + 2  # one row past the sample, to see that nothing follows it
    with tempfile.TemporaryDirectory(prefix="folharo-gnumeric-") as scratch:
        csv_path = pathlib.Path(scratch) / "sheet.csv"
        # A fixed range: without it the CSV would start at the first row that holds a cell.
        result = subprocess.run([ssconvert, "--export-type=Gnumeric_stf:stf_csv",
                                 f"--export-range=A1:B{rows_to_read}", path, str(csv_path)],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or not csv_path.exists():
            fail(READER, f"ssconvert exited with {result.returncode}: {result.stderr.strip()[-500:]}")
        rows = list(csv.reader(csv_path.read_text().splitlines()))

    mismatches = []
    if len(rows) != rows_to_read:
        mismatches.append(f"CSV has {len(rows)} rows, expected {rows_to_read}")
    for row, fields in enumerate(rows[:rows_to_read]):
        want = NUMBERS.get(row)
        if want is None:
            if any(fields):
                mismatches.append(f"row {row + 1} should be empty, holds {fields}")
            continue
        if len(fields) != 2 or fields[1]:
            mismatches.append(f"{want['cell']}: row {row + 1} is {fields}, expected one number in column A")
            continue
        try:
            value = float(fields[0])
        except ValueError:
            mismatches.append(f"{want['cell']} is {fields[0]!r}, expected the number {want['number']}")
            continue
        if value != want["number"]:
            mismatches.append(f"{want['cell']} is {fields[0]} (= {value!r}), expected {want['number']}")
    report_mismatches(READER, mismatches, f"{len(NUMBERS)} numeric cells of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
