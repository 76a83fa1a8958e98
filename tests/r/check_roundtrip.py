#!/usr/bin/python3
"""Compares each CASE.xls that tests/r/write_roundtrip_files.R wrote with its CASE.tsv, in xlrd (every cell's kind
and value, its number format and bold, the sheet names in order, the frozen panes) and in LibreOffice over UNO (kind,
value and bold, the merged ranges; LibreOffice drops a cell whose text is empty, so those are expected absent there), and in xlrd the
autofilter's range and the column widths where CASE.tsv gives them, in LibreOffice the page setup.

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
from libreoffice_workbook_check import header_footer_codes  # noqa: E402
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
    """{sheet: {(row, col): (kind, value, format, bold)}} in the file's order, and the sheet settings:
    {("frozen" | "autofilter" | "width", sheet[, column]): numbers}."""
    cells, settings = {}, {}
    for line in tsv.read_text(encoding="utf-8").splitlines():
        fields = line.split("\t")
        if fields[0] in ("frozen", "autofilter"):
            settings[(fields[0], fields[1])] = tuple(int(field) for field in fields[2:])
            continue
        if fields[0] == "width":
            settings[("width", fields[1], int(fields[2]))] = int(fields[3])
            continue
        if fields[0] == "merged":
            settings.setdefault(("merged", fields[1]), set()).add(tuple(int(field) for field in fields[2:]))
            continue
        if fields[0] == "page":
            settings[("page", fields[1])] = (*(int(field) for field in fields[2:7]), fields[7])
            continue
        _, sheet, row, col, kind, value, number_format, bold = fields
        if kind == "number":
            value = float.fromhex(value)
        elif kind == "bool":
            value = value == "1"
        else:
            value = unescape(value)
        cells.setdefault(sheet, {})[(int(row), int(col))] = (kind, value, number_format, bold == "1")
    return cells, settings


def xlrd_settings(path, expected, settings):
    """Lines naming every difference of xlrd's frozen panes, autofilters and column widths from the expected."""
    import xlrd

    book = xlrd.open_workbook(str(path), formatting_info=True)
    filters = {}
    for name in book.name_obj_list:
        if name.builtin and name.name == "_FilterDatabase":
            sheet, row_low, row_high, col_low, col_high = name.area2d()
            filters[sheet.name] = (row_low, col_low, row_high - 1, col_high - 1)
    problems = []
    for sheet_name in expected:
        sheet = book.sheet_by_name(sheet_name)
        frozen = (sheet.horz_split_pos, sheet.vert_split_pos) if sheet.panes_are_frozen else (0, 0)
        if frozen != settings.get(("frozen", sheet_name), (0, 0)):
            problems.append(f"{sheet_name}: frozen {frozen}, expected {settings.get(('frozen', sheet_name), (0, 0))}")
        if filters.get(sheet_name) != settings.get(("autofilter", sheet_name)):
            problems.append(f"{sheet_name}: autofilter {filters.get(sheet_name)}, "
                            f"expected {settings.get(('autofilter', sheet_name))}")
    for key, characters in settings.items():
        if key[0] == "width":
            info = book.sheet_by_name(key[1]).colinfo_map.get(key[2])
            width = None if info is None else info.width / 256
            if width != characters:
                problems.append(f"{key[1]}: column {key[2]} {width} characters wide, expected {characters}")
    return problems


def same(kind, got, want):
    if kind == "number":
        return got == want or (math.isnan(got) and math.isnan(want))
    return got == want


def compare(reader, view, expected, settings, with_format):
    """Lines naming every difference between a reader's view of a workbook and the expected cells and merges."""
    problems = []
    if list(view) != list(expected):
        problems.append(f"sheets {list(view)}, expected {list(expected)}")
    for sheet, cells in expected.items():
        merged = view.get(sheet, {}).get("merged", set())
        if merged != settings.get(("merged", sheet), set()):
            problems.append(f"{sheet}: merged {sorted(merged)}, expected {sorted(settings.get(('merged', sheet), set()))}")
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


def libreoffice_pages(session, path, settings):
    """Lines naming every difference of LibreOffice's page setups from the expected: (landscape, pages across,
    gridlines, first and last title row, footer)."""
    expected = {key[1]: value for key, value in settings.items() if key[0] == "page"}
    if not expected:
        return []
    document = session.load_hidden(path)
    try:
        problems = []
        for name, want in expected.items():
            table = document.getSheets().getByName(name)
            style = document.getStyleFamilies().getByName("PageStyles").getByName(table.PageStyle)
            titles = table.getTitleRows()
            got = (int(style.IsLandscape), style.ScaleToPagesX, int(style.PrintGrid),
                   titles.StartRow if table.PrintTitleRows else -1, titles.EndRow if table.PrintTitleRows else -1,
                   header_footer_codes(style.RightPageFooterContent) if style.FooterIsOn else "")
            if got != want:
                problems.append(f"{name}: page setup {got}, expected {want}")
        return problems
    finally:
        document.close(True)


def main():
    folder = pathlib.Path(sys.argv[1])
    cases = sorted(folder.glob("*.tsv"))
    if not cases:
        sys.exit(f"check_roundtrip: no cases in {folder}")
    failures = 0
    with LibreOfficeSession() as session:
        for tsv in cases:
            path = tsv.with_suffix(".xls")
            expected, settings = expected_of(tsv)
            count = sum(len(cells) for cells in expected.values())
            for reader in ("xlrd", "LibreOffice"):
                view = xlrd_sheets(path) if reader == "xlrd" else libreoffice_sheets(session, path)
                problems = compare(reader, view, expected, settings, with_format=reader == "xlrd")
                if reader == "xlrd":
                    problems += xlrd_settings(path, expected, settings)
                else:
                    problems += libreoffice_pages(session, path, settings)
                if problems:
                    failures += 1
                    print(f"FAIL {reader} {path.name}: {len(problems)} differences", *problems[:20], sep="\n  ")
                else:
                    print(f"ok   {reader} {path.name}: {count} cells on {len(expected)} sheets")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
