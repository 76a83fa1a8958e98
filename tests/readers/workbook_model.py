"""What a reader must find in a file, worked out from the writer calls that made it.

A call list is a list of dicts {"call": NAME, ARGUMENT: VALUE, ...} named as clsExcelFile names its
operations and parameters, plus "result" when the caller saw a code other than 0 (such a call is
left out: it changed nothing). `expected(calls)` replays them the way the file keeps them (the last
call wins; page breaks sorted and unique) and gives the expected workbook:

    {"cells": [{"row", "col", "text" | "number", "style": {...}}, ...],   rows and columns from 0
     "sheet": {"column_widths", "row_heights", "default_row_height", "margins", "header", "footer",
               "protected", "print_gridlines", "page_breaks"}}

Widths are in 1/256 of a character, heights in twips; a style holds "format" (the format string),
"font" {"name", "height" (twips), "bold", "italic", "underline", "strike"}, "halign", "borders"
{"left", "right", "top", "bottom"}, "shaded", "locked" and "hidden". Only what the calls set is in
"sheet": a reader's defaults for the rest are its own.

Usage: workbook_model.py sample OUT.json   writes the expected workbook of the sample worksheet
       workbook_model.py calls IN.json OUT.json   of a call list (a list, or {"calls": [...]})
"""

import json
import sys

BUILT_IN_FORMATS = [
    "General", "0", "0.00", "#,##0", "#,##0.00",
    '#,##0 "$";-#,##0 "$"', '#,##0 "$";[Red]-#,##0 "$"',
    '#,##0.00 "$";-#,##0.00 "$"', '#,##0.00 "$";[Red]-#,##0.00 "$"',
    "0%", "0.00%", "0.00E+00", "dd/mm/yy", "dd/ mmm yy", "dd/ mmm", "mmm yy",
    "h:mm AM/PM", "h:mm:ss AM/PM", "hh:mm", "hh:mm:ss", "dd/mm/yy hh:mm", "##0.0E+0", "mm:ss", "@",
]
HORIZONTAL = ["general", "left", "center", "right", "fill", "justify", "center-across", "distributed"]
DEFAULT_FONT = {"name": "Arial", "height": 200, "bold": False, "italic": False, "underline": False,
                "strike": False}
MARGINS = {38: "left", 39: "right", 40: "top", 41: "bottom"}
TRUE = -1  # the interface's truth value
MIN_HEIGHT, MAX_HEIGHT = 2, 8192  # twips a ROW or DEFAULTROWHEIGHT record can hold


def font_of(name, height_points, flags):
    return {"name": name, "height": height_points * 20, "bold": bool(flags & 1), "italic": bool(flags & 2),
            "underline": bool(flags & 4), "strike": bool(flags & 8)}


def style_of(fonts, format_and_font, alignment, hidden_locked):
    font_index = format_and_font >> 6
    format_index = format_and_font & 0x3F
    return {
        "format": BUILT_IN_FORMATS[format_index] if format_index < len(BUILT_IN_FORMATS) else "General",
        "font": fonts[font_index] if font_index < len(fonts) else DEFAULT_FONT,
        "halign": HORIZONTAL[alignment & 7],
        "borders": {side: bool(alignment & bit) for side, bit in
                    (("left", 8), ("right", 16), ("top", 32), ("bottom", 64))},
        "shaded": bool(alignment & 128),
        "locked": bool(hidden_locked & 64),
        "hidden": bool(hidden_locked & 128),
    }


def height_twips(points):
    """None for the default height (a negative height), else the twips a record holds."""
    return None if points < 0 else min(max(points * 20, MIN_HEIGHT), MAX_HEIGHT)


def cell_value(value_type, value):
    if value_type == 2:
        return {"text": value}
    if value_type == 0:
        return {"number": round(value)}  # round() rounds halves to even, as the writer does
    return {"number": float(value)}


def expected(calls):
    fonts, cells, sheet = [], {}, {}
    widths, heights, breaks = {}, {}, set()
    for call in calls:
        if call.get("result", 0) != 0:
            continue
        name = call["call"]
        if name == "SetFont":
            fonts.append(font_of(call["FontName"], call["FontHeight"], call["FontFormat"]))
        elif name == "WriteValue":
            if call["ValueType"] not in (0, 1, 2):
                continue
            format_and_font = call.get("CellFormat", 0) + call["CellFontUsed"]
            cell = {"row": call["lRow"] - 1, "col": call["lCol"] - 1,
                    **cell_value(call["ValueType"], call["value"]),
                    "style": style_of(fonts, format_and_font, call["Alignment"], call["HiddenLocked"])}
            cells[(cell["row"], cell["col"])] = cell
        elif name == "SetColumnWidth":
            for column in range(call["MinColumn"] - 1, call["MaxColumn"]):
                widths[column] = call["WidthValue"] * 256
        elif name == "SetRowHeight":
            heights[call["lRow"] - 1] = height_twips(call["HeightValue"])
        elif name == "SetDefaultRowHeight":
            sheet["default_row_height"] = height_twips(call["HeightValue"])
        elif name == "SetMargin":
            if call["Margin"] in MARGINS:
                sheet.setdefault("margins", {})[MARGINS[call["Margin"]]] = call["MarginValue"]
        elif name == "SetHeader":
            sheet["header"] = call["HeaderText"]
        elif name == "SetFooter":
            sheet["footer"] = call["FooterText"]
        elif name == "PrintGridLines":
            sheet["print_gridlines"] = call["newvalue"] == TRUE
        elif name == "ProtectSpreadsheet":
            sheet["protected"] = call["newvalue"] == TRUE
        elif name == "InsertHorizPageBreak":
            if call["lRow"] > 1:  # a break above the first row does nothing
                breaks.add(call["lRow"] - 1)
    if widths:
        sheet["column_widths"] = {str(column): width for column, width in sorted(widths.items())}
    if heights:
        sheet["row_heights"] = {str(row): height for row, height in sorted(heights.items())}
    if breaks:
        sheet["page_breaks"] = sorted(breaks)
    return {"cells": [cells[key] for key in sorted(cells)], "sheet": sheet}


# The sample worksheet's script: the date cells carry the serials its day-first date texts give.
SAMPLE_CALLS = [
    {"call": "PrintGridLines", "newvalue": 0},
    {"call": "SetMargin", "Margin": 40, "MarginValue": 1.5},
    {"call": "SetMargin", "Margin": 38, "MarginValue": 1.5},
    {"call": "SetMargin", "Margin": 39, "MarginValue": 1.5},
    {"call": "SetMargin", "Margin": 41, "MarginValue": 1.5},
    {"call": "InsertHorizPageBreak", "lRow": 10},
    {"call": "InsertHorizPageBreak", "lRow": 20},
    {"call": "SetDefaultRowHeight", "HeightValue": 14},
    {"call": "SetFont", "FontName": "Arial", "FontHeight": 10, "FontFormat": 0},
    {"call": "SetFont", "FontName": "Arial", "FontHeight": 10, "FontFormat": 1},
    {"call": "SetFont", "FontName": "Arial", "FontHeight": 10, "FontFormat": 5},
    {"call": "SetFont", "FontName": "Courier", "FontHeight": 16, "FontFormat": 3},
    {"call": "SetColumnWidth", "MinColumn": 1, "MaxColumn": 5, "WidthValue": 18},
    {"call": "SetRowHeight", "lRow": 1, "HeightValue": 30},
    {"call": "SetRowHeight", "lRow": 2, "HeightValue": 30},
    {"call": "SetHeader", "HeaderText": "BIFF 2.1 API"},
    {"call": "SetFooter", "FooterText": "Tobrenn - Excel BIFF Class"},
] + [
    {"call": "WriteValue", "ValueType": value_type, "CellFontUsed": font, "Alignment": alignment,
     "HiddenLocked": hidden_locked, "lRow": row, "lCol": 1, "value": value, "CellFormat": cell_format}
    for row, value_type, value, font, alignment, hidden_locked, cell_format in [
        (1, 2, "Quarterly Report", 192, 1, 0, 0),
        (2, 2, "Cool Guy Corporation", 64, 1, 0, 0),
        (6, 0, 2000, 0, 1, 0, 3),
        (7, 1, 12123.456, 64, 195, 0, 4),
        (8, 2, "This is a test string", 128, 1, 0, 0),
        (9, 2, "This cell is locked", 192, 1, 64, 0),
        (10, 2, "F", 0, 4, 0, 0),
        (11, 2, "If this were a formula it would be hidden!", 0, 2, 128, 0),
        (15, 1, 36906, 0, 2, 0, 12),
        (16, 1, 36525, 0, 2, 0, 12),
        (17, 1, 37347, 0, 2, 0, 12),
        (18, 1, 36089, 0, 2, 0, 12),
    ]
] + [
    {"call": "ProtectSpreadsheet", "newvalue": 0},
]


def load_calls(path):
    with open(path, encoding="utf-8") as stream:
        data = json.load(stream)
    return data["calls"] if isinstance(data, dict) else data


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "sample":
        calls, out = SAMPLE_CALLS, sys.argv[2]
    elif len(sys.argv) == 4 and sys.argv[1] == "calls":
        calls, out = load_calls(sys.argv[2]), sys.argv[3]
    else:
        print(__doc__, file=sys.stderr)
        return 2
    with open(out, "w", encoding="utf-8") as stream:
        json.dump(expected(calls), stream, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
