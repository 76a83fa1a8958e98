#!/usr/bin/python3
"""Reads the workbook of write-styled-workbook with xlrd (formatting_info=True) and pandas
(read_excel(sheet_name=None)) and checks every sheet name, value, type and style element it was written with.

Usage: workbook_check.py FILE.xls
"""

import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import reader_missing, report_mismatches

SHEETS = ["Styles", "Values", "Layout", "Empty"]
AUTOMATIC_FONT = 0x7FFF
AUTOMATIC = 64
# Line styles as BIFF8 numbers them.
THIN, MEDIUM, DASHED, DOTTED, THICK, DOUBLE, HAIR = range(1, 8)

# Sheet "Styles", column B of rows 1..: (label, value, number format, font (name, twips, bold, italic,
# underline type, struck out, colour), (horizontal, vertical, wrap, indent, rotation),
# borders (left, colour, right, colour, top, colour, bottom, colour), fill (pattern, colour)).
PLAIN_FONT = ("Arial", 200, 0, 0, 0, 0, AUTOMATIC_FONT)
PLAIN_ALIGN = (0, 2, 0, 0, 0)
NO_BORDERS = (0, 0, 0, 0, 0, 0, 0, 0)
NO_FILL = (0, AUTOMATIC)
BOXED = (THIN, 10, DASHED, 12, DOTTED, 17, DOUBLE, 8)
STYLE_ROWS = [
    ("money", 1234.5, '#,##0.00 "€"', PLAIN_FONT, PLAIN_ALIGN, NO_BORDERS, NO_FILL),
    ("percent", 0.125, "0.0%", PLAIN_FONT, PLAIN_ALIGN, NO_BORDERS, NO_FILL),
    ("red negative", -3.25, "[Red]-0.00", PLAIN_FONT, PLAIN_ALIGN, NO_BORDERS, NO_FILL),
    ("thousands", 1234567.0, "#,##0", PLAIN_FONT, PLAIN_ALIGN, NO_BORDERS, NO_FILL),
    ("italic red", 1.0, "General", ("Times New Roman", 240, 0, 1, 0, 0, 10), PLAIN_ALIGN, NO_BORDERS, NO_FILL),
    ("underlined", 2.0, "General", ("Arial", 200, 0, 0, 1, 0, AUTOMATIC_FONT), PLAIN_ALIGN, NO_BORDERS, NO_FILL),
    ("double underlined", 3.0, "General", ("Arial", 200, 0, 0, 2, 1, AUTOMATIC_FONT), PLAIN_ALIGN, NO_BORDERS,
     NO_FILL),
    ("indented", 4.0, "General", PLAIN_FONT, (1, 2, 0, 2, 0), NO_BORDERS, NO_FILL),
    ("rotated", 5.0, "General", PLAIN_FONT, (0, 2, 0, 0, 45), NO_BORDERS, NO_FILL),
    ("rotated down", 6.0, "General", PLAIN_FONT, (0, 2, 0, 0, 120), NO_BORDERS, NO_FILL),  # 90 + 30: clockwise
    ("boxed", 7.0, "General", PLAIN_FONT, PLAIN_ALIGN, BOXED, NO_FILL),
    ("thick hair", 8.0, "General", PLAIN_FONT, PLAIN_ALIGN, (THICK, AUTOMATIC, HAIR, AUTOMATIC, 0, 0, 0, 0), NO_FILL),
    ("yellow", 9.0, "General", PLAIN_FONT, PLAIN_ALIGN, NO_BORDERS, (1, 13)),
]
HEADER_STYLE = ("General", ("Arial", 200, 1, 0, 0, 0, 9), (2, 1, 0, 0, 0), (0, 0, 0, 0, 0, 0, MEDIUM, 8), (1, 18))
ERRORS = [("#NULL!", 0x00), ("#DIV/0!", 0x07), ("#VALUE!", 0x0F), ("#REF!", 0x17), ("#NAME?", 0x1D),
          ("#NUM!", 0x24), ("#N/A", 0x2A)]


def xlrd_mismatches(path):
    try:
        import xlrd
    except ImportError:
        reader_missing("xlrd", "python3-xlrd is not installed")
    book = xlrd.open_workbook(path, formatting_info=True)
    problems = []

    def compare(what, got, expected):
        if got != expected:
            problems.append(f"{what}: {got!r}, expected {expected!r}")

    def style_of(sheet, row, col):
        xf = book.xf_list[sheet.cell_xf_index(row, col)]
        f = book.font_list[xf.font_index]
        a, b, p = xf.alignment, xf.border, xf.background
        return (book.format_map[xf.format_key].format_str,
                (f.name, f.height, f.bold, f.italic, f.underline_type, f.struck_out, f.colour_index),
                (a.hor_align, a.vert_align, a.text_wrapped, a.indent_level, a.rotation),
                (b.left_line_style, b.left_colour_index, b.right_line_style, b.right_colour_index,
                 b.top_line_style, b.top_colour_index, b.bottom_line_style, b.bottom_colour_index),
                (p.fill_pattern, p.pattern_colour_index))

    compare("sheet names", book.sheet_names(), SHEETS)
    compare("selected sheets", [s.sheet_selected for s in book.sheets()], [0, 0, 1, 0])

    styles = book.sheet_by_name("Styles")
    compare("Styles size", (styles.nrows, styles.ncols), (18, 2))
    for col, text in enumerate(["Element", "Value"]):
        compare(f"Styles header {col}", (styles.cell_value(0, col), style_of(styles, 0, col)), (text, HEADER_STYLE))
    for row, (label, value, fmt, font, align, borders, fill) in enumerate(STYLE_ROWS, start=1):
        compare(f"Styles A{row + 1}", styles.cell_value(row, 0), label)
        compare(f"Styles B{row + 1} ({label})", (styles.cell_type(row, 1), styles.cell_value(row, 1),
                                                 style_of(styles, row, 1)),
                (xlrd.XL_CELL_NUMBER, value, (fmt, font, align, borders, fill)))
    compare("wrapped", (styles.cell_value(14, 1), style_of(styles, 14, 1)[2]),
            ("a text long enough to wrap over several lines", (0, 0, 1, 0, 0)))
    compare("stamp", (styles.cell_type(15, 1), xlrd.xldate_as_tuple(styles.cell_value(15, 1), 0),
                      style_of(styles, 15, 1)[0]), (xlrd.XL_CELL_DATE, (2024, 2, 29, 13, 45, 0), "yyyy-mm-dd hh:mm"))
    compare("date", (styles.cell_type(16, 1), styles.cell_value(16, 1)), (xlrd.XL_CELL_DATE, 36906.0))
    compare("blank boxed", (styles.cell_type(17, 1), style_of(styles, 17, 1)[3]), (xlrd.XL_CELL_BLANK, BOXED))
    compare("Styles widths", {c: styles.colinfo_map[c].width for c in (0, 1)}, {0: 20 * 256, 1: 30 * 256})
    compare("Styles frozen", (styles.panes_are_frozen, styles.horz_split_pos, styles.vert_split_pos), (1, 1, 0))

    values = book.sheet_by_name("Values")
    expected_cells = [
        (xlrd.XL_CELL_NUMBER, 3.14159), (xlrd.XL_CELL_NUMBER, 42.0), (xlrd.XL_CELL_TEXT, "Styles"),
        (xlrd.XL_CELL_TEXT, "Café ñ € 日本 𝄞"), (xlrd.XL_CELL_BOOLEAN, 1), (xlrd.XL_CELL_BOOLEAN, 0),
    ] + [(xlrd.XL_CELL_ERROR, code) for _, code in ERRORS]
    compare("Values size", (values.nrows, values.ncols), (14, 2))
    for row, want in enumerate(expected_cells, start=1):
        compare(f"Values B{row + 1}", (values.cell_type(row, 1), values.cell_value(row, 1)), want)
    compare("Values frozen", (values.panes_are_frozen, values.horz_split_pos, values.vert_split_pos), (1, 1, 1))
    compare("Values page breaks", (values.horizontal_page_breaks, values.vertical_page_breaks),
            ([(7, 0, 255)], [(1, 0, 65535)]))
    # Built-in names local to Values (sheet 1): the autofilter's range and the repeated title row.
    names = {(n.name, n.scope): n for n in book.name_obj_list}
    compare("names", sorted(names), [("Print_Titles", 1), ("_FilterDatabase", 1)])
    for (name, scope), hidden, area in [(("_FilterDatabase", 1), 1, (1, 2, 0, 14, 0, 2)),
                                        (("Print_Titles", 1), 0, (1, 2, 0, 1, 0, 256))]:
        n = names.get((name, scope))
        if n is not None:
            compare(f"{name} flags", (n.builtin, n.hidden), (1, hidden))
            compare(f"{name} area", [r.coords for r in n.result.value] if n.result else None, [area])

    layout = book.sheet_by_name("Layout")
    compare("Layout merges", sorted(layout.merged_cells), [(0, 1, 0, 4), (2, 6, 0, 1)])
    compare("Layout merged header", (layout.cell_value(0, 0), style_of(layout, 0, 3)), ("Merged header", HEADER_STYLE))
    compare("Layout grid", [layout.cell_value(r, c) for r in range(1, 10) for c in range(1, 6)],
            [float(r * 10 + c) for r in range(1, 10) for c in range(1, 6)])
    compare("Layout columns", {c: (i.width, i.hidden) for c, i in layout.colinfo_map.items()},
            {1: (15 * 256, 0), 2: (15 * 256, 0), 4: (8 * 256, 1)})
    compare("Layout row 2 height", (layout.rowinfo_map[1].height, layout.rowinfo_map[1].has_default_height), (600, 0))
    compare("Layout hidden rows", [r for r, i in layout.rowinfo_map.items() if i.hidden], [7])
    compare("Layout frozen", (layout.panes_are_frozen, layout.horz_split_pos, layout.vert_split_pos), (1, 0, 1))
    compare("Layout page breaks", (layout.horizontal_page_breaks, layout.vertical_page_breaks), ([(5, 0, 255)], []))
    # xlrd 1.2 does not read SETUP, the margins, HEADER/FOOTER or PROTECT: those are left to the other readers.

    empty = book.sheet_by_name("Empty")
    compare("Empty size", (empty.nrows, empty.ncols), (0, 0))
    return problems


def pandas_mismatches(path):
    try:
        import pandas
        from pandas.compat import _optional as optional
        import xlrd
    except ImportError as error:
        reader_missing("pandas", f"{error} (Debian packages python3-pandas and python3-xlrd)")
    # pandas 1.5 asks for xlrd 2.0.1 by its version number alone; Debian's 1.2.0 reads .xls the same.
    optional.VERSIONS["xlrd"] = xlrd.__VERSION__
    frames = pandas.read_excel(path, sheet_name=None, header=0, engine="xlrd")
    problems = []

    def compare(what, got, expected):
        if got != expected:
            problems.append(f"{what}: {got!r}, expected {expected!r}")

    compare("sheet names", list(frames), SHEETS)
    styles = frames["Styles"]
    compare("Styles columns", list(styles.columns), ["Element", "Value"])
    compare("Styles labels", list(styles["Element"][:len(STYLE_ROWS)]), [r[0] for r in STYLE_ROWS])
    compare("Styles values", [float(v) for v in styles["Value"][:len(STYLE_ROWS)]], [r[1] for r in STYLE_ROWS])
    compare("Styles stamp", str(styles["Value"][14]), "2024-02-29 13:45:00")
    values = frames["Values"]
    compare("Values cells", list(values["Cell"][:6]), [3.14159, 42, "Styles", "Café ñ € 日本 𝄞", True, False])
    compare("Values errors", [v != v for v in values["Cell"][6:]], [True] * len(ERRORS))  # read as NaN
    compare("Layout shape", frames["Layout"].shape, (9, 6))
    compare("Empty shape", frames["Empty"].shape, (0, 0))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    path = sys.argv[1]
    which = {"xlrd": xlrd_mismatches, "pandas": pandas_mismatches}
    failed = []
    for reader, check in which.items():
        problems = check(path)
        failed += [f"{reader}: {p}" for p in problems]
    report_mismatches("workbook", failed, f"{len(SHEETS)} sheets: names, values, types, styles, page breaks and built-in names in xlrd and pandas")


if __name__ == "__main__":
    main()
