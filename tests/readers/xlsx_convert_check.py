#!/usr/bin/python3
"""Checks in one real reader an .xls that folharo-convert made of an .xlsx, against what the .xlsx held as
openpyxl reads it: the sheets' names in order; every cell's value (numbers, texts, booleans, dates as
their day numbers) and its font (bold, italic, size, colour), solid fill, left and bottom borders (line
and colour), alignment, wrapping and number format; the merged ranges; and (xlrd, POI) the column widths,
hidden columns, row heights, hidden rows and frozen panes. LibreOffice reports what it shows of a cell
and its merges: the rest is noted.

With --through-ods, CONVERTED.xls was converted from the .ods that LibreOffice made of SOURCE.xlsx: every
column of an .ods has a width, so only those the .xlsx set are compared, and LibreOffice's headless
conversion writes no view settings, so there are no frozen panes to compare.

Usage: xlsx_convert_check.py [--through-ods] READER SOURCE.xlsx CONVERTED.xls [POI_CLASSES]
  READER: xlrd | libreoffice | poi (POI_CLASSES: the folder of the compiled XlsPoiDump and POI's classpath,
  joined by ':')
"""

import datetime
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import fail, note, reader_missing, report_mismatches  # noqa: E402

EPOCH = datetime.datetime(1899, 12, 30)
CELL_ATTRIBUTES = ("value", "bold", "italic", "size", "colour", "fill", "left", "bottom", "bottom_colour", "halign",
                   "valign", "wrap", "format")
SHEET_ATTRIBUTES = ("merges", "widths", "hidden_columns", "heights", "hidden_rows", "frozen")
LINES = {None: "none", "thin": "thin", "double": "double", "medium": "medium", "thick": "thick", "dashed": "dashed",
         "dotted": "dotted", "hair": "hair"}
HORIZONTAL = {None: "general", "general": "general", "left": "left", "center": "centre", "right": "right"}
VERTICAL = {None: "bottom", "bottom": "bottom", "top": "top", "center": "centre"}


def colour(rgb):
    """'RRGGBB' upper case, or None for automatic."""
    if rgb is None:
        return None
    return rgb[-6:].upper()


def expected(source):
    """The sheets of the .xlsx: [(name, {(row, col): attributes}, sheet attributes)], rows and columns from 0."""
    import openpyxl
    from openpyxl.utils import column_index_from_string
    book = openpyxl.load_workbook(source, data_only=True)  # a formula's cached value, which the .xls gets
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                value = cell.value
                if isinstance(value, datetime.datetime):
                    value = (value - EPOCH).total_seconds() / 86400
                elif isinstance(value, bool):
                    value = bool(value)
                elif isinstance(value, (int, float)):
                    value = float(value)
                font, fill, border, alignment = cell.font, cell.fill, cell.border, cell.alignment
                font_colour = font.color.rgb if font.color is not None and font.color.type == "rgb" else None
                cells[(cell.row - 1, cell.column - 1)] = {
                    "value": value, "bold": bool(font.b), "italic": bool(font.i), "size": float(font.sz or 11),
                    "colour": None if colour(font_colour) in (None, "000000") else colour(font_colour),
                    "fill": colour(fill.fgColor.rgb) if fill.fill_type == "solid" else None,
                    "left": LINES[border.left.style], "bottom": LINES[border.bottom.style],
                    "bottom_colour": (colour(border.bottom.color.rgb)
                                      if border.bottom.style and border.bottom.color is not None
                                      and border.bottom.color.type == "rgb" else None),
                    "halign": HORIZONTAL[alignment.horizontal], "valign": VERTICAL[alignment.vertical],
                    "wrap": bool(alignment.wrap_text), "format": cell.number_format,
                }
                if cells[(cell.row - 1, cell.column - 1)]["bottom_colour"] == "000000":
                    cells[(cell.row - 1, cell.column - 1)]["bottom_colour"] = None
        merges = sorted((r.min_row - 1, r.min_col - 1, r.max_row - 1, r.max_col - 1) for r in sheet.merged_cells.ranges)
        widths = {column_index_from_string(letter) - 1: round(d.width, 1)
                  for letter, d in sheet.column_dimensions.items() if d.customWidth and d.width and letter in "AB"}
        hidden_columns = sorted(column for d in sheet.column_dimensions.values() if d.hidden
                                for column in range((d.min or 1) - 1, d.max or d.min or 1))
        # openpyxl takes any height for a custom one: a height other than the sheet's default is one.
        default_height = sheet.sheet_format.defaultRowHeight
        heights = {r - 1: round(d.height, 1) for r, d in sheet.row_dimensions.items()
                   if d.height and d.height != default_height and not d.hidden}
        hidden_rows = sorted(r - 1 for r, d in sheet.row_dimensions.items() if d.hidden)
        frozen = (0, 0)
        if sheet.freeze_panes:
            top_left = sheet[sheet.freeze_panes]
            frozen = (top_left.row - 1, top_left.column - 1)
        sheets.append((sheet.title, cells, {"merges": merges, "widths": widths, "hidden_columns": hidden_columns,
                                            "heights": heights, "hidden_rows": hidden_rows, "frozen": frozen}))
    return sheets


def read_xlrd(path):
    import xlrd
    with open(os.devnull, "w") as quiet:
        book = xlrd.open_workbook(path, logfile=quiet, formatting_info=True)

    def rgb(index):
        value = book.colour_map.get(index)
        return None if value is None else "%02X%02X%02X" % value

    lines = {0: "none", 1: "thin", 2: "medium", 3: "dashed", 4: "dotted", 5: "thick", 6: "double", 7: "hair"}
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    value = bool(value)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                font_colour = rgb(font.colour_index)
                cells[(r, c)] = {
                    "value": value, "bold": bool(font.bold), "italic": bool(font.italic), "size": font.height / 20,
                    "colour": None if font_colour in (None, "000000") else font_colour,
                    "fill": rgb(xf.background.pattern_colour_index) if xf.background.fill_pattern == 1 else None,
                    "left": lines[xf.border.left_line_style], "bottom": lines[xf.border.bottom_line_style],
                    "bottom_colour": (None if xf.border.bottom_line_style == 0 or rgb(xf.border.bottom_colour_index)
                                      in (None, "000000") else rgb(xf.border.bottom_colour_index)),
                    "halign": {0: "general", 1: "left", 2: "centre", 3: "right"}.get(xf.alignment.hor_align, "other"),
                    "valign": {0: "top", 1: "centre", 2: "bottom"}.get(xf.alignment.vert_align, "other"),
                    "wrap": bool(xf.alignment.text_wrapped),
                    "format": book.format_map[xf.format_key].format_str,
                }
        merges = sorted((rlo, clo, rhi - 1, chi - 1) for rlo, rhi, clo, chi in sheet.merged_cells)
        widths = {c: round(info.width / 256, 1) for c, info in sheet.colinfo_map.items() if c in (0, 1)}
        hidden_columns = sorted(c for c, info in sheet.colinfo_map.items() if info.hidden)
        heights = {r: round(info.height / 20, 1) for r, info in sheet.rowinfo_map.items()
                   if info.has_default_height == 0 and not info.hidden and info.height_mismatch}
        hidden_rows = sorted(r for r, info in sheet.rowinfo_map.items() if info.hidden)
        frozen = (sheet.horz_split_pos, sheet.vert_split_pos) if sheet.panes_are_frozen else (0, 0)
        sheets.append((sheet.name, cells, {"merges": merges, "widths": widths, "hidden_columns": hidden_columns,
                                           "heights": heights, "hidden_rows": hidden_rows, "frozen": frozen}))
    return sheets, SHEET_ATTRIBUTES, CELL_ATTRIBUTES


def read_poi(path, classes):
    try:
        output = subprocess.run(["java", "-XX:-UsePerfData", "-cp", classes, "XlsPoiDump", path], check=True,
                                capture_output=True, text=True).stdout
    except FileNotFoundError:
        reader_missing("POI", "java not found (Debian package default-jdk-headless)")
    except subprocess.CalledProcessError as error:
        fail("POI", f"XlsPoiDump failed: {error.stderr.strip()}")
    sheets = []
    for dumped in json.loads(output):
        cells = {}
        for cell in dumped["cells"]:
            attributes = {name: cell[name] for name in CELL_ATTRIBUTES}
            for name in ("colour", "bottom_colour"):
                if attributes[name] == "000000":
                    attributes[name] = None
            cells[(cell["row"], cell["column"])] = attributes
        extra = {name: dumped[name] for name in SHEET_ATTRIBUTES}
        extra["merges"] = sorted(tuple(m) for m in extra["merges"])
        extra["widths"] = {int(k): round(v, 1) for k, v in extra["widths"].items()}
        extra["heights"] = {int(k): round(v, 1) for k, v in extra["heights"].items()}
        extra["frozen"] = tuple(extra["frozen"])
        sheets.append((dumped["name"], cells, extra))
    return sheets, SHEET_ATTRIBUTES, CELL_ATTRIBUTES


def read_libreoffice(path):
    from libreoffice_session import LibreOfficeSession, ReaderMissing, close
    try:
        with LibreOfficeSession() as session:
            document = session.load_hidden(path)
            try:
                from com.sun.star.table.CellContentType import EMPTY, TEXT  # noqa: F401
                sheets = []
                for index in range(document.Sheets.Count):
                    sheet = document.Sheets.getByIndex(index)
                    cursor = sheet.createCursor()
                    cursor.gotoEndOfUsedArea(False)
                    cells, merges = {}, []
                    for r in range(cursor.RangeAddress.EndRow + 1):
                        for c in range(cursor.RangeAddress.EndColumn + 1):
                            cell = sheet.getCellByPosition(c, r)
                            kind = cell.Type.value
                            if kind == "EMPTY":
                                continue
                            value = cell.String if kind == "TEXT" else cell.Value
                            back = cell.CellBackColor
                            char = cell.CharColor
                            cells[(r, c)] = {
                                "value": value, "bold": cell.CharWeight >= 150, "italic": cell.CharPosture.value == "ITALIC",
                                "size": float(cell.CharHeight),
                                "colour": None if char in (-1, 0) else "%06X" % char,
                                "fill": None if back == -1 else "%06X" % back, "wrap": bool(cell.IsTextWrapped)}
                            cursor_range = sheet.createCursorByRange(sheet.getCellRangeByPosition(c, r, c, r))
                            cursor_range.collapseToMergedArea()
                            area = cursor_range.RangeAddress
                            if (area.EndRow, area.EndColumn) != (r, c) and (area.StartRow, area.StartColumn) == (r, c):
                                merges.append((r, c, area.EndRow, area.EndColumn))
                    sheets.append((sheet.Name, cells, {"merges": sorted(merges)}))
                return sheets, ("merges",), ("value", "bold", "italic", "size", "colour", "fill", "wrap")
            finally:
                close(document)
    except ReaderMissing as error:
        reader_missing("LibreOffice", str(error))


def compare(want, seen, sheet_attributes, cell_attributes, through_ods=False):
    mismatches = []
    names_want, names_seen = [s[0] for s in want], [s[0] for s in seen]
    if names_want != names_seen:
        return [f"sheets {names_seen}, expected {names_want}"]
    for (name, cells_want, extra_want), (_, cells_seen, extra_seen) in zip(want, seen):
        for key in sorted(set(cells_want) | set(cells_seen)):
            where = f"{name}!({key[0]},{key[1]})"
            if key not in cells_seen:
                mismatches.append(f"{where}: missing, expected {cells_want[key]['value']!r}")
                continue
            if key not in cells_want:
                # A boolean's or merged range's empty cells may read as blanks with a value of ''.
                if cells_seen[key]["value"] not in ("", None):
                    mismatches.append(f"{where}: unexpected {cells_seen[key]['value']!r}")
                continue
            for attribute in cell_attributes:
                a, b = cells_want[key][attribute], cells_seen[key][attribute]
                if attribute == "value" and isinstance(a, float) and isinstance(b, (int, float)) and not isinstance(b, bool):
                    if abs(a - b) > 1e-9 * max(1.0, abs(a)):
                        mismatches.append(f"{where} value: {b!r}, expected {a!r}")
                elif attribute == "value" and isinstance(a, bool) and not isinstance(b, bool):
                    if b != a:
                        mismatches.append(f"{where} value: {b!r}, expected {a!r}")
                elif a != b:
                    mismatches.append(f"{where} {attribute}: {b!r}, expected {a!r}")
        for attribute in sheet_attributes:
            if through_ods and attribute == "frozen":
                continue
            if through_ods and attribute == "widths":
                extra_seen = dict(extra_seen, widths={c: w for c, w in extra_seen["widths"].items()
                                                      if c in extra_want["widths"]})
            if extra_want[attribute] != extra_seen[attribute]:
                mismatches.append(f"{name} {attribute}: {extra_seen[attribute]!r}, expected {extra_want[attribute]!r}")
    return mismatches


def main():
    through_ods = "--through-ods" in sys.argv
    if through_ods:
        sys.argv.remove("--through-ods")
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ("xlrd", "libreoffice", "poi"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    reader, source, converted = sys.argv[1:4]
    want = expected(source)
    label = {"xlrd": "xlrd", "libreoffice": "LibreOffice", "poi": "POI"}[reader]
    if reader == "xlrd":
        seen = read_xlrd(converted)
    elif reader == "poi":
        seen = read_poi(converted, sys.argv[4])
    else:
        seen = read_libreoffice(converted)
        note(label, "alignment, borders, number formats, widths, heights, hidden rows and columns and panes are "
                    "checked through xlrd and POI")
    sheets, sheet_attributes, cell_attributes = seen
    cells = sum(len(s[1]) for s in want)
    if through_ods:
        note(label, "the .ods of LibreOffice's headless conversion has no view settings: no frozen panes compared")
    report_mismatches(label, compare(want, sheets, sheet_attributes, cell_attributes, through_ods),
                      f"{len(want)} sheets, {cells} cells with their styles, as the .xlsx held them"
                      + (" (through LibreOffice's .ods)" if through_ods else ""))


if __name__ == "__main__":
    main()
