"""The cells of an expected workbook (workbook_model.py, write-reader-workbook), and the comparison
of what a reader found with them, for the reader checks that look at values only."""

import json

MAX_LINES = 40


def load(path):
    """{(row, col): ("text", str) | ("number", float)}, rows and columns from 0."""
    with open(path, encoding="utf-8") as stream:
        cells = json.load(stream)["cells"]
    return {(cell["row"], cell["col"]): ("text", cell["text"]) if "text" in cell else ("number", float(cell["number"]))
            for cell in cells}


def name(row, col):
    letters = ""
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return f"{letters}{row + 1}"


def shorten(value):
    text = repr(value)
    return text if len(text) <= 80 else f"{text[:60]}...{text[-12:]} ({len(value)} characters)"


def mismatches(expected, found):
    """Lines for each expected cell that the reader shows otherwise and each cell it has in excess.

    `found` maps (row, col) to (kind, value) as `load` does, for every cell the reader holds."""
    lines = []
    for key in sorted(expected.keys() | found.keys()):
        want, got = expected.get(key), found.get(key)
        if want == got:
            continue
        if want is None:
            lines.append(f"{name(*key)} should be empty, holds the {got[0]} {shorten(got[1])}")
        elif got is None:
            lines.append(f"{name(*key)} is empty, expected the {want[0]} {shorten(want[1])}")
        else:
            lines.append(f"{name(*key)} is the {got[0]} {shorten(got[1])}, expected the {want[0]} {shorten(want[1])}")
    if len(lines) > MAX_LINES:
        lines[MAX_LINES:] = [f"... and {len(lines) - MAX_LINES} more"]
    return lines


def extent(expected):
    """(rows, columns) from the first to the last that holds an expected cell."""
    return max(row for row, _ in expected) + 1, max(col for _, col in expected) + 1
