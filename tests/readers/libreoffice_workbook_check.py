#!/usr/bin/python3
"""Opens the workbook of write-styled-workbook in LibreOffice Calc over UNO and compares it with
expected_workbook.py: sheet names and the active sheet; every cell's type, value and style (number format,
font name, size, bold, italic, underline, strike-out and colour, horizontal and vertical alignment, wrap,
indent, rotation, each border's line and colour, fill colour); merged ranges, frozen panes, column widths and
hidden columns, row heights and hidden rows; autofilters, page breaks, sheet protection (refused with a wrong
password, lifted with the right one) and the page styles of the sheets given a page setup (orientation, paper,
scale or fit, margins, header, footer, title rows, gridlines, centring).

With PASSWORD the file is enciphered: it must open with it, and be refused without one and with a near miss.

Usage: libreoffice_workbook_check.py FILE.xls [PASSWORD]
"""

import dataclasses
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from expected_workbook import ACTIVE_SHEET, BLACK, DEFAULT_ROW_HEIGHT, SHEETS, Font, Line, Style, address, style_differences
from libreoffice_session import ANY_WIDTH_PER_CHARACTER, HEADER_LINE, HUNDREDTHS_MM_PER_INCH, \
    HUNDREDTHS_MM_PER_POINT, WIDTH_PER_CHARACTER, WIDTH_SPREAD, close, run
from reader_report import note, report_mismatches

READER = "LibreOffice"
AUTOMATIC = -1  # CharColor and CellBackColor of an automatic colour
BOLD_WEIGHT = 150  # com.sun.star.awt.FontWeight.BOLD
HORIZONTAL = {"STANDARD": "general", "LEFT": "left", "CENTER": "centre", "RIGHT": "right"}
VERTICAL = {0: "bottom", 1: "top", 2: "centre", 3: "bottom"}  # CellVertJustify2; STANDARD is the bottom
UNDERLINE = {0: "none", 1: "single", 2: "double"}  # com.sun.star.awt.FontUnderline
# The lines of Excel's border styles as LibreOffice's import draws them: (BorderLineStyle, LineWidth in 1/100 mm).
LINES = {(0, 2): "hair", (0, 26): "thin", (0, 62): "medium", (0, 88): "thick", (1, 26): "dotted",
         (14, 26): "dashed", (15, 88): "double"}
INDENT_STEP = 353  # 1/100 mm of ParaIndent for one indent level (10 points)
# LibreOffice reads the built-in date format 14 as its locale's short date (en-US in its own profile).
FORMAT_AS_READ = {"M/D/YY": "M/D/YYYY"}
# Paper sizes of the format's paper codes, in 1/100 mm (portrait), as LibreOffice gives them.
PAPER = {9: (21001, 29700)}
# The header and footer fields LibreOffice makes of the format's codes.
FIELD_CODES = {"Page": "&P", "Pages": "&N", "Date": "&D", "SheetName": "&A"}
# Error codes of LibreOffice's formula cells for the error values of BOOLERR.
ERRORS = {"#NULL!": 521, "#DIV/0!": 532, "#VALUE!": 519, "#REF!": 524, "#NAME?": 525, "#NUM!": 503, "#N/A": 32767}


def colour(value):
    return None if value == AUTOMATIC else value


def line(border):
    if border.LineWidth == 0:
        return Line()
    return Line(LINES.get((border.LineStyle, border.LineWidth), f"style {border.LineStyle} width {border.LineWidth}"),
                border.Color)


def cell_style(cell, formats):
    rotation = cell.RotateAngle // 100
    return Style(format=formats.getByKey(cell.NumberFormat).FormatString.upper(),
                 font=Font(cell.CharFontName, cell.CharHeight, cell.CharWeight >= BOLD_WEIGHT,
                           cell.CharPosture.value == "ITALIC", UNDERLINE.get(cell.CharUnderline, cell.CharUnderline),
                           cell.CharStrikeout != 0, colour(cell.CharColor)),
                 horizontal=HORIZONTAL.get(cell.HoriJustify.value, cell.HoriJustify.value),
                 vertical=VERTICAL.get(cell.VertJustify, cell.VertJustify), wrap=cell.IsTextWrapped,
                 indent=round(cell.ParaIndent / INDENT_STEP), rotation=rotation if rotation <= 180 else rotation - 360,
                 left=line(cell.LeftBorder), right=line(cell.RightBorder), top=line(cell.TopBorder),
                 bottom=line(cell.BottomBorder),
                 fill=None if cell.IsCellBackgroundTransparent else colour(cell.CellBackColor))


def as_libreoffice_shows(style):
    """The expected style as LibreOffice can show it: format codes in upper case, automatic line colours black."""
    shown = style.format.upper()
    return dataclasses.replace(
        style, format=FORMAT_AS_READ.get(shown, shown),
        **{side: dataclasses.replace(line, colour=BLACK if line.colour is None else line.colour)
           for side, line in style.borders().items()})


def value_differences(cell, want):
    from com.sun.star.table.CellContentType import EMPTY, FORMULA, TEXT, VALUE

    kind = cell.getType().value
    if want.kind == "text":
        got, expected = (kind, cell.getString()), (TEXT.value, want.value)
    elif want.kind in ("number", "date"):
        got, expected = (kind, cell.getValue()), (VALUE.value, want.serial() if want.kind == "date" else want.value)
    elif want.kind == "boolean":  # a formula cell =TRUE() or =FALSE()
        got, expected = (kind, cell.getFormula()), (FORMULA.value, "=TRUE()" if want.value else "=FALSE()")
    elif want.kind == "error":
        got, expected = (kind, cell.getError(), cell.getString()), (FORMULA.value, ERRORS[want.value], want.value)
    else:
        got, expected = kind, EMPTY.value
    if got == expected or (want.kind in ("number", "date") and got[0] == expected[0]
                           and abs(got[1] - expected[1]) < 1e-9):
        return []
    return [f"type and value is {got!r}, expected {expected!r}"]


def merged_ranges(table, last_row, last_col):
    ranges = set()
    for row in range(last_row + 2):
        for col in range(last_col + 2):
            cursor = table.createCursorByRange(table.getCellByPosition(col, row))
            cursor.collapseToMergedArea()
            a = cursor.getRangeAddress()
            if (a.StartRow, a.StartColumn) != (a.EndRow, a.EndColumn):
                ranges.add((a.StartRow, a.StartColumn, a.EndRow, a.EndColumn))
    return sorted(ranges)


def header_footer_codes(content):
    """A header's or footer's three parts written back in the format's codes (&L, &C, &R, &P, &N, ...)."""
    codes = ""
    for code, part in (("&L", content.LeftText), ("&C", content.CenterText), ("&R", content.RightText)):
        text = ""
        paragraphs = part.createEnumeration()
        while paragraphs.hasMoreElements():
            portions = paragraphs.nextElement().createEnumeration()
            while portions.hasMoreElements():
                portion = portions.nextElement()
                if portion.TextPortionType == "TextField":
                    kind = portion.TextField.getPresentation(True)
                    text += FIELD_CODES.get(kind, f"[field {kind}]")
                else:
                    text += portion.getString()
        if text:
            codes += code + text
    return codes


def page_mismatches(document, index, table, want):
    """Autofilter, page breaks, protection and, where the calls gave one, the page style."""
    mismatches = []
    ranges = document.getPropertyValue("UnnamedDatabaseRanges")
    autofilter = None
    if ranges.hasByTable(index) and ranges.getByTable(index).AutoFilter:
        a = ranges.getByTable(index).DataArea
        autofilter = (a.StartRow, a.StartColumn, a.EndRow, a.EndColumn)
    if autofilter != want.autofilter:
        mismatches.append(f"{want.name} autofilter is {autofilter}, expected {want.autofilter}")

    breaks = ([b.Position for b in table.getRowPageBreaks() if b.ManualBreak],
              [b.Position for b in table.getColumnPageBreaks() if b.ManualBreak])
    if breaks != (want.row_breaks, want.column_breaks):
        mismatches.append(f"{want.name} page breaks (rows, columns) is {breaks},"
                          f" expected {(want.row_breaks, want.column_breaks)}")

    if table.isProtected() != want.protected:
        mismatches.append(f"{want.name} protected is {table.isProtected()}, expected {want.protected}")
    elif want.protected:
        try:
            table.unprotect(want.password + "?")
            mismatches.append(f"{want.name} protection lifted with the wrong password {want.password + '?'!r}")
        except Exception:
            pass  # refused, as it must be
        if table.isProtected():
            try:
                table.unprotect(want.password or "")
            except Exception as error:
                mismatches.append(f"{want.name} protection refuses its password {want.password!r}: {error}")

    page = want.page
    if page is None:
        return mismatches
    style = document.getStyleFamilies().getByName("PageStyles").getByName(table.PageStyle)
    width, height = PAPER[page.paper_size]
    # With a header, LibreOffice's top margin is the file's header margin, and the rest of the file's top
    # margin is the header's spacing and one line; likewise at the bottom.
    got = {"landscape": style.IsLandscape, "paper (1/100 mm)": (style.Width, style.Height),
           "scale": style.PageScale, "fit": (style.ScaleToPagesX, style.ScaleToPagesY),
           "header": header_footer_codes(style.RightPageHeaderContent) if style.HeaderIsOn else "",
           "footer": header_footer_codes(style.RightPageFooterContent) if style.FooterIsOn else "",
           "title rows": (table.getTitleRows().StartRow, table.getTitleRows().EndRow) if table.PrintTitleRows else None,
           "gridlines": style.PrintGrid, "centred horizontally": style.CenterHorizontally,
           "centred vertically": style.CenterVertically}
    expected = {"landscape": page.landscape, "paper (1/100 mm)": (height, width) if page.landscape else (width, height),
                "scale": page.scale, "fit": page.fit, "header": page.header, "footer": page.footer,
                "title rows": page.title_rows, "gridlines": page.gridlines,
                "centred horizontally": page.centre_horizontally, "centred vertically": page.centre_vertically}
    margins = {"left": style.LeftMargin, "right": style.RightMargin,
               "top": style.TopMargin + style.HeaderBodyDistance + HEADER_LINE if style.HeaderIsOn else style.TopMargin,
               "bottom": (style.BottomMargin + style.FooterBodyDistance + HEADER_LINE if style.FooterIsOn
                          else style.BottomMargin),
               "header": style.TopMargin if style.HeaderIsOn else None,
               "footer": style.BottomMargin if style.FooterIsOn else None}
    for side, inches in page.margins.items():
        if margins[side] is None or abs(margins[side] - inches * HUNDREDTHS_MM_PER_INCH) > 2:
            mismatches.append(f"{want.name} {side} margin is {margins[side]} (1/100 mm), expected {inches} inches")
    mismatches += [f"{want.name} page {what} is {got[what]!r}, expected {value!r}"
                   for what, value in expected.items() if got[what] != value]
    return mismatches


def sheet_mismatches(document, table, want):
    from com.sun.star.table.CellContentType import EMPTY

    mismatches = []
    formats = document.getNumberFormats()
    for row in range(want.last_row + 2):
        for col in range(want.last_col + 2):
            cell, expected = table.getCellByPosition(col, row), want.cells.get((row, col))
            where = f"{want.name}!{address(row, col)}"
            if expected is None:
                if cell.getType() != EMPTY:
                    mismatches.append(f"{where} should be empty, holds {cell.getString()!r}")
                continue
            differences = value_differences(cell, expected)
            differences += style_differences(cell_style(cell, formats), as_libreoffice_shows(expected.style))
            mismatches += [f"{where} {d}" for d in differences]

    if merged_ranges(table, want.last_row, want.last_col) != sorted(want.merges):
        mismatches.append(f"{want.name} merged ranges is {merged_ranges(table, want.last_row, want.last_col)},"
                          f" expected {sorted(want.merges)}")

    columns = table.getColumns()
    hidden = {c for c in range(want.last_col + 2) if not columns.getByIndex(c).IsVisible}
    if hidden != want.hidden_columns:
        mismatches.append(f"{want.name} hidden columns is {sorted(hidden)}, expected {sorted(want.hidden_columns)}")
    per_character = {c: columns.getByIndex(c).Width / chars for c, chars in want.column_widths.items()}
    if per_character:
        least, most = WIDTH_PER_CHARACTER.get(("Arial", 10), ANY_WIDTH_PER_CHARACTER)
        low, high = min(per_character.values()), max(per_character.values())
        if low < least or high > most or high > low * (1 + WIDTH_SPREAD):
            widths = {address(0, c)[:-1]: columns.getByIndex(c).Width for c in want.column_widths}
            mismatches.append(f"{want.name} column widths {widths} (1/100 mm) are not {want.column_widths}"
                              " characters at one width per character")

    rows = table.getRows()
    hidden = {r for r in range(want.last_row + 2) if not rows.getByIndex(r).IsVisible}
    if hidden != want.hidden_rows:
        mismatches.append(f"{want.name} hidden rows is {sorted(hidden)}, expected {sorted(want.hidden_rows)}")
    for row in range(want.last_row + 1):
        points = want.row_heights.get(row, DEFAULT_ROW_HEIGHT)
        height = rows.getByIndex(row).Height
        if row not in want.hidden_rows and abs(height - points * HUNDREDTHS_MM_PER_POINT) > 2:
            mismatches.append(f"{want.name} row {row + 1} height is {height} (1/100 mm), expected {points} points")
    return mismatches


def refusals(session, path, password):
    """The loads that must fail for an enciphered file: no password, and the password one character short."""
    mismatches = []
    for wrong in (None, password[:-1]):
        try:
            document = session.load_hidden(path, wrong)
        except Exception:
            continue
        close(document)
        mismatches.append(f"{path} opens " + ("without a password" if wrong is None else f"with the wrong password {wrong!r}"))
    return mismatches


def check(session, path, password=None):
    mismatches = refusals(session, path, password) if password else []
    document = session.load_with_view(path, password)
    try:
        sheets = document.getSheets()
        names = list(sheets.getElementNames())
        if names != [s.name for s in SHEETS]:
            mismatches.append(f"sheet names is {names}, expected {[s.name for s in SHEETS]}")
        controller = document.getCurrentController()
        active = controller.getActiveSheet().Name
        if active != SHEETS[ACTIVE_SHEET].name:
            mismatches.append(f"active sheet is {active!r}, expected {SHEETS[ACTIVE_SHEET].name!r}")
        for index, want in enumerate(SHEETS):
            if not sheets.hasByName(want.name):
                continue
            table = sheets.getByName(want.name)
            mismatches += sheet_mismatches(document, table, want)
            mismatches += page_mismatches(document, index, table, want)
            controller.setActiveSheet(table)
            frozen = (controller.getSplitRow(), controller.getSplitColumn()) if controller.hasFrozenPanes() else (0, 0)
            if frozen != want.frozen:
                mismatches.append(f"{want.name} frozen panes (rows, columns) is {frozen}, expected {want.frozen}")
    finally:
        close(document)
    note(READER, "LibreOffice shows an automatic border colour as black: automatic lines are compared as black")
    note(READER, "LibreOffice reads the built-in date format 14 as its locale's short date M/D/YYYY")
    cells = sum(len(s.cells) for s in SHEETS)
    report_mismatches(READER, mismatches, f"{len(SHEETS)} sheets, {cells} cells with their styles, merged ranges,"
                                          f" frozen panes, columns, rows, the active sheet, autofilters, page breaks, protection"
                                          f" and page setups of {path}")
    return 0


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    return run(READER, lambda session: check(session, *sys.argv[1:]))


if __name__ == "__main__":
    sys.exit(main())
