#!/usr/bin/python3
"""Reads the workbook of write-styled-workbook with xlrd (formatting_info=True) and pandas
(read_excel(sheet_name=None)) and compares every sheet name, value, type, style and sheet feature with
expected_workbook.py.

Usage: workbook_check.py FILE.xls [xlrd | pandas]   (both when no reader is named)
"""

import math
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from expected_workbook import ACTIVE_SHEET, DEFAULT_COLUMN_WIDTH, DEFAULT_ROW_HEIGHT, ERROR_CODES, LINE_STYLES, SHEETS, Font, Line, \
    Style, address, style_differences
from reader_report import note, reader_missing, report_mismatches

HORIZONTAL = {0: "general", 1: "left", 2: "centre", 3: "right"}
VERTICAL = {0: "top", 1: "centre", 2: "bottom"}
UNDERLINE = {0: "none", 1: "single", 2: "double"}
SOLID = 1
BOLD_WEIGHT = 700  # BIFF8 readers take boldness from the weight; xlrd's "bold" is a flag bit Excel 97 left behind


def compare(problems, what, got, expected):
    if got != expected:
        problems.append(f"{what} is {got!r}, expected {expected!r}")


def xlrd_style(book, xf_index):
    """The Style xlrd reports for an XF, colours through the file's palette (colour_map)."""
    def rgb(index):
        triple = book.colour_map.get(index)
        return None if triple is None else triple[0] << 16 | triple[1] << 8 | triple[2]

    xf = book.xf_list[xf_index]
    f = book.font_list[xf.font_index]
    a, b, p = xf.alignment, xf.border, xf.background
    # BIFF8 rotation: 0..90 counterclockwise, 91..180 clockwise by the amount above 90.
    rotation = a.rotation if a.rotation <= 90 else 90 - a.rotation
    return Style(format=book.format_map[xf.format_key].format_str,
                 font=Font(f.name, f.height / 20, f.weight >= BOLD_WEIGHT, bool(f.italic), UNDERLINE[f.underline_type],
                           bool(f.struck_out), rgb(f.colour_index)),
                 horizontal=HORIZONTAL[a.hor_align], vertical=VERTICAL[a.vert_align], wrap=bool(a.text_wrapped),
                 indent=a.indent_level, rotation=rotation,
                 left=Line(LINE_STYLES[b.left_line_style], rgb(b.left_colour_index)),
                 right=Line(LINE_STYLES[b.right_line_style], rgb(b.right_colour_index)),
                 top=Line(LINE_STYLES[b.top_line_style], rgb(b.top_colour_index)),
                 bottom=Line(LINE_STYLES[b.bottom_line_style], rgb(b.bottom_colour_index)),
                 fill=rgb(p.pattern_colour_index) if p.fill_pattern == SOLID else None)


def xlrd_mismatches(path):
    try:
        import xlrd
    except ImportError:
        reader_missing("xlrd", "python3-xlrd is not installed")
    book = xlrd.open_workbook(path, formatting_info=True)
    problems = []
    kinds = {"number": xlrd.XL_CELL_NUMBER, "text": xlrd.XL_CELL_TEXT, "boolean": xlrd.XL_CELL_BOOLEAN,
             "error": xlrd.XL_CELL_ERROR, "date": xlrd.XL_CELL_DATE, "blank": xlrd.XL_CELL_BLANK}

    compare(problems, "sheet names", book.sheet_names(), [s.name for s in SHEETS])
    compare(problems, "selected sheets", [s.sheet_selected for s in book.sheets()],
            [int(i == ACTIVE_SHEET) for i in range(len(SHEETS))])
    for want in SHEETS:
        if want.name not in book.sheet_names():
            continue
        sheet = book.sheet_by_name(want.name)
        name = want.name
        compare(problems, f"{name} size", (sheet.nrows, sheet.ncols), (want.last_row + 1, want.last_col + 1))
        for (row, col), cell in sorted(want.cells.items()):
            where = f"{name}!{address(row, col)}"
            if row >= sheet.nrows or col >= sheet.ncols:
                problems.append(f"{where} is missing")
                continue
            value = sheet.cell_value(row, col)
            expected_value = {"boolean": int(bool(cell.value)), "error": ERROR_CODES.get(cell.value),
                              "date": cell.serial() if cell.kind == "date" else None, "blank": ""}.get(cell.kind,
                                                                                                    cell.value)
            compare(problems, f"{where} type and value", (sheet.cell_type(row, col), value),
                    (kinds[cell.kind], expected_value))
            problems += [f"{where} {d}" for d in style_differences(xlrd_style(book, sheet.cell_xf_index(row, col)),
                                                                   cell.style)]
        compare(problems, f"{name} merges", sorted(sheet.merged_cells),
                sorted((r1, r2 + 1, c1, c2 + 1) for r1, c1, r2, c2 in want.merges))
        compare(problems, f"{name} frozen panes", (sheet.panes_are_frozen, sheet.horz_split_pos, sheet.vert_split_pos),
                (int(want.frozen != (0, 0)), *want.frozen))
        columns = {c: (i.width / 256, bool(i.hidden)) for c, i in sheet.colinfo_map.items()}
        wanted_columns = {c: (w, c in want.hidden_columns) for c, w in want.column_widths.items()}
        wanted_columns.update({c: (want.column_widths.get(c, DEFAULT_COLUMN_WIDTH), True) for c in want.hidden_columns})
        compare(problems, f"{name} columns (width in characters, hidden)", columns, wanted_columns)
        compare(problems, f"{name} row heights (points)", {r: i.height / 20 for r, i in sheet.rowinfo_map.items()},
                {r: want.row_heights.get(r, DEFAULT_ROW_HEIGHT) for r in range(want.last_row + 1)})
        compare(problems, f"{name} hidden rows", sorted(r for r, i in sheet.rowinfo_map.items() if i.hidden),
                sorted(want.hidden_rows))
        # Each break runs across the whole sheet: columns 0..255, rows 0..65,535.
        compare(problems, f"{name} page breaks (rows, columns)",
                (sheet.horizontal_page_breaks, sheet.vertical_page_breaks),
                ([(r, 0, 255) for r in want.row_breaks], [(c, 0, 65535) for c in want.column_breaks]))

    # The built-in names local to a sheet: the autofilter's range (hidden) and the repeated title rows.
    names = {(n.name, n.scope): n for n in book.name_obj_list}
    wanted_names = {}
    for index, want in enumerate(SHEETS):
        if want.autofilter:
            first_row, first_col, last_row, last_col = want.autofilter
            wanted_names[("_FilterDatabase", index)] = (1, 1, (index, index + 1, first_row, last_row + 1, first_col,
                                                                last_col + 1))
        if want.page and want.page.title_rows:
            first_row, last_row = want.page.title_rows
            wanted_names[("Print_Titles", index)] = (1, 0, (index, index + 1, first_row, last_row + 1, 0, 256))
    compare(problems, "names (name, sheet)", sorted(names), sorted(wanted_names))
    for key, (builtin, hidden, area) in wanted_names.items():
        if key in names:
            n = names[key]
            compare(problems, f"{key[0]} of sheet {key[1]} (built in, hidden, area)",
                    (n.builtin, n.hidden, [r.coords for r in n.result.value] if n.result else None),
                    (builtin, hidden, [area]))
    note("xlrd", "xlrd reads no page setup (SETUP, margins, HEADER, FOOTER, centring, PRINTGRID) and no sheet"
                 " protection: not checked here (LibreOffice and POI check them)")
    return problems


def pandas_mismatches(path):
    try:
        import pandas
        from pandas.compat import _optional as optional
        import xlrd
        from pandas._libs.parsers import STR_NA_VALUES
    except ImportError as error:
        reader_missing("pandas", f"{error} (Debian packages python3-pandas and python3-xlrd)")
    # pandas 1.5 asks for xlrd 2.0.1 by its version number alone; Debian's 1.2.0 reads .xls the same.
    optional.VERSIONS["xlrd"] = xlrd.__VERSION__
    frames = pandas.read_excel(path, sheet_name=None, header=0, engine="xlrd")
    problems = []
    note("pandas", "pandas reads no styles, merges, panes, columns or rows, and error cells as NaN:"
                   " values and types checked (the other readers check the rest)")

    def value_of(cell):
        """What pandas holds for a cell: NaN for blanks, errors and cells not written."""
        if cell is None or cell.kind in ("blank", "error"):
            return math.nan
        if cell.kind == "text" and cell.value in STR_NA_VALUES:  # read_excel's own missing-value texts, "#N/A"
            return math.nan
        if cell.kind == "date":
            return pandas.Timestamp(cell.value)
        return cell.value

    def same(got, expected):
        if isinstance(expected, float) and math.isnan(expected):
            return isinstance(got, float) and math.isnan(got)
        if isinstance(expected, (bool, str)) or isinstance(got, (bool, str)):
            return type(got) is type(expected) and got == expected  # True must not read as 1, nor "1" as 1
        return got == expected

    compare(problems, "sheet names", list(frames), [s.name for s in SHEETS])
    for want in SHEETS:
        frame = frames.get(want.name)
        if frame is None:
            continue
        columns = [want.cells.get((0, c)) for c in range(want.last_col + 1)]
        compare(problems, f"{want.name} columns", list(frame.columns),
                [c.value if c is not None and c.kind == "text" else f"Unnamed: {i}" for i, c in enumerate(columns)])
        compare(problems, f"{want.name} shape", frame.shape, (max(want.last_row, 0), want.last_col + 1))
        for row in range(1, min(want.last_row, frame.shape[0]) + 1):
            for col in range(min(want.last_col + 1, frame.shape[1])):
                got, expected = frame.iat[row - 1, col], value_of(want.cells.get((row, col)))
                if hasattr(got, "item") and not isinstance(got, pandas.Timestamp):
                    got = got.item()  # numpy scalars as Python values
                if not same(got, expected):
                    problems.append(f"{want.name}!{address(row, col)} is {got!r}, expected {expected!r}")
    return problems


def main():
    which = {"xlrd": xlrd_mismatches, "pandas": pandas_mismatches}
    if len(sys.argv) not in (2, 3) or sys.argv[2:] and sys.argv[2] not in which:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    path = sys.argv[1]
    readers = sys.argv[2:] or list(which)
    failed = []
    for reader in readers:
        failed += [f"{reader}: {p}" for p in which[reader](path)]
    cells = sum(len(s.cells) for s in SHEETS)
    read = {"xlrd": "names, values, types, styles, merges, panes, columns, rows, page breaks and built-in names in xlrd",
            "pandas": "sheets, values and types in pandas"}
    report_mismatches("workbook", failed, f"{len(SHEETS)} sheets, {cells} cells: " + "; ".join(read[r] for r in readers))


if __name__ == "__main__":
    main()
