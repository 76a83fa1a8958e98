#!/usr/bin/python3
"""Checks a file that folharo-convert made of convert_mixed.csv in one real reader: every cell of
convert_cells.json with its value and type (text, number, or a number the reader takes for a date
or time), and nothing else in the sheet.

Usage: convert_check.py READER FILE.xls FORMAT
  READER: libreoffice | xlrd | gnumeric;  FORMAT: biff2 | biff8 (what folharo-convert wrote)
       convert_check.py rows FILE.xls ROWS
  checks with xlrd that a file made of a header "n" and the rows 1..ROWS-1 holds exactly ROWS rows,
  each data row its number.
"""

import gzip
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import fail, reader_missing, report_mismatches  # noqa: E402 (after the bytecode switch)

EXPECTED = json.loads(pathlib.Path(__file__).with_name("convert_cells.json").read_text())
CELLS = EXPECTED["cells"]
DATE_TOLERANCE = 1e-9  # days: the time of day is a fraction, summed in another order than here


def same_number(want, got):
    if want.get("kind"):
        return abs(got - want["number"]) <= DATE_TOLERANCE
    return got == want["number"]


def describe(want):
    if "text" in want:
        return f"the text {want['text']!r}"
    return f"the {want.get('kind', 'number')} {want['number']!r}"


class Seen:
    """What a reader found in one cell: kind is 'text', 'number' or 'date'; value; its number format when the
    reader tells whether it is a percentage (percent: True or False, else None); or None when empty."""

    def __init__(self, kind, value, percent=None):
        self.kind, self.value, self.percent = kind, value, percent

    def __repr__(self):
        return f"{self.value!r} ({self.kind}{', percent format' if self.percent else ''})"


def compare(reader_cells):
    """reader_cells: {(row, col): Seen}. Returns the mismatch lines."""
    mismatches = []
    wanted = {(c["row"], c["col"]): c for c in CELLS}
    for key, want in wanted.items():
        got = reader_cells.get(key)
        if got is None:
            mismatches.append(f"{want['cell']} is empty, expected {describe(want)}")
        elif "text" in want:
            if got.kind != "text" or got.value != want["text"]:
                mismatches.append(f"{want['cell']} is {got!r}, expected {describe(want)}")
        else:
            kind = "date" if want.get("kind") else "number"
            if got.kind != kind or not same_number(want, got.value):
                mismatches.append(f"{want['cell']} is {got!r}, expected {describe(want)} read as a {kind}")
            elif got.percent is not None and got.percent != want.get("percent", False):
                shown = "a percent format" if want.get("percent") else "no percent format"
                mismatches.append(f"{want['cell']} is {got!r}, expected {shown}")
    for key, got in reader_cells.items():
        if key not in wanted:
            mismatches.append(f"row {key[0] + 1} column {key[1] + 1} should be empty, holds {got!r}")
    return mismatches


def read_xlrd(path, file_format):
    try:
        import xlrd
    except ImportError as error:
        reader_missing("xlrd", f"{error} (Debian package python3-xlrd)")
    with open(os.devnull, "w") as quiet:
        book = xlrd.open_workbook(path, logfile=quiet, formatting_info=True)
    expected_versions = (20, 21) if file_format == "biff2" else (80,)  # 21: BIFF2 with XF records
    if book.biff_version not in expected_versions:
        fail("xlrd", f"{path} read as BIFF version {book.biff_version}, expected {expected_versions}")
    sheet = book.sheet_by_index(0)
    kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date"}
    cells = {}
    for row in range(sheet.nrows):
        for col in range(sheet.ncols):
            cell = sheet.cell(row, col)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            number_format = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            cells[(row, col)] = Seen(kinds.get(cell.ctype, f"type {cell.ctype}"), cell.value, "%" in number_format)
    return cells


def read_libreoffice(path, file_format):
    from libreoffice_session import LibreOfficeSession, ReaderMissing, close
    try:
        with LibreOfficeSession() as session:
            from com.sun.star.table.CellContentType import EMPTY, TEXT
            from com.sun.star.util.NumberFormat import DATE, PERCENT, TIME
            document = session.load_hidden(path)
            try:
                sheet = document.getSheets().getByIndex(0)
                formats = document.getNumberFormats()
                cursor = sheet.createCursor()
                cursor.gotoEndOfUsedArea(False)
                end = cursor.getRangeAddress()
                cells = {}
                for row in range(end.EndRow + 1):
                    for col in range(end.EndColumn + 1):
                        cell = sheet.getCellByPosition(col, row)
                        kind = cell.getType()
                        if kind == EMPTY:
                            continue
                        if kind == TEXT:
                            cells[(row, col)] = Seen("text", cell.getString())
                            continue
                        format_type = formats.getByKey(cell.NumberFormat).Type
                        is_date = bool(format_type & (DATE | TIME))
                        cells[(row, col)] = Seen("date" if is_date else "number", cell.getValue(),
                                                 bool(format_type & PERCENT))
                return cells
            finally:
                close(document)
    except ReaderMissing as error:
        reader_missing("LibreOffice", str(error))


def read_gnumeric(path, file_format):
    ssconvert = shutil.which("ssconvert")
    if ssconvert is None:
        reader_missing("Gnumeric", "ssconvert not found (Debian package gnumeric)")
    with tempfile.TemporaryDirectory(prefix="folharo-gnumeric-") as scratch:
        native = pathlib.Path(scratch) / "sheet.gnumeric"
        result = subprocess.run([ssconvert, path, str(native)], capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or not native.exists():
            fail("Gnumeric", f"ssconvert exited with {result.returncode}: {result.stderr.strip()[-500:]}")
        root = ElementTree.fromstring(gzip.decompress(native.read_bytes()))
    ns = {"gnm": "http://www.gnumeric.org/v10.dtd"}
    sheet = root.find("gnm:Sheets/gnm:Sheet", ns)
    regions = []
    for region in sheet.findall("gnm:Styles/gnm:StyleRegion", ns):
        style = region.find("gnm:Style", ns)
        bounds = tuple(int(region.get(k)) for k in ("startRow", "startCol", "endRow", "endCol"))
        regions.append((bounds, style.get("Format", "General")))

    def format_of(row, col):
        for (r0, c0, r1, c1), text in regions:
            if r0 <= row <= r1 and c0 <= col <= c1:
                return text
        return "General"

    cells = {}
    for cell in sheet.findall("gnm:Cells/gnm:Cell", ns):
        row, col = int(cell.get("Row")), int(cell.get("Col"))
        value_type = cell.get("ValueType")
        if value_type == "60":
            cells[(row, col)] = Seen("text", cell.text or "")
        elif value_type in ("30", "40"):
            shown = format_of(row, col).lower()
            is_date = any(part in shown for part in ("yy", "dd", "hh", "mm:"))
            cells[(row, col)] = Seen("date" if is_date else "number", float(cell.text), "%" in shown)
        else:
            cells[(row, col)] = Seen(f"type {value_type}", cell.text)
    return cells


READERS = {"xlrd": ("xlrd", read_xlrd), "libreoffice": ("LibreOffice", read_libreoffice),
           "gnumeric": ("Gnumeric", read_gnumeric)}


def check_rows(path, rows):
    import xlrd
    with open(os.devnull, "w") as quiet:
        sheet = xlrd.open_workbook(path, logfile=quiet).sheet_by_index(0)
    mismatches = []
    if (sheet.nrows, sheet.ncols) != (rows, 1):
        mismatches.append(f"used range is {sheet.nrows} rows x {sheet.ncols} columns, expected {rows} x 1")
    if sheet.nrows and sheet.cell_value(0, 0) != "n":
        mismatches.append(f"A1 is {sheet.cell_value(0, 0)!r}, expected the header 'n'")
    wrong = [r for r in range(1, min(rows, sheet.nrows)) if sheet.cell_value(r, 0) != r]
    if wrong:
        mismatches.append(f"{len(wrong)} data rows hold another number, the first row {wrong[0] + 1}")
    report_mismatches("xlrd", mismatches, f"{rows} rows of {path}")
    return 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "rows":
        return check_rows(sys.argv[2], int(sys.argv[3]))
    if len(sys.argv) != 4 or sys.argv[1] not in READERS or sys.argv[3] not in ("biff2", "biff8"):
        print(__doc__, file=sys.stderr)
        return 2
    name, read = READERS[sys.argv[1]]
    path, file_format = sys.argv[2], sys.argv[3]
    try:
        cells = read(path, file_format)
    except SystemExit:
        raise
    except Exception as error:
        fail(name, f"cannot open {path}: {error}")
    report_mismatches(name, compare(cells), f"{len(CELLS)} cells of a {file_format} file from folharo-convert")
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["libreoffice"]:
        import signal
        signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    sys.exit(main())
