"""What a worksheet must show in a reader, derived from the manifest of the writer calls that made it.

A manifest is JSON: {"format": "biff2" | "biff8" | null, "calls": [{"call": NAME, ARGUMENTS..., "result": CODE}]},
with the arguments under the writer's own parameter names (write_feature_file.cpp writes one next to its file;
sample_calls.json is the sample worksheet's script), and "cells_written" when the calls are a sample of those
that wrote the file (expected_cells.py). The reader checks compare what a reader reports with the
Sheet that load() replays from the calls, so no check holds a copy of a reader's output.

Usage as a program (for the JavaScript check): expected_sheet.py MANIFEST.json FORMAT prints the Sheet as JSON.
"""

import dataclasses
import datetime
import decimal
import json
import math
import pathlib
import sys

FILE_FORMATS = ("biff2", "biff8")

# The built-in number formats every file carries, by format index.
FORMATS = (
    "General", "0", "0.00", "#,##0", "#,##0.00",
    '#,##0 "$";-#,##0 "$"', '#,##0 "$";[Red]-#,##0 "$"',
    '#,##0.00 "$";-#,##0.00 "$"', '#,##0.00 "$";[Red]-#,##0.00 "$"',
    "0%", "0.00%", "0.00E+00",
    "dd/mm/yy", "dd/ mmm yy", "dd/ mmm", "mmm yy",
    "h:mm AM/PM", "h:mm:ss AM/PM", "hh:mm", "hh:mm:ss", "dd/mm/yy hh:mm",
    "##0.0E+0", "mm:ss", "@",
)
DATE_FORMATS = frozenset(range(12, 21)) | {22}
HORIZONTAL = ("general", "left", "centre", "right", "fill")
BORDERS = (("left", 0x08), ("right", 0x10), ("top", 0x20), ("bottom", 0x40))
SHADED = 0x80
LOCKED = 0x40
HIDDEN = 0x80
MARGINS = {38: "left", 39: "right", 40: "top", 41: "bottom"}
TRUE = -1  # the interface's truth value


class NotModelled(Exception):
    """A manifest call whose effect these expectations do not know."""


@dataclasses.dataclass(frozen=True)
class Font:
    name: str
    points: int
    bold: bool
    italic: bool
    underline: bool
    strikeout: bool


@dataclasses.dataclass(frozen=True)
class Cell:
    row: int  # 0-based
    col: int  # 0-based
    text: str | None  # a text cell's text, else None
    number: float | None  # a number cell's value, else None
    format_index: int
    format: str
    font: Font
    halign: str
    borders: dict  # side -> bool
    shaded: bool
    locked: bool
    hidden: bool
    shown: str  # the text the cell shows under its number format

    @property
    def address(self):
        return f"{column_letters(self.col)}{self.row + 1}"

    @property
    def is_date(self):
        return self.number is not None and self.format_index in DATE_FORMATS


@dataclasses.dataclass
class Sheet:
    file_format: str
    cells: dict  # (row, col) -> Cell
    fonts: list
    column_widths: dict  # 0-based column -> characters
    row_heights: dict  # 0-based row -> points
    default_row_height: int | None
    margins: dict  # side -> inches
    header: str | None
    footer: str | None
    print_gridlines: bool | None  # None when the calls never set it
    protected: bool | None
    page_breaks: list  # 0-based rows that start a new page, ascending
    cells_written: int | None = None  # when `cells` is a sample: how many cells the calls wrote

    # The used range, from 0; for a sheet without cells, first 0 and last -1.
    @property
    def first_row(self):
        return min((row for row, _ in self.cells), default=0)

    @property
    def first_col(self):
        return min((col for _, col in self.cells), default=0)

    @property
    def last_row(self):
        return max((row for row, _ in self.cells), default=-1)

    @property
    def last_col(self):
        return max((col for _, col in self.cells), default=-1)


def column_letters(col):
    letters = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def stored_text(text, file_format):
    """A text as the file holds it: BIFF2 has one Windows-1252 byte per character, "?" for the rest."""
    if file_format == "biff2":
        return text.encode("cp1252", errors="replace").decode("cp1252")
    return text


def load(manifest_path, file_format):
    """Replays the calls of a manifest; raises NotModelled for a call whose effect is not known here."""
    if file_format not in FILE_FORMATS:
        raise NotModelled(f"unknown file format {file_format!r}")
    manifest = json.loads(pathlib.Path(manifest_path).read_text(encoding="utf-8"))
    written_as = manifest.get("format")
    if written_as is not None and written_as != file_format:
        raise NotModelled(f"{manifest_path} describes a {written_as} file, not {file_format}")
    sheet = Sheet(file_format, {}, [], {}, {}, None, {}, None, None, None, None, [], manifest.get("cells_written"))
    breaks = set()
    for call in manifest["calls"]:
        if call.get("result") not in (0, None):
            continue  # a refused call writes nothing
        name = call["call"]
        if name == "SetFont":
            sheet.fonts.append(_font(call, file_format))
        elif name == "SetColumnWidth":
            for col in range(call["MinColumn"] - 1, call["MaxColumn"]):
                sheet.column_widths[col] = call["WidthValue"]
        elif name == "SetRowHeight":
            sheet.row_heights[call["lRow"] - 1] = call["HeightValue"]
        elif name == "SetDefaultRowHeight":
            sheet.default_row_height = call["HeightValue"]
        elif name == "SetMargin":
            if call["Margin"] not in MARGINS:
                raise NotModelled(f"margin record {call['Margin']}")
            sheet.margins[MARGINS[call["Margin"]]] = call["MarginValue"]
        elif name == "SetHeader":
            sheet.header = stored_text(call["HeaderText"], file_format)
        elif name == "SetFooter":
            sheet.footer = stored_text(call["FooterText"], file_format)
        elif name == "PrintGridLines":
            sheet.print_gridlines = call["newvalue"] == TRUE
        elif name == "ProtectSpreadsheet":
            sheet.protected = call["newvalue"] == TRUE
        elif name == "InsertHorizPageBreak":
            breaks.add(call["lRow"] - 1)
        elif name == "WriteValue":
            cell = _cell(call, sheet.fonts, file_format)
            if cell is not None:
                sheet.cells[(cell.row, cell.col)] = cell
        else:
            raise NotModelled(f"the call {name}")
    sheet.page_breaks = sorted(breaks)
    return sheet


def _font(call, file_format):
    flags = call["FontFormat"]
    return Font(stored_text(call["FontName"], file_format), call["FontHeight"],
                bool(flags & 1), bool(flags & 2), bool(flags & 4), bool(flags & 8))


def _cell(call, fonts, file_format):
    value_type = call["ValueType"]
    if value_type not in (0, 1, 2):
        return None  # writes nothing
    value = call["value"]
    kind = value["kind"]
    format_byte = call["CellFormat"] + call["CellFontUsed"]
    format_index, font_index = format_byte & 0x3F, format_byte >> 6
    if format_index >= len(FORMATS):
        raise NotModelled(f"format index {format_index}")
    if font_index >= len(fonts):
        raise NotModelled(f"font {font_index} of a file with {len(fonts)} fonts")
    if value_type == 0 and kind in ("int16", "int32"):
        text, number = None, float(value["int"])
    elif value_type == 1 and kind in ("int16", "int32", "double", "date"):
        text, number = None, float(value.get("int", value.get("number", value.get("days"))))
    elif value_type == 2 and kind == "text":
        text, number = stored_text(value["text"], file_format), None
    else:
        raise NotModelled(f"ValueType {value_type} from a {kind} value (a conversion)")
    alignment, protection = call["Alignment"], call["HiddenLocked"]
    if alignment & 0x07 >= len(HORIZONTAL):
        raise NotModelled(f"horizontal alignment {alignment & 0x07}")
    return Cell(
        row=call["lRow"] - 1, col=call["lCol"] - 1, text=text, number=number,
        format_index=format_index, format=FORMATS[format_index], font=fonts[font_index],
        halign=HORIZONTAL[alignment & 0x07],
        borders={side: bool(alignment & bit) for side, bit in BORDERS},
        shaded=bool(alignment & SHADED), locked=bool(protection & LOCKED), hidden=bool(protection & HIDDEN),
        shown=text if text is not None else shown_number(format_index, number))


# --- the text a number shows under each built-in format, by the spreadsheet rules ---------------------------

def _rounded(value, decimals):
    """Rounded half away from zero, as spreadsheets display."""
    step = decimal.Decimal(1).scaleb(-decimals)
    return decimal.Decimal(repr(value)).quantize(step, rounding=decimal.ROUND_HALF_UP)


def _fixed(value, decimals, grouped=False):
    return f"{_rounded(value, decimals):{',' if grouped else ''}.{decimals}f}"


def _general(value):
    if value == int(value) and abs(value) < 1e11:
        return str(int(value))
    text = f"{value:.10g}"
    if "e" in text:
        mantissa, exponent = text.split("e")
        text = f"{mantissa}E{exponent[0]}{int(exponent[1:]):02d}"
    return text


def _scientific(value, decimals):
    with decimal.localcontext() as context:
        context.rounding = decimal.ROUND_HALF_UP
        mantissa, exponent = f"{decimal.Decimal(repr(value)):.{decimals}E}".split("E")
    return f"{mantissa}E{exponent[0]}{int(exponent[1:]):02d}"


def _engineering(value):
    """##0.0E+0: an exponent that is a multiple of 3, one decimal."""
    if value == 0:
        return "0.0E+0"
    exponent = math.floor(math.log10(abs(value)) / 3) * 3
    mantissa = _rounded(value / 10 ** exponent, 1)
    if abs(mantissa) >= 1000:
        exponent += 3
        mantissa = _rounded(value / 10 ** exponent, 1)
    return f"{mantissa:.1f}E{'-' if exponent < 0 else '+'}{abs(exponent)}"


def _currency(value, decimals):
    sign = "-" if value < 0 else ""
    return f"{sign}{_fixed(abs(value), decimals, grouped=True)} $"


def _moment(serial):
    """A date serial as a date and time, to the nearest second (day 0 is 30 December 1899)."""
    seconds = round(serial * 86400)
    return datetime.datetime(1899, 12, 30) + datetime.timedelta(seconds=seconds)


_MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")


def _month(moment):
    return _MONTHS[moment.month - 1]


def _clock12(moment, seconds):
    hour = moment.hour % 12 or 12
    text = f"{hour}:{moment.minute:02d}" + (f":{moment.second:02d}" if seconds else "")
    return f"{text} {'AM' if moment.hour < 12 else 'PM'}"


_SHOWN = {
    0: _general,
    1: lambda v: _fixed(v, 0),
    2: lambda v: _fixed(v, 2),
    3: lambda v: _fixed(v, 0, grouped=True),
    4: lambda v: _fixed(v, 2, grouped=True),
    5: lambda v: _currency(v, 0),
    6: lambda v: _currency(v, 0),  # red negatives: the text is the same
    7: lambda v: _currency(v, 2),
    8: lambda v: _currency(v, 2),
    9: lambda v: _fixed(v * 100, 0) + "%",
    10: lambda v: _fixed(v * 100, 2) + "%",
    11: lambda v: _scientific(v, 2),
    12: lambda v: _moment(v).strftime("%d/%m/%y"),
    13: lambda v: _moment(v).strftime("%d/ ") + _month(_moment(v)) + _moment(v).strftime(" %y"),
    14: lambda v: _moment(v).strftime("%d/ ") + _month(_moment(v)),
    15: lambda v: _month(_moment(v)) + _moment(v).strftime(" %y"),
    16: lambda v: _clock12(_moment(v), seconds=False),
    17: lambda v: _clock12(_moment(v), seconds=True),
    18: lambda v: _moment(v).strftime("%H:%M"),
    19: lambda v: _moment(v).strftime("%H:%M:%S"),
    20: lambda v: _moment(v).strftime("%d/%m/%y %H:%M"),
    21: _engineering,
    22: lambda v: _moment(v).strftime("%M:%S"),
    23: _general,  # the text format shows a number as General does
}


def shown_number(format_index, value):
    return _SHOWN[format_index](value)


def as_json(sheet):
    """The Sheet as plain JSON, cells in row-major order."""
    cells = []
    for key in sorted(sheet.cells):
        cell = sheet.cells[key]
        entry = dataclasses.asdict(cell)
        entry["address"], entry["is_date"] = cell.address, cell.is_date
        cells.append(entry)
    data = dataclasses.asdict(sheet)
    data["cells"] = cells
    data["column_widths"] = {str(col): width for col, width in sheet.column_widths.items()}
    data["row_heights"] = {str(row): height for row, height in sheet.row_heights.items()}
    data["first_row"], data["first_col"] = sheet.first_row, sheet.first_col
    data["last_row"], data["last_col"] = sheet.last_row, sheet.last_col
    return data


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        sheet = load(sys.argv[1], sys.argv[2])
    except NotModelled as error:
        print(f"expected_sheet: cannot derive the expectations: {error}", file=sys.stderr)
        return 2
    json.dump(as_json(sheet), sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
