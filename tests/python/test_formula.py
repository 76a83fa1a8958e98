"""Sheet.write_formula: each kind of cached result as xlrd and pandas read it, a
formula without one, references to other sheets, and refused formulas."""
import numpy as np
import pandas as pd
import pytest
import xlrd

import folharo

# formula, value given, the cell type xlrd reads, its value
CASES = [
    ("=1+2", 3, xlrd.XL_CELL_NUMBER, 3.0),
    ("=10/4", 2.5, xlrd.XL_CELL_NUMBER, 2.5),
    ("=Data!A1*2", np.float64(20), xlrd.XL_CELL_NUMBER, 20.0),
    ("='My Sheet'!A1&\"!\"", "x!", xlrd.XL_CELL_TEXT, "x!"),
    ("=UPPER(\"ção\")", "ÇÃO", xlrd.XL_CELL_TEXT, "ÇÃO"),
    ("=1<2", True, xlrd.XL_CELL_BOOLEAN, 1),
    ("=1>2", np.bool_(False), xlrd.XL_CELL_BOOLEAN, 0),
    ("=SUM(A1:A3)", None, xlrd.XL_CELL_TEXT, ""),  # nothing cached: xlrd calculates nothing
]


def test_cached_results_as_xlrd_and_pandas_read_them(tmp_path, pandas_reads_xlrd):
    path = tmp_path / "formulas.xls"
    with folharo.Workbook(path) as book:
        book.add_sheet("Data").write(0, 0, 10)
        book.add_sheet("My Sheet").write(0, 0, "x")
        sheet = book.add_sheet("Calc")
        for row, (formula, value, _, _) in enumerate(CASES):
            sheet.write_formula(row, 0, formula, value=value)
        sheet.write_formula(0, 1, "=A1*2", None, 6, bold=True)  # a style by keyword
    read = xlrd.open_workbook(str(path), formatting_info=True)
    calc = read.sheet_by_name("Calc")
    for row, (formula, _, kind, expected) in enumerate(CASES):
        assert (calc.cell_type(row, 0), calc.cell_value(row, 0)) == (kind, expected), formula
    assert calc.cell_value(0, 1) == 6.0
    assert read.font_list[read.xf_list[calc.cell_xf_index(0, 1)].font_index].bold
    # pandas reads the cached results the same way, and the empty text of the one not cached as missing.
    frame = pd.read_excel(path, sheet_name="Calc", header=None, engine="xlrd")
    assert list(frame[0][:7]) == [3, 2.5, 20, "x!", "ÇÃO", True, False]
    assert pd.isna(frame[0][7])


def test_refused_formula_raises_with_reason_and_position(tmp_path):
    path = tmp_path / "refused.xls"
    with folharo.Workbook(path) as book:
        sheet = book.add_sheet("Sheet1")
        sheet.write(3, 2, 1.5)
        with pytest.raises(folharo.FormulaError) as caught:
            sheet.write_formula(3, 2, "=SUM(A1", value=1)
        error = caught.value
        assert (error.row, error.col, error.position) == (3, 2, 5)
        assert error.reason == "the ( after SUM is never closed"
        assert str(error) == ("the ( after SUM is never closed, at character 5 of the formula '=SUM(A1' "
                              "(sheet 'Sheet1', row 3, column 2)")
        assert isinstance(error, folharo.Error) and isinstance(error, ValueError)
        with pytest.raises(folharo.FormulaError, match="no sheet named 'Later'"):
            sheet.write_formula(0, 0, "=Later!A1")  # a sheet added after the formula is unknown
        with pytest.raises(folharo.FormulaError, match="Total"):
            sheet.write_formula(0, 0, "=Total*2")  # defined names are not known
        with pytest.raises(TypeError):
            sheet.write_formula(0, 0, "=1", value=[1])
        with pytest.raises(TypeError):
            sheet.write_formula(0, 0, 1)
        with pytest.raises(folharo.ValueRangeError):
            sheet.write_formula(0, 0, "=1", value=float("inf"))
        with pytest.raises(folharo.ValueRangeError):
            sheet.write_formula(0, 0, "=1", value="\ud800")
        with pytest.raises(folharo.ValueRangeError):
            sheet.write_formula(70000, 0, "=1")
        book.add_sheet("Later")
    # Nothing was written for the refused cells; the number stays.
    read = xlrd.open_workbook(str(path)).sheet_by_name("Sheet1")
    assert read.cell_value(3, 2) == 1.5
    assert read.nrows == 4 and read.cell_type(0, 0) == xlrd.XL_CELL_EMPTY
