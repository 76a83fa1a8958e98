#!/usr/bin/env python3
"""Writes an .xlsx of a bold header and ROWS x COLUMNS cells of mixed integers,
decimals with a fill and a number format, dates and texts (shared strings),
with XlsxWriter in its constant-memory mode: the workbook of
bench/xlsx-compare.sh.

Usage: make-mixed-xlsx.py ROWS COLUMNS OUTPUT.xlsx
"""
import datetime
import sys

import xlsxwriter

rows, columns, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
book = xlsxwriter.Workbook(output, {"constant_memory": True})
sheet = book.add_worksheet("Data")
bold = book.add_format({"bold": True})
money = book.add_format({"num_format": "#,##0.00", "bg_color": "#FFFF00"})
day = book.add_format({"num_format": "yyyy-mm-dd"})
start = datetime.datetime(2020, 1, 1)
for c in range(columns):
    sheet.write_string(0, c, f"column {c + 1}", bold)
for r in range(1, rows + 1):
    for c in range(columns):
        kind = c % 4
        if kind == 0:
            sheet.write_number(r, c, r * c)
        elif kind == 1:
            sheet.write_number(r, c, r / 7.0, money)
        elif kind == 2:
            sheet.write_datetime(r, c, start + datetime.timedelta(days=r % 3000), day)
        else:
            sheet.write_string(r, c, f"text {r % 5000}")
book.close()
