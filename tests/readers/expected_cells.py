"""The cell values a manifest of writer calls leaves in a file, read straight from the manifest, and
the comparison of what a reader found with them: for the checks that read a large file whole and
look at values only (expected_sheet.py replays every attribute, at a cost per cell that 262,144
cells make slow). A cell is (row, col) from 0 -> ("text", str) | ("number", float); the last call
for a cell wins and a refused call leaves nothing.

A manifest of millions of cells records only a sample of its calls, and in "cells_written" the
number of cells the calls wrote: then the sampled cells must be there as the calls wrote them, and
the reader must hold that many cells in all.

Usage as a program (for POI): expected_cells.py MANIFEST.json OUT.json writes the cells in the form
of `expected_sheet.py`'s output without their attributes: {"cells": [{"row", "col", "text", "number"}]},
and "cells_written" when the manifest records a sample.
"""

import json
import sys

MAX_LINES = 40
NUMBER_KINDS = {"int16": "int", "int32": "int", "double": "number", "date": "days"}


class Cells(dict):
    """The expected cells; `written` is None, or the number of cells when these are a sample of them."""
    written = None


def load(manifest_path):
    with open(manifest_path, encoding="utf-8") as stream:
        manifest = json.load(stream)
    cells = Cells()
    cells.written = manifest.get("cells_written")
    calls = manifest["calls"]
    for call in calls:
        if call["call"] != "WriteValue" or call.get("result") not in (0, None) or call["ValueType"] not in (0, 1, 2):
            continue
        value = call["value"]
        if call["ValueType"] == 2 and value["kind"] == "text":
            cell = ("text", value["text"])
        elif call["ValueType"] != 2 and value["kind"] in NUMBER_KINDS:
            cell = ("number", float(value[NUMBER_KINDS[value["kind"]]]))
        else:
            raise ValueError(f"ValueType {call['ValueType']} from a {value['kind']} value (a conversion) is not modelled")
        cells[(call["lRow"] - 1, call["lCol"] - 1)] = cell
    return cells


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
    """Lines for each expected cell that the reader shows otherwise and each cell it has in excess
    (for a sample: the number of cells, when it is not the number written).

    `found` maps (row, col) to (kind, value) as `load` does, for every cell the reader holds."""
    lines = []
    written = getattr(expected, "written", None)
    if written is not None and len(found) != written:
        lines.append(f"{len(found)} cells, expected {written}")
    for key in sorted(expected.keys() | (found.keys() if written is None else set())):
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
    """(rows, columns) from the first to the last that holds an expected cell; (0, 0) for none
    (a sample holds the last row and the last column)."""
    return max((row + 1 for row, _ in expected), default=0), max((col + 1 for _, col in expected), default=0)


def described(expected, found):
    """The pass line's account of what was compared."""
    written = getattr(expected, "written", None)
    if written is None:
        return f"{len(expected)} cells"
    return f"{len(found)} cells counted, {len(expected)} of them compared"


def without_empty_texts(expected):
    """The expected cells without the texts of no characters, for a reader that drops such a cell."""
    cells = Cells({key: cell for key, cell in expected.items() if cell != ("text", "")})
    cells.written = None if expected.written is None else expected.written - (len(expected) - len(cells))
    return cells


def arguments(doc):
    """(file, expected cells, format) from the command line FILE MANIFEST FORMAT; exits 2 on bad usage."""
    if len(sys.argv) != 4 or sys.argv[3] not in ("biff2", "biff8"):
        print(doc, file=sys.stderr)
        sys.exit(2)
    try:
        return sys.argv[1], load(sys.argv[2]), sys.argv[3]
    except (OSError, ValueError, KeyError) as error:
        print(f"cannot derive the expectations from {sys.argv[2]}: {error!r}", file=sys.stderr)
        sys.exit(2)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    expected = load(sys.argv[1])
    cells = [{"row": row, "col": col, "text": value if kind == "text" else None,
              "number": value if kind == "number" else None}
             for (row, col), (kind, value) in sorted(expected.items())]
    output = {"cells": cells}
    if expected.written is not None:
        output["cells_written"] = expected.written
    with open(sys.argv[2], "w", encoding="utf-8") as stream:
        json.dump(output, stream, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
