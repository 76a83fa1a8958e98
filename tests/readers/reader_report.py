"""The command line and the report of every Python reader check.

A check is run as CHECK FILE.xls MANIFEST.json FORMAT (FORMAT biff2 or biff8). It prints one "READER: note: ..."
line for each feature the reader cannot report, then "READER: ok, SUMMARY"; or it lists every mismatch as
"READER: FAIL: ..." on stderr and exits 1. Exit 2 is bad usage, 3 a reader that is not installed.
"""

import sys

from expected_sheet import FILE_FORMATS, NotModelled, load


def fail(reader, message):
    print(f"{reader}: FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def reader_missing(reader, message):
    print(f"{reader}: reader missing: {message}", file=sys.stderr)
    sys.exit(3)


def note(reader, message):
    """A feature this reader has no way to report: said in the test output, never skipped silently."""
    print(f"{reader}: note: {message}")


def report_mismatches(reader, mismatches, summary):
    """Exits 1 listing every mismatch, or prints the pass line "READER: ok, SUMMARY"."""
    if mismatches:
        for line in mismatches:
            print(f"{reader}: FAIL: {line}", file=sys.stderr)
        sys.exit(1)
    print(f"{reader}: ok, {summary}")


def arguments(doc, extra=()):
    """(file, expected Sheet, format, *extra) from the command line; exits 2 on bad usage."""
    names = ("FILE", "MANIFEST", "FORMAT") + tuple(extra)
    if len(sys.argv) != len(names) + 1 or sys.argv[3] not in FILE_FORMATS:
        print(doc, file=sys.stderr)
        sys.exit(2)
    path, manifest, file_format = sys.argv[1:4]
    try:
        sheet = load(manifest, file_format)
    except (NotModelled, OSError, ValueError, KeyError) as error:
        print(f"cannot derive the expectations from {manifest}: {error!r}", file=sys.stderr)
        sys.exit(2)
    return (path, sheet, file_format, *sys.argv[4:])
