#!/usr/bin/python3
"""Converts the workbook of write-styled-workbook to Gnumeric's own XML with ssconvert and compares it with
expected_workbook.py: sheet names and the selected sheet; every cell's value type, value and the style that
covers it (number format, font name, size, bold, italic, underline, strike-out and colour, alignment, wrap,
indent, rotation, each border's line and colour, fill colour); merged ranges, frozen panes, column widths and
hidden columns, row heights and hidden rows.

Usage: gnumeric_workbook_check.py FILE.xls
"""

import dataclasses
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from expected_workbook import ACTIVE_SHEET, BLACK, DEFAULT_ROW_HEIGHT, LINE_STYLES, SHEETS, Font, Line, Style, \
    address, column_letters, style_differences
from gnumeric_check import NS, WIDTH_SPREAD, Styles, to_gnumeric_xml
from reader_report import fail, note, report_mismatches

READER = "Gnumeric"
HORIZONTAL = {"GNM_HALIGN_GENERAL": "general", "GNM_HALIGN_LEFT": "left", "GNM_HALIGN_CENTER": "centre",
              "GNM_HALIGN_RIGHT": "right"}
VERTICAL = {"GNM_VALIGN_TOP": "top", "GNM_VALIGN_CENTER": "centre", "GNM_VALIGN_BOTTOM": "bottom"}
UNDERLINE = {"0": "none", "1": "single", "2": "double"}
# Gnumeric's value types: boolean, integer, float, error, string.
# Gnumeric reads the built-in date format 14 as the system's short date, under that locale's tag.
FORMAT_AS_READ = {"m/d/yy": "[$-f8f2]m/d/yy"}
VALUE_TYPES = {"boolean": {"20"}, "number": {"30", "40"}, "date": {"30", "40"}, "error": {"50"}, "text": {"60"}}


def rgb(text):
    """Gnumeric's colour "RRRR:GGGG:BBBB" (16 bits a channel, hexadecimal) as 0xRRGGBB."""
    red, green, blue = (int(part, 16) >> 8 for part in text.split(":"))
    return red << 16 | green << 8 | blue


def style_of(style):
    font = style.find("gnm:Font", NS)
    borders = style.find("gnm:StyleBorder", NS)

    def line(side):
        element = None if borders is None else borders.find(f"gnm:{side}", NS)
        if element is None or element.get("Style") == "0":
            return Line()
        number = int(element.get("Style"))
        return Line(LINE_STYLES[number] if number < len(LINE_STYLES) else f"style {number}", rgb(element.get("Color")))

    rotation = int(style.get("Rotation"))
    return Style(format=style.get("Format"),
                 font=Font(font.text, float(font.get("Unit")), font.get("Bold") != "0", font.get("Italic") != "0",
                           UNDERLINE.get(font.get("Underline"), font.get("Underline")),
                           font.get("StrikeThrough") != "0", rgb(style.get("Fore"))),
                 horizontal=HORIZONTAL.get(style.get("HAlign"), style.get("HAlign")),
                 vertical=VERTICAL.get(style.get("VAlign"), style.get("VAlign")), wrap=style.get("WrapText") == "1",
                 indent=int(style.get("Indent")), rotation=rotation if rotation <= 180 else rotation - 360,
                 left=line("Left"), right=line("Right"), top=line("Top"), bottom=line("Bottom"),
                 fill=rgb(style.get("Back")) if style.get("Shade") == "1" else None)


def as_gnumeric_shows(style):
    """Gnumeric keeps no automatic colour (it shows automatic text and lines black), and tags the short date."""
    lines = {side: dataclasses.replace(line, colour=BLACK if line.colour is None else line.colour)
             for side, line in style.borders().items()}
    font = dataclasses.replace(style.font, colour=BLACK if style.font.colour is None else style.font.colour)
    return dataclasses.replace(style, format=FORMAT_AS_READ.get(style.format, style.format), font=font, **lines)


def cell_position(reference):
    letters = reference.rstrip("0123456789")
    col = 0
    for letter in letters:
        col = col * 26 + ord(letter) - ord("A") + 1
    return int(reference[len(letters):]) - 1, col - 1


def sheet_mismatches(sheet, want):
    mismatches = []
    styles = Styles(sheet)
    found = {(int(c.get("Row")), int(c.get("Col"))): c for c in sheet.iterfind("gnm:Cells/gnm:Cell", NS)}
    for (row, col), cell in sorted(found.items()):
        if (row, col) not in want.cells or want.cells[(row, col)].kind == "blank":
            mismatches.append(f"{want.name}!{address(row, col)} should be empty, holds {cell.text!r}")
    for (row, col), expected in sorted(want.cells.items()):
        where = f"{want.name}!{address(row, col)}"
        cell = found.get((row, col))
        if expected.kind != "blank":
            if cell is None:
                mismatches.append(f"{where} is missing")
                continue
            value_type, content = cell.get("ValueType"), cell.text or ""
            if value_type not in VALUE_TYPES[expected.kind]:
                mismatches.append(f"{where} value type is {value_type!r}, expected one of {VALUE_TYPES[expected.kind]}")
            elif expected.kind in ("number", "date"):
                number = expected.serial() if expected.kind == "date" else expected.value
                if abs(float(content) - number) > 1e-9:
                    mismatches.append(f"{where} value is {content}, expected {number!r}")
            else:
                shown = {"boolean": "TRUE" if expected.value else "FALSE"}.get(expected.kind, expected.value)
                if content != shown:
                    mismatches.append(f"{where} value is {content!r}, expected {shown!r}")
        style = styles.at(row, col)
        if style is None:
            mismatches.append(f"{where}: no single style region covers the cell")
            continue
        mismatches += [f"{where} {d}" for d in style_differences(style_of(style), as_gnumeric_shows(expected.style))]

    merges = sorted((*cell_position(m.text.split(":")[0]), *cell_position(m.text.split(":")[1]))
                    for m in sheet.iterfind("gnm:MergedRegions/gnm:Merge", NS))
    if merges != sorted(want.merges):
        mismatches.append(f"{want.name} merged ranges is {merges}, expected {sorted(want.merges)}")

    freeze = sheet.find("gnm:SheetLayout/gnm:FreezePanes", NS)
    frozen = (0, 0)
    if freeze is not None:
        (top, left), (row, col) = (cell_position(freeze.get(n)) for n in ("FrozenTopLeft", "UnfrozenTopLeft"))
        frozen = (row - top, col - left)
    if frozen != want.frozen:
        mismatches.append(f"{want.name} frozen panes (rows, columns) is {frozen}, expected {want.frozen}")

    columns = {int(c.get("No")) + i: c for c in sheet.iterfind("gnm:Cols/gnm:ColInfo", NS)
               for i in range(int(c.get("Count", "1")))}
    hidden = {c for c, info in columns.items() if info.get("Hidden") == "1"}
    if hidden != want.hidden_columns:
        mismatches.append(f"{want.name} hidden columns is {sorted(hidden)}, expected {sorted(want.hidden_columns)}")
    if want.column_widths:
        per_character = {c: float(columns[c].get("Unit")) / chars if c in columns else 0
                         for c, chars in want.column_widths.items()}
        low, high = min(per_character.values()), max(per_character.values())
        if low <= 0 or high > low * (1 + WIDTH_SPREAD):
            widths = {column_letters(c): columns[c].get("Unit") if c in columns else None for c in want.column_widths}
            mismatches.append(f"{want.name} column widths (points) {widths} are not {want.column_widths} characters"
                              " at one width per character")

    rows_element = sheet.find("gnm:Rows", NS)
    rows = {int(r.get("No")) + i: r for r in rows_element.iterfind("gnm:RowInfo", NS)
            for i in range(int(r.get("Count", "1")))}
    hidden = {r for r, info in rows.items() if info.get("Hidden") == "1"}
    if hidden != want.hidden_rows:
        mismatches.append(f"{want.name} hidden rows is {sorted(hidden)}, expected {sorted(want.hidden_rows)}")
    default = float(rows_element.get("DefaultSizePts"))
    for row in range(want.last_row + 1):
        points = float(rows[row].get("Unit")) if row in rows else default
        expected = want.row_heights.get(row, DEFAULT_ROW_HEIGHT)
        if points != expected:
            mismatches.append(f"{want.name} row {row + 1} height is {points} points, expected {expected}")
    return mismatches


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    workbook = to_gnumeric_xml(path)
    sheets = workbook.findall("gnm:Sheets/gnm:Sheet", NS)
    if not sheets:
        fail(READER, f"ssconvert found no sheet in {path}")
    mismatches = []
    names = [sheet.find("gnm:Name", NS).text for sheet in sheets]
    if names != [s.name for s in SHEETS]:
        mismatches.append(f"sheet names is {names}, expected {[s.name for s in SHEETS]}")
    ui = workbook.find("gnm:UIData", NS)
    selected = None if ui is None else int(ui.get("SelectedTab"))
    if selected != ACTIVE_SHEET:
        mismatches.append(f"selected sheet is {selected}, expected {ACTIVE_SHEET}")
    for sheet, name in zip(sheets, names):
        if any(s.name == name for s in SHEETS):
            mismatches += sheet_mismatches(sheet, next(s for s in SHEETS if s.name == name))
    note(READER, "the autofilter, page breaks, protection and page setup are not compared here"
                 " (LibreOffice and POI compare them)")
    note(READER, "Gnumeric keeps no automatic colour: automatic text and lines are compared as black")
    note(READER, "Gnumeric reads the built-in date format 14 as the system's short date [$-f8f2]m/d/yy")
    note(READER, "Gnumeric keeps no blank cells: their styles are checked, not that they exist")
    cells = sum(len(s.cells) for s in SHEETS)
    report_mismatches(READER, mismatches, f"{len(SHEETS)} sheets, {cells} cells with their styles, merged ranges,"
                                          f" frozen panes, columns, rows and the selected sheet of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
