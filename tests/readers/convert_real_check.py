#!/usr/bin/python3
"""Checks a file that folharo-convert made of a real CSV of a Debian package in one real reader, cell by cell:
the header row as texts, then each field as its column's kind in convert_real_files.json (a number equal to
Python's reading of the field, the field as a text, or an ISO date read as a date), empty fields as empty
cells, and nothing else in the sheet.

Usage: convert_real_check.py list
         prints "NAME FORMAT PATH" for each file and format to convert
       convert_real_check.py READER FILE.xls NAME FORMAT
         READER: xlrd | libreoffice;  FORMAT: biff2 | biff8 (what folharo-convert wrote; a BIFF2 text holds
         Windows-1252 characters only, the others '?')
"""

import csv
import datetime
import json
import os
import pathlib
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import fail, reader_missing, report_mismatches  # noqa: E402 (after the bytecode switch)

FILES = {f["name"]: f for f in json.loads(pathlib.Path(__file__).with_name("convert_real_files.json").read_text())["files"]}
EPOCH = datetime.date(1899, 12, 30)
MAX_SHOWN = 20  # mismatches listed before the rest are counted


def expected_cells(entry, file_format):
    """{(row, col): (kind, value)} from the CSV itself, read by Python's csv module."""
    path = pathlib.Path(entry["path"])
    if not path.exists():
        reader_missing("the CSV", f"{path} not found (Debian package {entry['package']})")
    with path.open(newline="", encoding="utf-8") as source:
        rows = list(csv.reader(source, delimiter=entry["delimiter"]))
    cells = {}
    for r, fields in enumerate(rows):
        for c, field in enumerate(fields):
            if field == "":
                continue
            kind = "text" if r == 0 else (entry["columns"][c] if c < len(entry["columns"]) else entry["rest"])
            if kind == "number":
                cells[(r, c)] = ("number", float(field))
            elif kind == "date":
                cells[(r, c)] = ("date", float((datetime.date.fromisoformat(field) - EPOCH).days))
            elif file_format == "biff2":
                cells[(r, c)] = ("text", field.encode("cp1252", errors="replace").decode("cp1252"))
            else:
                cells[(r, c)] = ("text", field)
    return cells


def read_xlrd(path, date_columns):
    try:
        import xlrd
    except ImportError as error:
        reader_missing("xlrd", f"{error} (Debian package python3-xlrd)")
    with open(os.devnull, "w") as quiet:
        sheet = xlrd.open_workbook(path, logfile=quiet).sheet_by_index(0)
    kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date"}
    cells = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                cells[(r, c)] = (kinds.get(cell.ctype, f"type {cell.ctype}"), cell.value)
    return cells


def read_libreoffice(path, date_columns):
    from libreoffice_session import LibreOfficeSession, ReaderMissing, close
    try:
        with LibreOfficeSession() as session:
            from com.sun.star.util.NumberFormat import DATE, TIME
            document = session.load_hidden(path)
            try:
                sheet = document.getSheets().getByIndex(0)
                formats = document.getNumberFormats()
                cursor = sheet.createCursor()
                cursor.gotoEndOfUsedArea(False)
                end = cursor.getRangeAddress()
                # One call for all values: numbers come as floats, texts as strings, empty cells as "".
                data = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow).getDataArray()
                cells = {}
                for r, values in enumerate(data):
                    for c, value in enumerate(values):
                        if isinstance(value, str):
                            if value != "":
                                cells[(r, c)] = ("text", value)
                            continue
                        kind = "number"
                        if c in date_columns:
                            format_type = formats.getByKey(sheet.getCellByPosition(c, r).NumberFormat).Type
                            kind = "date" if format_type & (DATE | TIME) else "number"
                        cells[(r, c)] = (kind, value)
                return cells
            finally:
                close(document)
    except ReaderMissing as error:
        reader_missing("LibreOffice", str(error))


READERS = {"xlrd": ("xlrd", read_xlrd), "libreoffice": ("LibreOffice", read_libreoffice)}


def compare(expected, seen):
    mismatches = []
    for key in sorted(set(expected) | set(seen)):
        want, got = expected.get(key), seen.get(key)
        if want != got:
            where = f"row {key[0] + 1} column {key[1] + 1}"
            mismatches.append(f"{where} is {got!r}, expected {want!r}" if want else f"{where} should be empty, holds {got!r}")
    if len(mismatches) > MAX_SHOWN:
        mismatches = mismatches[:MAX_SHOWN] + [f"... and {len(mismatches) - MAX_SHOWN} more"]
    return mismatches


def main():
    if sys.argv[1:] == ["list"]:
        for entry in FILES.values():
            for file_format in entry["formats"]:
                print(entry["name"], file_format, entry["path"])
        return 0
    if len(sys.argv) != 5 or sys.argv[1] not in READERS or sys.argv[3] not in FILES or sys.argv[4] not in ("biff2", "biff8"):
        print(__doc__, file=sys.stderr)
        return 2
    name, read = READERS[sys.argv[1]]
    path, entry, file_format = sys.argv[2], FILES[sys.argv[3]], sys.argv[4]
    expected = expected_cells(entry, file_format)
    date_columns = {c for c, kind in enumerate(entry["columns"]) if kind == "date"}
    try:
        seen = read(path, date_columns)
    except SystemExit:
        raise
    except Exception as error:
        fail(name, f"cannot open {path}: {error}")
    report_mismatches(name, compare(expected, seen),
                      f"{len(expected)} cells of {entry['path']} as {file_format} ({entry['about']})")
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["libreoffice"]:
        import signal
        signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    sys.exit(main())
