#!/usr/bin/python3
"""Checks in one real reader a workbook that folharo-convert --sheets made of a header "n" and the rows
1..ROWS-1: the sheets' names, the header on each, every data row once and in order, and on each sheet a
frozen header row (xlrd; LibreOffice opens the file without a view, which has no panes to report) and a
filter over the header and the sheet's rows when asked.

Usage: convert_sheets_check.py READER FILE.xls ROWS [--frozen] [--filtered] NAME...
  READER: xlrd | libreoffice
"""

import os
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import fail, reader_missing, report_mismatches  # noqa: E402 (after the bytecode switch)


class SheetSeen:
    """What a reader found in one sheet: its name, its column A, whether row 1 is frozen (None when the
    reader cannot tell), and the filter's (first row, last row) from 0, or None."""

    def __init__(self, name, column, frozen, filtered):
        self.name, self.column, self.frozen, self.filtered = name, column, frozen, filtered


def read_xlrd(path):
    import xlrd
    with open(os.devnull, "w") as quiet:
        book = xlrd.open_workbook(path, logfile=quiet, formatting_info=True)
    filters = {}
    for name in book.name_obj_list:
        if name.name.lower() == "_filterdatabase" and name.result and name.result.value:
            area = name.result.value[0]
            filters[name.scope] = (area.rowxlo, area.rowxhi - 1)
    sheets = []
    for index, sheet in enumerate(book.sheets()):
        frozen = bool(sheet.panes_are_frozen) and sheet.horz_split_pos == 1 and sheet.vert_split_pos == 0
        sheets.append(SheetSeen(sheet.name, sheet.col_values(0), frozen, filters.get(index)))
    return sheets


def read_libreoffice(path):
    from libreoffice_session import LibreOfficeSession, ReaderMissing, close
    try:
        with LibreOfficeSession() as session:
            document = session.load_hidden(path)
            try:
                ranges = document.getPropertyValue("UnnamedDatabaseRanges")
                sheets = []
                for index in range(document.getSheets().getCount()):
                    sheet = document.getSheets().getByIndex(index)
                    cursor = sheet.createCursor()
                    cursor.gotoEndOfUsedArea(False)
                    end = cursor.getRangeAddress().EndRow
                    column = [row[0] for row in sheet.getCellRangeByPosition(0, 0, 0, end).getDataArray()]
                    frozen = None  # a hidden document has no view: its controller reports no panes
                    filtered = None
                    if ranges.hasByTable(index):
                        database = ranges.getByTable(index)
                        if database.AutoFilter:
                            area = database.getDataArea()
                            filtered = (area.StartRow, area.EndRow)
                    sheets.append(SheetSeen(sheet.getName(), column, frozen, filtered))
                return sheets
            finally:
                close(document)
    except ReaderMissing as error:
        reader_missing("LibreOffice", str(error))


BIFF8_LAST_ROW, LIBREOFFICE_LAST_ROW = 65535, 1048575

READERS = {"xlrd": ("xlrd", read_xlrd), "libreoffice": ("LibreOffice", read_libreoffice)}


def compare(sheets, rows, names, frozen, filtered):
    mismatches = []
    seen_names = [s.name for s in sheets]
    if seen_names != names:
        mismatches.append(f"sheets {seen_names}, expected {names}")
    data = []
    for s in sheets:
        if not s.column or s.column[0] != "n":
            mismatches.append(f"{s.name}: A1 is {s.column[:1]!r}, expected the header 'n'")
        data.extend(s.column[1:])
        if s.frozen is not None and s.frozen != frozen:
            mismatches.append(f"{s.name}: the header row is {'' if s.frozen else 'not '}frozen")
        want_filter = (0, len(s.column) - 1) if filtered else None
        # LibreOffice takes a filter down to the format's last row for one down to its own.
        if s.filtered and want_filter and s.filtered[1] == LIBREOFFICE_LAST_ROW and want_filter[1] == BIFF8_LAST_ROW:
            want_filter = s.filtered
        if s.filtered != want_filter:
            mismatches.append(f"{s.name}: filter over rows {s.filtered}, expected {want_filter}")
    if data != [float(r) for r in range(1, rows)]:
        wrong = next((k for k, (a, b) in enumerate(zip(data, range(1, rows))) if a != b), min(len(data), rows - 1))
        mismatches.append(f"{len(data)} data rows, expected {rows - 1} holding 1..{rows - 1} once each in order; "
                          f"the first difference at data row {wrong + 1}")
    return mismatches


def main():
    arguments = sys.argv[1:]
    frozen = "--frozen" in arguments
    filtered = "--filtered" in arguments
    arguments = [a for a in arguments if a not in ("--frozen", "--filtered")]
    if len(arguments) < 4 or arguments[0] not in READERS:
        print(__doc__, file=sys.stderr)
        return 2
    name, read = READERS[arguments[0]]
    path, rows, names = arguments[1], int(arguments[2]), arguments[3:]
    try:
        sheets = read(path)
    except SystemExit:
        raise
    except Exception as error:
        fail(name, f"cannot open {path}: {error}")
    report_mismatches(name, compare(sheets, rows, names, frozen, filtered),
                      f"{len(names)} sheets of {rows} rows of {path}")
    return 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["libreoffice"]:
        import signal
        signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    sys.exit(main())
