#!/usr/bin/python3
"""Opens a worksheet with xlrd (formatting_info=True, no encoding override) and checks it against the calls.

For every cell: its value and type (dates as dates), and the XF record xlrd resolves for it: number format
string, font (name, height, bold, italic, underline, strike-out), horizontal alignment, borders, shading,
locked and hidden; that nothing else is there; the code page; column widths, row heights and page breaks.

Usage: xlrd_check.py FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)
"""

import os
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import arguments, fail, note, reader_missing, report_mismatches

READER = "xlrd"
# What xlrd reports for each format: the BIFF versions it reads it as, and the code page the file names.
BIFF_VERSIONS = {"biff2": (20, 21), "biff8": (80,)}
CODEPAGES = {"biff2": 1252, "biff8": 1200}
HORIZONTAL = {"general": 0, "left": 1, "centre": 2, "right": 3, "fill": 4}


def yes(flag):
    return "yes" if flag else "no"


def cell_differences(book, sheet, row, col, want, xlrd):
    differences = []

    def compare(what, got, expected):
        if got != expected:
            differences.append(f"{what} is {got!r}, expected {expected!r}")

    cell = sheet.cell(row, col)
    if want.text is not None:
        compare("type", cell.ctype, xlrd.XL_CELL_TEXT)
        compare("text", cell.value, want.text)
    else:
        compare("type", cell.ctype, xlrd.XL_CELL_DATE if want.is_date else xlrd.XL_CELL_NUMBER)
        compare("value", cell.value, want.number)
    xf = book.xf_list[sheet.cell_xf_index(row, col)]
    compare("number format", book.format_map[xf.format_key].format_str, want.format)
    font = book.font_list[xf.font_index]
    compare("font name", font.name, want.font.name)
    compare("font height (twips)", font.height, want.font.points * 20)
    compare("bold", yes(font.bold), yes(want.font.bold))
    compare("italic", yes(font.italic), yes(want.font.italic))
    compare("underlined", yes(font.underlined), yes(want.font.underline))
    compare("struck out", yes(font.struck_out), yes(want.font.strikeout))
    compare("horizontal alignment", xf.alignment.hor_align, HORIZONTAL[want.halign])
    for side in ("left", "right", "top", "bottom"):
        compare(f"{side} border", yes(getattr(xf.border, f"{side}_line_style") != 0), yes(want.borders[side]))
    compare("shaded", yes(xf.background.fill_pattern != 0), yes(want.shaded))
    compare("locked", yes(xf.protection.cell_locked), yes(want.locked))
    compare("formula hidden", yes(xf.protection.formula_hidden), yes(want.hidden))
    return differences


def main():
    path, expected, file_format = arguments(__doc__)
    try:
        import xlrd
    except ImportError as error:
        reader_missing(READER, f"{error} (Debian package python3-xlrd)")

    with open(os.devnull, "w") as quiet:
        try:
            book = xlrd.open_workbook(path, formatting_info=True, logfile=quiet)
        except Exception as error:  # xlrd raises several kinds, a UnicodeDecodeError among them
            fail(READER, f"cannot open {path} without an encoding override: {error!r}")
    if book.biff_version not in BIFF_VERSIONS[file_format]:
        fail(READER, f"{path} read as BIFF version {book.biff_version}, expected {file_format}")
    sheet = book.sheet_by_index(0)

    mismatches = []
    if book.codepage != CODEPAGES[file_format]:
        mismatches.append(f"code page is {book.codepage}, expected {CODEPAGES[file_format]}")
    rows, cols = expected.last_row + 1, expected.last_col + 1
    if (sheet.nrows, sheet.ncols) != (rows, cols):
        mismatches.append(f"used range is {sheet.nrows} rows x {sheet.ncols} columns, expected {rows} x {cols}")
    for row in range(min(sheet.nrows, rows)):
        for col in range(min(sheet.ncols, cols)):
            want = expected.cells.get((row, col))
            if want is None:
                if sheet.cell(row, col).ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    mismatches.append(f"{xlrd.cellname(row, col)} should be empty, holds {sheet.cell(row, col).value!r}")
                continue
            differences = cell_differences(book, sheet, row, col, want, xlrd)
            if differences:
                mismatches.append(f"{want.address}: " + "; ".join(differences))

    widths = {col: info.width for col, info in sheet.colinfo_map.items()}
    expected_widths = {col: chars * 256 for col, chars in expected.column_widths.items()}
    if widths != expected_widths:
        mismatches.append(f"column widths (1/256 character) are {widths}, expected {expected_widths}")
    heights = {row: info.height for row, info in sheet.rowinfo_map.items() if row in expected.row_heights}
    expected_heights = {row: points * 20 for row, points in expected.row_heights.items()}
    if heights != expected_heights:
        mismatches.append(f"row heights (twips) are {heights}, expected {expected_heights}")
    breaks = [row for row, _, _ in sheet.horizontal_page_breaks]
    if breaks != expected.page_breaks:
        mismatches.append(f"page breaks before rows (0-based) {breaks}, expected {expected.page_breaks}")
    if expected.default_row_height is not None:
        if sheet.default_row_height is not None:
            if sheet.default_row_height != expected.default_row_height * 20:
                mismatches.append(f"default row height is {sheet.default_row_height} twips,"
                                  f" expected {expected.default_row_height * 20}")
        elif file_format == "biff2":
            note(READER, "xlrd ignores the 2-byte DEFAULTROWHEIGHT of BIFF2: default row height not checked")
        else:
            mismatches.append("xlrd reports no default row height")
    note(READER, "xlrd does not report margins, header, footer, printed gridlines or sheet protection:"
                 " not checked here")
    report_mismatches(READER, mismatches,
                      f"{len(expected.cells)} cells with their XF records, code page {book.codepage},"
                      f" widths, heights and page breaks of {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
