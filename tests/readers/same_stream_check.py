#!/usr/bin/python3
"""Checks with olefile that two Excel 97-2003 workbooks of the same cells, written in different
orders (row by row, and column by column), hold the same Workbook stream, each from sector 0: the
writer lays out every file front to back, whatever the order of the calls.

Usage: same_stream_check.py ROWS.xls COLUMNS.xls
"""

import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import fail, reader_missing, report_mismatches

READER = "olefile"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        import olefile
    except ImportError:
        reader_missing(READER, "python3-olefile")
    streams, starts = [], []
    for path in sys.argv[1:]:
        try:
            ole = olefile.OleFileIO(path)
        except OSError as error:
            fail(READER, f"{path}: {error}")
        streams.append(ole.openstream("Workbook").read())
        starts.append(ole.direntries[ole._find("Workbook")].isectStart)
        ole.close()
    found = []
    if streams[0] != streams[1]:
        differ = next(i for i in range(min(map(len, streams))) if streams[0][i] != streams[1][i]) \
            if any(a != b for a, b in zip(*streams)) else min(map(len, streams))
        found.append(f"the Workbook streams differ from byte {differ} on ({len(streams[0])} and {len(streams[1])} bytes)")
    for path, start in zip(sys.argv[1:], starts):
        if start != 0:
            found.append(f"{path}: the stream starts at sector {start}, not 0")
    report_mismatches(READER, found, f"one {len(streams[0])}-byte stream, from sectors {starts[0]} and {starts[1]}")


if __name__ == "__main__":
    main()
