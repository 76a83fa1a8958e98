"""The formula cells of write-formula-workbook in a real reader, against formula_cells.txt.

    formula_cells_check.py xlrd|libreoffice FILE TABLE

xlrd calculates nothing: column A must hold each formula's cached result (number, text, boolean or
error) and column B, written without one, an empty text. LibreOffice calculates: both columns must
show each formula's value when the file opens.
"""

import math
import sys

ERROR_CODES = {"#DIV/0!": 0x07, "#N/A": 0x2A}


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                kind, value, formula = line.split("\t", 2)
                rows.append((kind, value, formula))
    return rows


def same_number(got, want):
    return isinstance(got, float) and math.isclose(got, float(want), rel_tol=1e-12, abs_tol=1e-12)


def check_xlrd(path, table):
    import xlrd

    sheet = xlrd.open_workbook(path).sheet_by_name("Calc")
    mismatches = []
    for row, (kind, value, formula) in enumerate(table):
        cached, uncached = sheet.cell(row, 0), sheet.cell(row, 1)
        if kind == "number":
            good = cached.ctype == xlrd.XL_CELL_NUMBER and same_number(cached.value, value)
        elif kind == "text":
            good = cached.ctype == xlrd.XL_CELL_TEXT and cached.value == value
        elif kind == "bool":
            good = cached.ctype == xlrd.XL_CELL_BOOLEAN and cached.value == (value == "TRUE")
        else:
            good = cached.ctype == xlrd.XL_CELL_ERROR and cached.value == ERROR_CODES[value]
        if not good:
            mismatches.append(f"{formula}: cached {cached!r}, want {kind} {value}")
        if uncached.ctype != xlrd.XL_CELL_TEXT or uncached.value != "":
            mismatches.append(f"{formula}: without a cached result {uncached!r}, want an empty text")
    return mismatches


def check_libreoffice(path, table):
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    from libreoffice_session import LibreOfficeSession

    mismatches = []
    with LibreOfficeSession() as office:
        from com.sun.star.table.CellContentType import FORMULA  # importable once uno is

        document = office.load_hidden(path)
        try:
            sheet = document.Sheets.getByName("Calc")
            for row, (kind, value, formula) in enumerate(table):
                for column in (0, 1):
                    cell = sheet.getCellByPosition(column, row)
                    where = f"{formula} ({'cached' if column == 0 else 'not cached'})"
                    if cell.Type != FORMULA:
                        mismatches.append(f"{where}: not a formula cell in LibreOffice")
                        continue
                    if kind == "number":
                        good = cell.getError() == 0 and same_number(cell.getValue(), value)
                    elif kind == "text":
                        good = cell.getError() == 0 and cell.getString() == value
                    elif kind == "bool":
                        good = cell.getError() == 0 and cell.getValue() == (1.0 if value == "TRUE" else 0.0)
                    else:
                        good = cell.getError() != 0 and cell.getString() == value
                    if not good:
                        mismatches.append(f"{where}: LibreOffice shows {cell.getString()!r} "
                                          f"(error {cell.getError()}), want {kind} {value}")
        finally:
            document.close(True)
    return mismatches


def main():
    reader, path, table_path = sys.argv[1:4]
    table = read_table(table_path)
    mismatches = (check_xlrd if reader == "xlrd" else check_libreoffice)(path, table)
    for m in mismatches:
        print(f"{reader}: {m}")
    if mismatches:
        print(f"{reader}: {len(mismatches)} of {2 * len(table)} formula cells wrong")
        return 1
    print(f"{reader}: {2 * len(table)} formula cells as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
