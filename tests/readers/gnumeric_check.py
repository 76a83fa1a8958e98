#!/usr/bin/python3
"""Converts a worksheet to Gnumeric's own XML with ssconvert and checks it against the calls that wrote it.

For every cell: its value, and the style Gnumeric gives it: number format, font (name, size, bold, italic,
underline, strike-out), horizontal alignment, borders, shading, locked and hidden; that no other cell exists;
then column widths, row heights, margins, header, footer, gridlines, protection and page breaks.

Usage: gnumeric_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import gzip
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from expected_sheet import column_letters
from reader_report import arguments, fail, note, reader_missing, report_mismatches

READER = "Gnumeric"
NS = {"gnm": "http://www.gnumeric.org/v10.dtd"}
HORIZONTAL = {"general": "GNM_HALIGN_GENERAL", "left": "GNM_HALIGN_LEFT", "centre": "GNM_HALIGN_CENTER",
              "right": "GNM_HALIGN_RIGHT", "fill": "GNM_HALIGN_FILL"}
TEXT_VALUE, NUMBER_VALUES = "60", ("30", "40")  # Gnumeric's value types: string; integer, float
POINTS_PER_INCH = 72
WIDTH_SPREAD = 0.02


def yes(flag):
    return "yes" if flag else "no"


def to_gnumeric_xml(path):
    ssconvert = shutil.which("ssconvert")
    if ssconvert is None:
        reader_missing(READER, "ssconvert not found (Debian package gnumeric)")
    with tempfile.TemporaryDirectory(prefix="folharo-gnumeric-") as scratch:
        converted = pathlib.Path(scratch) / "sheet.gnumeric"
        result = subprocess.run([ssconvert, "--export-type=Gnumeric_XmlIO:sax", path, str(converted)],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or not converted.exists():
            fail(READER, f"ssconvert exited with {result.returncode}: {result.stderr.strip()[-500:]}")
        data = converted.read_bytes()
    return ElementTree.fromstring(gzip.decompress(data) if data[:2] == b"\x1f\x8b" else data)


class Styles:
    """The style regions of a sheet: the style that covers a cell."""

    def __init__(self, sheet):
        self._regions = []
        for region in sheet.iterfind("gnm:Styles/gnm:StyleRegion", NS):
            bounds = tuple(int(region.get(name)) for name in ("startRow", "endRow", "startCol", "endCol"))
            self._regions.append((bounds, region.find("gnm:Style", NS)))

    def at(self, row, col):
        covering = [style for (top, bottom, left, right), style in self._regions
                    if top <= row <= bottom and left <= col <= right]
        return covering[0] if len(covering) == 1 else None


def cell_differences(cell, style, want):
    differences = []

    def compare(what, got, expected):
        if got != expected:
            differences.append(f"{what} is {got!r}, expected {expected!r}")

    value_type, content = cell.get("ValueType"), cell.text or ""
    if want.text is not None:
        compare("value type", value_type, TEXT_VALUE)
        compare("text", content, want.text)
    elif value_type not in NUMBER_VALUES:
        differences.append(f"value type is {value_type!r} ({content!r}), expected a number")
    else:
        compare("value", float(content), want.number)
    if style is None:
        differences.append("no single style region covers the cell")
        return differences
    compare("number format", style.get("Format"), want.format)
    font = style.find("gnm:Font", NS)
    compare("font name", font.text, want.font.name)
    compare("font size", float(font.get("Unit")), float(want.font.points))
    compare("bold", yes(font.get("Bold") != "0"), yes(want.font.bold))
    compare("italic", yes(font.get("Italic") != "0"), yes(want.font.italic))
    compare("underlined", yes(font.get("Underline") != "0"), yes(want.font.underline))
    compare("struck out", yes(font.get("StrikeThrough") != "0"), yes(want.font.strikeout))
    compare("horizontal alignment", style.get("HAlign"), HORIZONTAL[want.halign])
    borders = style.find("gnm:StyleBorder", NS)
    for side in ("left", "right", "top", "bottom"):
        line = None if borders is None else borders.find(f"gnm:{side.capitalize()}", NS)
        compare(f"{side} border", yes(line is not None and line.get("Style") != "0"), yes(want.borders[side]))
    compare("shaded", yes(style.get("Shade") != "0"), yes(want.shaded))
    compare("locked", yes(style.get("Locked") == "1"), yes(want.locked))
    compare("formula hidden", yes(style.get("Hidden") == "1"), yes(want.hidden))
    return differences


def page_mismatches(sheet, expected, file_format):
    mismatches = []
    info = sheet.find("gnm:PrintInformation", NS)

    columns = {int(c.get("No")) + i: float(c.get("Unit"))
               for c in sheet.iterfind("gnm:Cols/gnm:ColInfo", NS) for i in range(int(c.get("Count", "1")))}
    if expected.column_widths:
        if not columns and file_format == "biff2":
            note(READER, "Gnumeric reads no column widths (COLWIDTH) from BIFF2 files: not checked here"
                         " (LibreOffice and xlrd check them)")
        else:
            per_character = {col: columns.get(col, 0) / chars for col, chars in expected.column_widths.items() if chars}
            low, high = min(per_character.values()), max(per_character.values())
            if low <= 0 or high > low * (1 + WIDTH_SPREAD):
                mismatches.append(f"column widths (points) are {columns}, expected {expected.column_widths}"
                                  f" characters at one width per character")

    rows_element = sheet.find("gnm:Rows", NS)
    heights = {int(r.get("No")) + i: float(r.get("Unit"))
               for r in rows_element.iterfind("gnm:RowInfo", NS) for i in range(int(r.get("Count", "1")))}
    for row, points in expected.row_heights.items():
        if heights.get(row) != float(points):
            mismatches.append(f"row {row + 1} is {heights.get(row)} points high, expected {points}")
    if expected.default_row_height is not None:
        default = float(rows_element.get("DefaultSizePts"))
        if default != float(expected.default_row_height):
            mismatches.append(f"default row height is {default} points, expected {expected.default_row_height}")

    for side, inches in expected.margins.items():
        margin = info.find(f"gnm:Margins/gnm:{side}", NS)
        points = None if margin is None else float(margin.get("Points"))
        if points is None or abs(points - inches * POINTS_PER_INCH) > 0.01:
            mismatches.append(f"{side} margin is {points} points, expected {inches} inches")

    for what, text in (("Header", expected.header), ("Footer", expected.footer)):
        element = info.find(f"gnm:{what}", NS)
        shown = "" if element is None else "".join(element.get(part, "") for part in ("Left", "Middle", "Right"))
        if shown != (text or ""):
            mismatches.append(f"{what.lower()} is {shown!r}, expected {text!r}")

    if expected.print_gridlines is not None:
        grid = info.find("gnm:grid", NS)
        printed = grid is not None and grid.get("value") == "1"
        if printed != expected.print_gridlines:
            mismatches.append(f"gridlines printed: {yes(printed)}, expected {yes(expected.print_gridlines)}")
    if expected.protected is not None:
        protected = sheet.get("Protected") == "1"
        if protected != expected.protected:
            mismatches.append(f"sheet protected: {yes(protected)}, expected {yes(expected.protected)}")
    breaks = [int(b.get("pos")) for b in info.iterfind("gnm:hPageBreaks/gnm:break", NS) if b.get("type") == "manual"]
    if breaks != expected.page_breaks:
        mismatches.append(f"page breaks before rows (0-based) {breaks}, expected {expected.page_breaks}")
    return mismatches


def main():
    path, expected, file_format = arguments(__doc__)
    workbook = to_gnumeric_xml(path)
    sheet = workbook.find("gnm:Sheets/gnm:Sheet", NS)
    if sheet is None:
        fail(READER, f"ssconvert found no sheet in {path}")
    styles = Styles(sheet)

    mismatches = []
    found = {}
    for cell in sheet.iterfind("gnm:Cells/gnm:Cell", NS):
        found[(int(cell.get("Row")), int(cell.get("Col")))] = cell
    for (row, col), cell in sorted(found.items()):
        if (row, col) not in expected.cells:
            mismatches.append(f"{column_letters(col)}{row + 1} should be empty, holds {cell.text!r}")
    for key, want in sorted(expected.cells.items()):
        cell = found.get(key)
        if cell is None:
            mismatches.append(f"{want.address} is missing, expected {want.shown!r}")
            continue
        differences = cell_differences(cell, styles.at(*key), want)
        if differences:
            mismatches.append(f"{want.address}: " + "; ".join(differences))
    mismatches += page_mismatches(sheet, expected, file_format)
    texts = sum(1 for cell in expected.cells.values() if cell.text is not None)
    report_mismatches(READER, mismatches,
                      f"{len(expected.cells)} cells ({texts} texts) with their styles and the page set-up of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
