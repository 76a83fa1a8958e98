"""What the workbook of write-styled-workbook must show in every reader: its sheets, cells, styles and sheet features.

This is the one description of that workbook that every reader check of it compares with (xlrd and pandas in
workbook_check.py, LibreOffice, Gnumeric, and, through the JSON this prints, POI and SheetJS). It says what
the writer calls of write_styled_workbook.cpp mean in reader-neutral terms: colours as RGB (None: automatic),
line styles by name, rotation in degrees counterclockwise, sizes in points and characters.

Usage as a program: expected_workbook.py prints the workbook as JSON.
"""

import dataclasses
import datetime
import json
import sys

from expected_sheet import column_letters

LINE_STYLES = ("none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair")
BLACK, WHITE, RED, BLUE, GREEN, NAVY, YELLOW = 0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF, 0x008000, 0x000080, 0xFFFF00
DEFAULT_COLUMN_WIDTH = 8  # characters: the writer's DEFCOLWIDTH
DEFAULT_ROW_HEIGHT = 12.75  # points: the height of a row of Arial 10
ERROR_CODES = {"#NULL!": 0x00, "#DIV/0!": 0x07, "#VALUE!": 0x0F, "#REF!": 0x17, "#NAME?": 0x1D, "#NUM!": 0x24,
               "#N/A": 0x2A}


@dataclasses.dataclass(frozen=True)
class Font:
    name: str = "Arial"
    points: float = 10
    bold: bool = False
    italic: bool = False
    underline: str = "none"  # none, single, double
    strike: bool = False
    colour: int | None = None


@dataclasses.dataclass(frozen=True)
class Line:
    style: str = "none"  # one of LINE_STYLES
    colour: int | None = None


NO_LINE = Line()


@dataclasses.dataclass(frozen=True)
class Style:
    format: str = "General"
    font: Font = Font()
    horizontal: str = "general"  # general, left, centre, right
    vertical: str = "bottom"  # top, centre, bottom
    wrap: bool = False
    indent: int = 0
    rotation: int = 0  # degrees, counterclockwise, -90..90
    left: Line = NO_LINE
    right: Line = NO_LINE
    top: Line = NO_LINE
    bottom: Line = NO_LINE
    fill: int | None = None  # a solid fill's colour

    def borders(self):
        return {"left": self.left, "right": self.right, "top": self.top, "bottom": self.bottom}


PLAIN = Style()


@dataclasses.dataclass(frozen=True)
class Cell:
    kind: str  # number, text, boolean, error, date, blank
    value: object  # float, str, bool, the error's text, a datetime.datetime, None
    style: Style = PLAIN

    def serial(self):
        """A date's day number since 1899-12-30, as the 1900 date system counts from March 1900."""
        return (self.value - datetime.datetime(1899, 12, 30)) / datetime.timedelta(days=1)


@dataclasses.dataclass(frozen=True)
class PageSetup:
    landscape: bool = False
    paper_size: int = 0  # the format's paper code: 9 is A4
    scale: int = 100  # percent
    fit: tuple = (0, 0)  # at most this many pages across and down; (0, 0): print at scale
    margins: dict = dataclasses.field(default_factory=dict)  # left, right, top, bottom, header, footer: inches
    header: str = ""  # with the format's codes (&L, &C, &R, &P, &N)
    footer: str = ""
    title_rows: tuple | None = None  # first and last row printed at the top of every page
    gridlines: bool = False
    centre_horizontally: bool = False
    centre_vertically: bool = False


@dataclasses.dataclass
class Sheet:
    name: str
    cells: dict = dataclasses.field(default_factory=dict)  # (row, col), 0-based -> Cell
    merges: list = dataclasses.field(default_factory=list)  # (first row, first col, last row, last col)
    frozen: tuple = (0, 0)  # rows above and columns left of the frozen panes
    column_widths: dict = dataclasses.field(default_factory=dict)  # col -> characters, set by the calls
    hidden_columns: set = dataclasses.field(default_factory=set)
    row_heights: dict = dataclasses.field(default_factory=dict)  # row -> points, set by the calls
    hidden_rows: set = dataclasses.field(default_factory=set)
    autofilter: tuple | None = None  # (first row, first col, last row, last col): the header row and the rows below
    row_breaks: list = dataclasses.field(default_factory=list)  # a page ends above these rows
    column_breaks: list = dataclasses.field(default_factory=list)  # a page ends left of these columns
    protected: bool = False
    password: str | None = None  # the sheet protection's password
    page: PageSetup | None = None  # set by the calls; None: the reader's defaults

    @property
    def last_row(self):
        return max((r for r, _ in self.cells), default=-1)

    @property
    def last_col(self):
        return max((c for _, c in self.cells), default=-1)


def _workbook():
    header = Style(font=Font(bold=True, colour=WHITE), horizontal="centre", vertical="centre",
                   bottom=Line("medium", BLACK), fill=NAVY)
    boxed = Style(left=Line("thin", RED), right=Line("dashed", BLUE), top=Line("dotted", GREEN),
                  bottom=Line("double", BLACK))
    elements = [
        ("money", 1234.5, Style(format='#,##0.00 "€"')),
        ("percent", 0.125, Style(format="0.0%")),
        ("red negative", -3.25, Style(format="0.00;[Red]-0.00")),
        ("thousands", 1234567.0, Style(format="#,##0")),
        ("italic red", 1.0, Style(font=Font(name="Times New Roman", points=12, italic=True, colour=RED))),
        ("underlined", 2.0, Style(font=Font(underline="single"))),
        ("double underlined", 3.0, Style(font=Font(underline="double", strike=True))),
        ("indented", 4.0, Style(horizontal="left", indent=2)),
        ("rotated", 5.0, Style(rotation=45)),
        ("rotated down", 6.0, Style(rotation=-30)),
        ("boxed", 7.0, boxed),
        ("thick hair", 8.0, Style(left=Line("thick"), right=Line("hair"))),
        ("yellow", 9.0, Style(fill=YELLOW)),
    ]
    styles = Sheet("Styles", column_widths={0: 20, 1: 30}, frozen=(1, 0), row_heights={len(elements) + 1: 26})
    styles.cells[(0, 0)] = Cell("text", "Element", header)
    styles.cells[(0, 1)] = Cell("text", "Value", header)
    tail = [("wrapped", Cell("text", "a text long enough to wrap over several lines", Style(vertical="top", wrap=True))),
            ("stamp", Cell("date", datetime.datetime(2024, 2, 29, 13, 45), Style(format="yyyy-mm-dd hh:mm"))),
            ("date", Cell("date", datetime.datetime(2001, 1, 15), Style(format="m/d/yy"))),
            ("blank boxed", Cell("blank", None, boxed))]
    rows = [(label, Cell("number", value, style)) for label, value, style in elements] + tail
    for row, (label, cell) in enumerate(rows, start=1):
        styles.cells[(row, 0)] = Cell("text", label)
        styles.cells[(row, 1)] = cell

    values = Sheet("Values", frozen=(1, 1), autofilter=(0, 0, 13, 1), row_breaks=[7], column_breaks=[1],
                   page=PageSetup(landscape=True, paper_size=9, fit=(1, 0),
                                  margins={"left": 0.5, "right": 0.6, "top": 1.2, "bottom": 0.9, "header": 0.4,
                                           "footer": 0.35},
                                  header="&CValues", footer="&LFolharo&RPage &P of &N", title_rows=(0, 0),
                                  gridlines=True, centre_horizontally=True))
    values.cells[(0, 0)] = Cell("text", "Kind", header)
    values.cells[(0, 1)] = Cell("text", "Cell", header)
    kinds = [("number", Cell("number", 3.14159)), ("integer", Cell("number", 42.0)),
             ("text", Cell("text", "Styles")), ("unicode", Cell("text", "Café ñ € 日本 𝄞")),
             ("true", Cell("boolean", True)), ("false", Cell("boolean", False))]
    kinds += [(name, Cell("error", name)) for name in ERROR_CODES]
    for row, (label, cell) in enumerate(kinds, start=1):
        values.cells[(row, 0)] = Cell("text", label)
        values.cells[(row, 1)] = cell

    layout = Sheet("Layout", merges=[(0, 0, 0, 3), (2, 0, 5, 0)], frozen=(0, 1), column_widths={1: 15, 2: 15},
                   hidden_columns={4}, row_heights={1: 30}, hidden_rows={7}, row_breaks=[5], protected=True,
                   password="folharo")
    layout.cells[(0, 0)] = Cell("text", "Merged header", header)
    for col in range(1, 4):
        layout.cells[(0, col)] = Cell("blank", None, header)
    layout.cells[(2, 0)] = Cell("text", "tall merge")
    for row in range(1, 10):
        for col in range(1, 6):
            layout.cells[(row, col)] = Cell("number", float(row * 10 + col))

    return [styles, values, layout, Sheet("Empty")]


SHEETS = _workbook()
ACTIVE_SHEET = 2  # "Layout"


def address(row, col):
    return f"{column_letters(col)}{row + 1}"


def style_differences(got, want):
    """The attributes of a Style a reader gave that differ from the expected one: "what is X, expected Y" texts.

    A line of style none has no colour to compare.
    """
    def flat(style):
        items = {}
        for field in dataclasses.fields(Style):
            value = getattr(style, field.name)
            if isinstance(value, Font):
                items.update({f"font.{k}": v for k, v in dataclasses.asdict(value).items()})
            elif isinstance(value, Line):
                items[f"{field.name} border"] = value.style
                if value.style != "none":
                    items[f"{field.name} border colour"] = value.colour
            else:
                items[field.name] = value
        return items

    def shown(name, value):
        is_colour = "colour" in name or name == "fill"
        return f"#{value:06X}" if is_colour and isinstance(value, int) and not isinstance(value, bool) else value

    have, expected = flat(got), flat(want)
    return [f"{name} is {shown(name, have.get(name))!r}, expected {shown(name, value)!r}"
            for name, value in expected.items()
            if have.get(name) != value
            and not (isinstance(value, float) and abs((have.get(name) or 0) - value) < 1e-6)]


def as_json():
    def cell(row, col, c):
        value = c.value
        if c.kind == "date":
            value = c.serial()
        return {"address": address(row, col), "row": row, "col": col, "kind": c.kind, "value": value,
                "style": dataclasses.asdict(c.style)}

    return {"active": ACTIVE_SHEET, "default_column_width": DEFAULT_COLUMN_WIDTH,
            "default_row_height": DEFAULT_ROW_HEIGHT, "error_codes": ERROR_CODES,
            "sheets": [{"name": s.name, "merges": [list(m) for m in s.merges], "frozen": list(s.frozen),
                        "column_widths": {str(c): w for c, w in s.column_widths.items()},
                        "hidden_columns": sorted(s.hidden_columns),
                        "row_heights": {str(r): h for r, h in s.row_heights.items()},
                        "hidden_rows": sorted(s.hidden_rows), "last_row": s.last_row, "last_col": s.last_col,
                        "autofilter": s.autofilter and list(s.autofilter), "row_breaks": s.row_breaks,
                        "column_breaks": s.column_breaks, "protected": s.protected, "password": s.password,
                        "page": s.page and dataclasses.asdict(s.page),
                        "cells": [cell(r, c, v) for (r, c), v in sorted(s.cells.items())]} for s in SHEETS]}


if __name__ == "__main__":
    json.dump(as_json(), sys.stdout, ensure_ascii=False, indent=1)
    print()
