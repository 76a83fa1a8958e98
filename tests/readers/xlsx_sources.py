#!/usr/bin/python3
"""Writes the .xlsx workbook that the conversion checks convert, with one of two independent writers:
three sheets with numbers, texts (accents and a symbol), booleans, dates with a custom format, bold,
italic, sized and coloured fonts, solid fills, borders, alignment and wrapping, number formats, a merged
range, column widths, a row height, a hidden column, a hidden row and frozen panes. The colours are
entries of the .xls standard palette, so that the .xls holds them exactly.

With "hostile", the openpyxl workbook with its first sheet's XML replaced by one whose document type
defines an external entity (a local file and a URL) and a billion-laughs expansion.

Usage: xlsx_sources.py openpyxl|xlsxwriter|hostile OUTPUT.xlsx
"""

import datetime
import sys

HEADER = ["item", "count", "price", "ok", "day"]
ROWS = [
    ["Ação ✓", 3, 1.25, True, datetime.datetime(2024, 3, 1)],
    ["pear, big", -7, 1000.5, False, datetime.datetime(1999, 12, 31, 14, 30)],
    ["a much longer text, wrapped", 65536, 0.001, True, datetime.datetime(9999, 12, 31)],
]
RED, BLUE, YELLOW, GREEN = "FF0000", "0000FF", "FFFF00", "00FF00"


def with_openpyxl(path):
    import openpyxl
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    book = openpyxl.Workbook()
    values = book.active
    values.title = "Values"
    values.append(HEADER)
    for cell in values[1]:
        cell.font = Font(bold=True)
    for row in ROWS:
        values.append(row)
    for row in range(2, 2 + len(ROWS)):
        values.cell(row, 5).number_format = "yyyy-mm-dd"
    values.freeze_panes = "A2"
    styles = book.create_sheet("Styles")
    styles["A1"] = "red italic 14"
    styles["A1"].font = Font(italic=True, size=14, color=RED)
    styles["B1"] = 12.5
    styles["B1"].fill = PatternFill("solid", fgColor=YELLOW)
    styles["B1"].number_format = "0.00%"
    styles["C1"] = "bordered"
    styles["C1"].border = Border(left=Side(style="thin"), bottom=Side(style="double", color=BLUE))
    styles["A2"] = "centred and wrapped text"
    styles["A2"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
    styles["B2"] = 1234567.891
    styles["B2"].number_format = "#,##0.00"
    styles["B2"].font = Font(bold=True, color=GREEN)
    styles["A4"] = "merged"
    styles.merge_cells("A4:C5")
    styles.column_dimensions["A"].width = 25
    styles.column_dimensions["B"].width = 12
    styles.column_dimensions["D"].hidden = True
    styles["D1"] = "in a hidden column"
    styles.row_dimensions[2].height = 30
    styles.row_dimensions[7].hidden = True
    styles["A7"] = "in a hidden row"
    styles.freeze_panes = "B2"
    third = book.create_sheet("Third sheet")
    third["B3"] = "last"
    third["C3"] = 42
    book.save(path)


def with_xlsxwriter(path):
    import xlsxwriter
    book = xlsxwriter.Workbook(path)
    bold = book.add_format({"bold": True})
    day = book.add_format({"num_format": "yyyy-mm-dd"})
    values = book.add_worksheet("Values")
    values.write_row(0, 0, HEADER, bold)
    for r, row in enumerate(ROWS, start=1):
        values.write_string(r, 0, row[0])
        values.write_number(r, 1, row[1])
        values.write_number(r, 2, row[2])
        values.write_boolean(r, 3, row[3])
        values.write_datetime(r, 4, row[4], day)
    values.freeze_panes(1, 0)
    styles = book.add_worksheet("Styles")
    styles.write("A1", "red italic 14", book.add_format({"italic": True, "font_size": 14, "font_color": "#" + RED}))
    styles.write("B1", 12.5, book.add_format({"bg_color": "#" + YELLOW, "pattern": 1, "num_format": "0.00%"}))
    styles.write("C1", "bordered", book.add_format({"left": 1, "bottom": 6, "bottom_color": "#" + BLUE}))
    styles.write("A2", "centred and wrapped text",
                 book.add_format({"align": "center", "valign": "top", "text_wrap": True}))
    styles.write("B2", 1234567.891, book.add_format({"num_format": "#,##0.00", "bold": True, "font_color": "#" + GREEN}))
    styles.merge_range("A4:C5", "merged")
    styles.set_column("A:A", 25)
    styles.set_column("B:B", 12)
    styles.set_column("D:D", None, None, {"hidden": True})
    styles.write("D1", "in a hidden column")
    styles.set_row(1, 30)
    styles.set_row(6, None, None, {"hidden": True})
    styles.write("A7", "in a hidden row")
    styles.freeze_panes(1, 1)
    third = book.add_worksheet("Third sheet")
    third.write("B3", "last")
    third.write("C3", 42)
    book.close()


HOSTILE_SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE worksheet [
  <!ENTITY file SYSTEM "file:///etc/hostname">
  <!ENTITY url SYSTEM "http://127.0.0.1:9/entity">
  <!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
  <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>&file;&url;&lol3;</t></is></c></row></sheetData></worksheet>"""


def hostile(path):
    import zipfile
    clean = path + ".clean.xlsx"
    with_openpyxl(clean)
    with zipfile.ZipFile(clean) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            data = source.read(item.filename)
            target.writestr(item, HOSTILE_SHEET if item.filename == "xl/worksheets/sheet1.xml" else data)
    import os
    os.remove(clean)


if __name__ == "__main__":
    writers = {"openpyxl": with_openpyxl, "xlsxwriter": with_xlsxwriter, "hostile": hostile}
    if len(sys.argv) != 3 or sys.argv[1] not in writers:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    writers[sys.argv[1]](sys.argv[2])
