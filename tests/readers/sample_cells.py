"""The expected cells of the sample worksheet (sample_cells.json), for the Python reader checks."""

import json
import pathlib
import sys

CELLS = json.loads((pathlib.Path(__file__).with_name("sample_cells.json")).read_text())["cells"]
LAST_ROW = max(cell["row"] for cell in CELLS)


def fail(reader, message):
    print(f"{reader}: FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def reader_missing(reader, message):
    print(f"{reader}: reader missing: {message}", file=sys.stderr)
    sys.exit(3)


def report_mismatches(reader, mismatches, summary):
    """Exits 1 listing every mismatch, or prints the pass line "READER: ok, SUMMARY"."""
    if mismatches:
        for line in mismatches:
            print(f"{reader}: FAIL: {line}", file=sys.stderr)
        sys.exit(1)
    print(f"{reader}: ok, {summary}")
