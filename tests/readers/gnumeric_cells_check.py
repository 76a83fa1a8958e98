#!/usr/bin/python3
"""Converts a worksheet to Gnumeric's own file format with ssconvert and compares
every cell it kept with the expected cells: texts and numbers exactly (the native format keeps
each value whole, where a CSV export would round it to the shown digits), no other cell, and the
sheet as long as the last expected row (Gnumeric keeps every row; a sheet without cells has one).
Gnumeric drops a BIFF2 text cell (LABEL) whose text has no characters (said in a note); it keeps
such a BIFF8 one (LABELSST).

Usage: gnumeric_cells_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import gzip
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

import expected_cells
from reader_report import fail, note, reader_missing, report_mismatches

READER = "Gnumeric"
NAMESPACE = "{http://www.gnumeric.org/v10.dtd}"
VALUE_KINDS = {"30": "number", "40": "number", "60": "text"}  # integer, float, string


def read_cells(native):
    """({(row, col): (kind, value)}, sheet count, (last row, last column) of the first sheet, from 0)."""
    found, sheets, extent = {}, 0, None
    with gzip.open(native) as stream:
        for _, element in ElementTree.iterparse(stream):
            if element.tag == NAMESPACE + "Sheet":
                sheets += 1
                element.clear()
            elif sheets == 0 and element.tag == NAMESPACE + "MaxRow":
                extent = (int(element.text), extent[1] if extent else None)
            elif sheets == 0 and element.tag == NAMESPACE + "MaxCol":
                extent = (extent[0] if extent else None, int(element.text))
            elif sheets == 0 and element.tag == NAMESPACE + "Cell":
                kind = VALUE_KINDS.get(element.get("ValueType"), f"value of type {element.get('ValueType')}")
                value = element.text or ""
                found[(int(element.get("Row")), int(element.get("Col")))] = (
                    kind, float(value) if kind == "number" else value)
                element.clear()
    return found, sheets, extent


def main():
    path, expected, file_format = expected_cells.arguments(__doc__)
    kept = expected_cells.without_empty_texts(expected) if file_format == "biff2" else expected
    if len(kept) != len(expected):
        note(READER, f"Gnumeric drops a BIFF2 text cell whose text has no characters (its rows stay):"
                     f" {len(expected) - len(kept)} such cells expected empty")
    ssconvert = shutil.which("ssconvert")
    if ssconvert is None:
        reader_missing(READER, "ssconvert not found (Debian package gnumeric)")
    with tempfile.TemporaryDirectory(prefix="folharo-gnumeric-") as scratch:
        native = pathlib.Path(scratch) / "book.gnumeric"
        result = subprocess.run([ssconvert, "--export-type=Gnumeric_XmlIO:sax", path, str(native)],
                                capture_output=True, text=True, timeout=600)
        if result.returncode != 0 or not native.exists():
            fail(READER, f"ssconvert exited with {result.returncode}: {result.stderr.strip()[-500:]}")
        found, sheets, extent = read_cells(native)

    mismatches = expected_cells.mismatches(kept, found)
    rows, columns = expected_cells.extent(expected)
    if sheets != 1:
        mismatches.insert(0, f"{sheets} sheets, expected 1")
    if extent is None or extent[0] != max(rows - 1, 0):
        mismatches.insert(0, f"sheet ends at row {extent and extent[0] + 1}, expected row {rows}")
    report_mismatches(READER, mismatches, f"{expected_cells.described(kept, found)} in {rows} rows x {columns} columns of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
