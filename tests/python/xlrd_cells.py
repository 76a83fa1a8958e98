"""What xlrd itself sees in an .xls file: each cell's record kind, value, number format and style, the merged
ranges and the frozen panes.

pandas.read_excel hides the record kinds (a BOOLERR cell and a NUMBER 1 both become numbers in some
columns, a BLANK and an empty text both become NaN); this view keeps them apart.
"""

import xlrd

KINDS = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_BLANK: "empty", xlrd.XL_CELL_TEXT: "text",
         xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "number", xlrd.XL_CELL_BOOLEAN: "bool",
         xlrd.XL_CELL_ERROR: "error"}


def style_of(book, xf):
    """(bold, horizontal alignment, sides with a line): what pandas' header and index style sets."""
    lines = tuple(side for side in ("left", "right", "top", "bottom") if getattr(xf.border, f"{side}_line_style"))
    return bool(book.font_list[xf.font_index].bold), xf.alignment.hor_align, lines


def xlrd_sheets(path):
    """{sheet name: {"cells": {(row, col): (kind, value, format, style)}, "merged": {(r0, c0, r1, c1)}, "frozen": (rows, cols)}}.

    Merged ranges include their last row and column; "frozen" is (0, 0) without frozen panes.

    An empty cell (no record, or a BLANK) is left out whatever its format; a date is a number with its format.
    """
    book = xlrd.open_workbook(str(path), formatting_info=True)
    sheets = {}
    for sheet in book.sheets():
        cells = {}
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                kind = KINDS[cell.ctype]
                if kind == "empty":
                    continue
                xf = book.xf_list[cell.xf_index]
                value = bool(cell.value) if kind == "bool" else cell.value
                number_format = book.format_map[xf.format_key].format_str
                cells[(row, col)] = (kind, value, number_format, style_of(book, xf))
        merged = {(r0, c0, r1 - 1, c1 - 1) for r0, r1, c0, c1 in sheet.merged_cells}
        frozen = (sheet.horz_split_pos, sheet.vert_split_pos) if sheet.panes_are_frozen else (0, 0)
        sheets[sheet.name] = {"cells": cells, "merged": merged, "frozen": frozen}
    return sheets
