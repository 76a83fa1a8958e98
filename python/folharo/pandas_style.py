"""The cell style dictionaries of pandas' Excel formatter (its header style,
and what Styler.to_excel turns CSS into) as folharo Styles."""
from __future__ import annotations

from typing import Any, Dict, Mapping, Optional

from .style import PALETTE, Style

# pandas names the border lines as openpyxl does; the format has fewer.
_LINES = {
    "thin": "thin", "medium": "medium", "thick": "thick", "dashed": "dashed", "dotted": "dotted",
    "double": "double", "hair": "hair", "none": "none", "mediumdashed": "medium", "dashdot": "dashed",
    "mediumdashdot": "medium", "dashdotdot": "dotted", "mediumdashdotdot": "medium", "slantdashdot": "dashed",
}
_HORIZONTAL = {"general", "left", "center", "centre", "right", "fill", "justify", "distributed"}
_HORIZONTAL_ALIASES = {"centercontinuous": "center_across", "center-across": "center_across"}
_VERTICAL = {"top", "center", "centre", "bottom", "justify", "distributed"}


def _colour(value: Any) -> Optional[Any]:
    """pandas gives "FF0000" (or "FFFF0000" with alpha) or a name."""
    if not isinstance(value, str):
        return None
    text = value.lstrip("#")
    if len(text) == 8:
        text = text[2:]
    if len(text) == 6:
        try:
            return int(text, 16)
        except ValueError:
            pass
    return value.lower() if value.lower() in PALETTE else None


def _line(value: Any) -> Optional[str]:
    if isinstance(value, Mapping):
        value = value.get("style")
    return _LINES.get(str(value).replace("_", "").lower()) if value else None


def style_of(pandas_style: Optional[Mapping[str, Any]], num_format: Optional[str] = None) -> Style:
    """The folharo Style of a pandas cell style; parts the format lacks (shadows,
    gradients) are left out, as pandas' other engines leave out what theirs lack."""
    fields: Dict[str, Any] = {}
    style = pandas_style or {}
    font = style.get("font") or {}
    if font.get("bold"):
        fields["bold"] = True
    if font.get("italic"):
        fields["italic"] = True
    if font.get("underline") in ("single", "double"):
        fields["underline"] = font["underline"]
    if font.get("strike"):
        fields["strikeout"] = True
    if font.get("name"):
        fields["font_name"] = str(font["name"])
    if font.get("size"):
        fields["font_size"] = float(font["size"])
    if _colour(font.get("color")) is not None:
        fields["font_color"] = _colour(font.get("color"))

    borders = style.get("borders") or style.get("border") or {}
    for side in ("left", "right", "top", "bottom"):
        line = _line(borders.get(side))
        if line:
            fields[f"border_{side}"] = line
        side_style = borders.get(side)
        if isinstance(side_style, Mapping) and _colour(side_style.get("color")) is not None:
            fields["border_color"] = _colour(side_style.get("color"))

    alignment = style.get("alignment") or {}
    horizontal = str(alignment.get("horizontal") or "").lower()
    if horizontal in _HORIZONTAL or horizontal in _HORIZONTAL_ALIASES:
        fields["align"] = _HORIZONTAL_ALIASES.get(horizontal, horizontal)
    vertical = str(alignment.get("vertical") or "").lower()
    if vertical in _VERTICAL:
        fields["valign"] = vertical
    if alignment.get("wrap_text"):
        fields["wrap"] = True

    fill = style.get("fill") or {}
    fill_colour = _colour(fill.get("fgColor") or fill.get("start_color"))
    if fill_colour is not None and fill.get("patternType", "solid") != "none":
        fields["fill"] = fill_colour

    number_format = (style.get("number_format") or {}).get("format_code")
    if number_format:
        fields["num_format"] = number_format
    elif num_format:
        fields["num_format"] = num_format
    return Style(**fields)
