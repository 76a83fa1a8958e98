#!/usr/bin/python3
"""Compares each CASE.xls that tests/r/write_roundtrip_files.R wrote with its CASE.tsv, in xlrd (every cell's kind
and value, its number format and bold, the sheet names in order, the frozen panes) and in LibreOffice over UNO (kind,
value and bold; LibreOffice drops a cell whose text is empty, so those are expected absent there).

Usage: /usr/bin/python3 tests/r/check_roundtrip.py FOLDER   (from the repository's top folder)
"""
import math
import pathlib
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree
top = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(top / "tests" / "python"), str(top / "tests" / "readers")]

from libreoffice_cells import libreoffice_sheets  # noqa: E402
from libreoffice_session import LibreOfficeSession  # noqa: E402
from xlrd_cells import xlrd_sheets  # noqa: E402


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "t": "\t", "n": "\n"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def expected_of(tsv):
    """{sheet: {(row, col): (kind, value, format, bold)}} in the file's order, and {sheet: frozen}."""
    cells, frozen = {}, {}
    for line in tsv.read_text(encoding="utf-8").splitlines():
        fields = line.split("\t")
        if fields[0] == "frozen":
            frozen[fields[1]] = (int(fields[2]), int(fields[3]))
            continue
        _, sheet, row, col, kind, value, number_format, bold = fields
        if kind == "number":
            value = float.fromhex(value)
        elif kind == "bool":
            value = value == "1"
        else:
            value = unescape(value)
        cells.setdefault(sheet, {})[(int(row), int(col))] = (kind, value, number_format, bold == "1")
    return cells, frozen


def same(kind, got, want):
    if kind == "number":
        return got == want or (math.isnan(got) and math.isnan(want))
    return got == want


def compare(reader, view, expected, with_format):
    """Lines naming every difference between a reader's view of a workbook and the expected cells."""
    problems = []
    if list(view) != list(expected):
        problems.append(f"sheets {list(view)}, expected {list(expected)}")
    for sheet, cells in expected.items():
        found = view.get(sheet, {}).get("cells", {})
        if reader == "LibreOffice":
            cells = {position: cell for position, cell in cells.items() if not (cell[0] == "text" and cell[1] == "")}
        for position in sorted(set(found) | set(cells)):
            if position not in found:
                problems.append(f"{sheet}!{position}: missing, expected {cells[position][:2]!r}")
                continue
            if position not in cells:
                problems.append(f"{sheet}!{position}: {found[position][:2]!r}, expected no cell")
                continue
            kind, value, number_format, bold = cells[position]
            got_kind, got_value, got_format, got_style = found[position]
            if got_kind != kind or not same(kind, got_value, value):
                problems.append(f"{sheet}!{position}: {got_kind} {got_value!r}, expected {kind} {value!r}")
            elif with_format and got_format != number_format:
                problems.append(f"{sheet}!{position}: format {got_format!r}, expected {number_format!r}")
            elif got_style[0] != bold:
                problems.append(f"{sheet}!{position}: bold {got_style[0]}, expected {bold}")
    return problems


def main():
    folder = pathlib.Path(sys.argv[1])
    cases = sorted(folder.glob("*.tsv"))
    if not cases:
        sys.exit(f"check_roundtrip: no cases in {folder}")
    failures = 0
    with LibreOfficeSession() as session:
        for tsv in cases:
            path = tsv.with_suffix(".xls")
            expected, frozen = expected_of(tsv)
            count = sum(len(cells) for cells in expected.values())
            for reader in ("xlrd", "LibreOffice"):
                view = xlrd_sheets(path) if reader == "xlrd" else libreoffice_sheets(session, path)
                problems = compare(reader, view, expected, with_format=reader == "xlrd")
                if reader == "xlrd":
                    problems += [f"{sheet}: frozen {view[sheet]['frozen']}, expected {frozen.get(sheet, (0, 0))}"
                                 for sheet in expected if view.get(sheet, {}).get("frozen") != frozen.get(sheet, (0, 0))]
                if problems:
                    failures += 1
                    print(f"FAIL {reader} {path.name}: {len(problems)} differences", *problems[:20], sep="\n  ")
                else:
                    print(f"ok   {reader} {path.name}: {count} cells on {len(expected)} sheets")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
