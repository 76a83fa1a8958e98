"""Style: how a cell looks, as a small immutable value.

    bold_percent = folharo.Style(bold=True, num_format="0.00%", border="thin")
    sheet.write(0, 0, 0.25, bold_percent)
    sheet.write(0, 1, "Total", bold=True)        # the same fields as keywords

Equal styles are one cell format in the file, however many cells use them.
"""
from __future__ import annotations

import dataclasses
import re
from typing import Any, Dict, Optional, Tuple, Union

from .errors import StyleError

#: A colour: a name of the standard palette ("red", "pale_blue", ...), a
#: palette index 8..63 as ``("index", n)``, or an RGB value (``0xFF8000`` or
#: ``"#FF8000"``), which becomes the nearest colour of the palette.
Colour = Union[str, int, Tuple[str, int], None]

PALETTE = {
    "black": 8, "white": 9, "red": 10, "bright_green": 11, "blue": 12, "yellow": 13, "magenta": 14,
    "cyan": 15, "dark_red": 16, "green": 17, "navy": 18, "olive": 19, "purple": 20, "teal": 21,
    "silver": 22, "grey": 23, "gray": 23, "light_yellow": 43, "pale_blue": 44, "orange": 52,
    "dark_grey": 63, "dark_gray": 63,
}
_LINES = {"none": 0, "thin": 1, "medium": 2, "dashed": 3, "dotted": 4, "thick": 5, "double": 6, "hair": 7}
_HORIZONTAL = {"general": 0, "left": 1, "center": 2, "centre": 2, "right": 3, "fill": 4, "justify": 5,
               "center_across": 6, "centre_across": 6, "distributed": 7}
_VERTICAL = {"top": 0, "center": 1, "centre": 1, "bottom": 2, "justify": 3, "distributed": 4}
_UNDERLINES = {False: 0, True: 1, "none": 0, "single": 1, "double": 2}
_HEX = re.compile(r"#?([0-9A-Fa-f]{6})")

# The built-in number formats by index, as XlsxWriter numbers them. Those the
# writer knows by their text (0-13, 18-21, 37-49) become the built-in itself;
# the dates 14-17 and 22 follow the reader's locale as built-ins and are
# written with their en-US text.
BUILT_IN_FORMATS = {
    0: "General", 1: "0", 2: "0.00", 3: "#,##0", 4: "#,##0.00",
    5: '"$"#,##0_);\\("$"#,##0\\)', 6: '"$"#,##0_);[Red]\\("$"#,##0\\)',
    7: '"$"#,##0.00_);\\("$"#,##0.00\\)', 8: '"$"#,##0.00_);[Red]\\("$"#,##0.00\\)',
    9: "0%", 10: "0.00%", 11: "0.00E+00", 12: "# ?/?", 13: "# ??/??", 14: "m/d/yy", 15: "d-mmm-yy",
    16: "d-mmm", 17: "mmm-yy", 18: "h:mm AM/PM", 19: "h:mm:ss AM/PM", 20: "h:mm", 21: "h:mm:ss",
    22: "m/d/yy h:mm", 37: "#,##0 ;(#,##0)", 38: "#,##0 ;[Red](#,##0)", 39: "#,##0.00;(#,##0.00)",
    40: "#,##0.00;[Red](#,##0.00)",
    41: '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)', 42: '_("$"* #,##0_);_("$"* \\(#,##0\\);_("$"* "-"_);_(@_)',
    43: '_(* #,##0.00_);_(* \\(#,##0.00\\);_(* "-"??_);_(@_)',
    44: '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)',
    45: "mm:ss", 46: "[h]:mm:ss", 47: "mm:ss.0", 48: "##0.0E+0", 49: "@",
}
_FLAGS = ("bold", "italic", "strikeout", "wrap", "locked", "hidden")


def _number_format(value: Any) -> str:
    """The format text of a num_format: a text, a built-in's index, or None for General."""
    if value is None:
        return ""
    if isinstance(value, str):
        return "" if _text(value, "num_format") == "General" else value
    if isinstance(value, int) and not isinstance(value, bool):
        if value not in BUILT_IN_FORMATS:
            raise StyleError(f"num_format: {value!r} is not the index of a built-in format (0..22, 37..49)")
        return "" if value == 0 else BUILT_IN_FORMATS[value]
    raise TypeError(f"num_format: {value!r} is not a format text (\"0.00%\") or a built-in's index (0..49)")


def _text(value: Any, field: str) -> str:
    if not isinstance(value, str):
        raise TypeError(f"{field}: {value!r} is not a text")
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise StyleError(f"{field}: {value!r} has a lone surrogate, which no .xls text holds") from None
    return value


def _whole(value: Any, field: str, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{field}: {value!r} is not an integer")
    if not low <= value <= high:
        raise StyleError(f"{field}: {value!r} is outside {low}..{high}")
    return value


def _colour(value: Colour, field: str) -> Optional[Tuple[str, int]]:
    if value is None:
        return None
    if isinstance(value, tuple) and len(value) == 2 and value[0] == "index" and 8 <= value[1] <= 63:
        return ("index", int(value[1]))
    if isinstance(value, int) and not isinstance(value, bool) and 0 <= value <= 0xFFFFFF:
        return ("rgb", value)
    if isinstance(value, str):
        name = value.lower().replace(" ", "_")
        if name in PALETTE:
            return ("index", PALETTE[name])
        match = _HEX.fullmatch(value)
        if match:
            return ("rgb", int(match.group(1), 16))
    raise StyleError(f"{field}: {value!r} is not a colour (a palette name, ('index', 8..63), 0xRRGGBB or '#RRGGBB')")


def _choice(table: Dict[Any, int], value: Any, field: str) -> int:
    try:
        return table[value.lower() if isinstance(value, str) else value]
    except (KeyError, TypeError):
        names = ", ".join(repr(name) for name in table if isinstance(name, str))
        raise StyleError(f"{field}: {value!r} is not one of {names}") from None


@dataclasses.dataclass(frozen=True)
class Style:
    """How a cell looks. Every field has the default of a plain cell (Arial
    10, General number format, bottom-aligned, no border, no fill).

    Attributes:
        font_name: the font, 1 to 31 characters.
        font_size: in points, 1 to 409.
        bold, italic, strikeout: font attributes.
        underline: False, True (single), "single" or "double".
        font_color: the text's colour (see :data:`Colour`).
        num_format: a number format such as "0.00%", "#,##0.00", "yyyy-mm-dd";
            None or "General" for General; or the index of a built-in format
            (0..22, 37..49, as XlsxWriter numbers them: 10 is "0.00%").
        align: "general", "left", "center", "right", "fill", "justify",
            "center_across" or "distributed".
        valign: "top", "center", "bottom", "justify" or "distributed".
        wrap: wrap text in the cell.
        indent: 0..15 levels (with left or right alignment).
        rotation: -90..90 degrees, positive counterclockwise.
        border: the line of all four sides: "none", "thin", "medium", "dashed",
            "dotted", "thick", "double" or "hair".
        border_left, border_right, border_top, border_bottom: one side's line,
            which wins over ``border``.
        border_color: the colour of the borders.
        fill: a solid fill of this colour.
        locked, hidden: protection of the cell and of its formula, which take
            effect on a protected sheet.
    """

    font_name: str = "Arial"
    font_size: float = 10
    bold: bool = False
    italic: bool = False
    underline: Union[bool, str] = False
    strikeout: bool = False
    font_color: Colour = None
    num_format: Optional[str] = None
    align: str = "general"
    valign: str = "bottom"
    wrap: bool = False
    indent: int = 0
    rotation: int = 0
    border: str = "none"
    border_left: Optional[str] = None
    border_right: Optional[str] = None
    border_top: Optional[str] = None
    border_bottom: Optional[str] = None
    border_color: Colour = None
    fill: Colour = None
    locked: bool = True
    hidden: bool = False

    def __post_init__(self) -> None:
        self.native_fields()  # refuses a bad field when the style is made, not when it is first used

    def replace(self, **changes: Any) -> "Style":
        """A copy of this style with some fields changed."""
        return dataclasses.replace(self, **changes)

    def native_fields(self) -> Dict[str, Any]:
        """The style as the writer's extension takes it."""
        for flag in _FLAGS:
            value = getattr(self, flag)
            if not isinstance(value, (bool, int)) or value not in (0, 1):
                raise TypeError(f"{flag}: {value!r} is not True or False")
        _text(self.font_name, "font_name")
        if isinstance(self.font_size, bool) or not isinstance(self.font_size, (int, float)):
            raise TypeError(f"font_size: {self.font_size!r} is not a number of points")
        if not 1 <= self.font_size <= 409:
            raise StyleError(f"font_size: {self.font_size!r} is outside 1..409 points")
        indent = _whole(self.indent, "indent", 0, 15)
        rotation = _whole(self.rotation, "rotation", -90, 90)
        border_colour = _colour(self.border_color, "border_color")
        fields: Dict[str, Any] = {
            "font_name": self.font_name,
            "font_points": float(self.font_size),
            "bold": bool(self.bold),
            "italic": bool(self.italic),
            "underline": _choice(_UNDERLINES, self.underline, "underline"),
            "strike_out": bool(self.strikeout),
            "font_colour": _colour(self.font_color, "font_color"),
            "number_format": _number_format(self.num_format),
            "horizontal": _choice(_HORIZONTAL, self.align, "align"),
            "vertical": _choice(_VERTICAL, self.valign, "valign"),
            "wrap": bool(self.wrap),
            "indent": indent,
            "rotation": rotation,
            "fill": _colour(self.fill, "fill"),
            "locked": bool(self.locked),
            "formula_hidden": bool(self.hidden),
        }
        for side in ("left", "right", "top", "bottom"):
            line = getattr(self, f"border_{side}")
            fields[f"{side}_line"] = _choice(_LINES, self.border if line is None else line, f"border_{side}")
            fields[f"{side}_colour"] = border_colour
        return fields


DEFAULT = Style()
STYLE_FIELDS = frozenset(field.name for field in dataclasses.fields(Style))
