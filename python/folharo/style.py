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
            None or "General" for General.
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
        if not 0 <= self.indent <= 15:
            raise StyleError(f"indent: {self.indent!r} is outside 0..15")
        if not -90 <= self.rotation <= 90:
            raise StyleError(f"rotation: {self.rotation!r} is outside -90..90")
        border_colour = _colour(self.border_color, "border_color")
        fields: Dict[str, Any] = {
            "font_name": self.font_name,
            "font_points": float(self.font_size),
            "bold": bool(self.bold),
            "italic": bool(self.italic),
            "underline": _choice(_UNDERLINES, self.underline, "underline"),
            "strike_out": bool(self.strikeout),
            "font_colour": _colour(self.font_color, "font_color"),
            "number_format": "" if self.num_format in (None, "General") else self.num_format,
            "horizontal": _choice(_HORIZONTAL, self.align, "align"),
            "vertical": _choice(_VERTICAL, self.valign, "valign"),
            "wrap": bool(self.wrap),
            "indent": int(self.indent),
            "rotation": int(self.rotation),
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
