"""write_frame and the pandas engine "folharo": the layout pandas' xlwt engine
writes (cell by cell, the same values, formats and merges), the engine's
registration and the io.excel.xls.writer option."""
import io
import warnings

import numpy as np
import pandas as pd
import pytest

import folharo
from conftest import number_format


def frame():
    return pd.DataFrame(
        {"n": [1, 2, 3], "x": [1.5, np.nan, np.inf], "s": ["a", None, "c"],
         "d": pd.to_datetime(["2024-01-01", "2024-01-02 12:00", None]), "b": [True, False, True]},
        index=pd.Index([10, 20, 30], name="key"))


def multi_frame():
    columns = pd.MultiIndex.from_product([["A", "B"], ["x", "y"]], names=["top", "sub"])
    index = pd.MultiIndex.from_tuples([("k", 1), ("k", 2), ("m", 1)], names=["outer", "inner"])
    return pd.DataFrame(np.arange(12).reshape(3, 4), index=index, columns=columns)


def cells_of(book):
    sheet = book.sheet_by_index(0)
    return ([[(cell.ctype, cell.value, number_format(book, cell), book.xf_list[cell.xf_index].border.top_line_style)
              for cell in sheet.row(row)] for row in range(sheet.nrows)], sorted(sheet.merged_cells))


def xlwt_cells(df, path, read_book, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)
        df.to_excel(path, engine="xlwt", **options)
    return cells_of(read_book(path))


def without_blanks(cells):
    """xlwt writes a blank cell for pandas' empty na_rep; folharo writes none, as pandas' openpyxl engine does."""
    rows, merged = cells
    return [[(0, "", "General", 0) if cell[0] == 6 and cell[3] == 0 else cell for cell in row] for row in rows], merged


LAYOUTS = [
    ("plain", frame, {}),
    ("no index", frame, {"index": False}),
    ("no header, moved", frame, {"header": False, "startrow": 2, "startcol": 1}),
    ("header aliases, na_rep, float_format", frame, {"header": ["N", "X", "S", "D", "B"], "na_rep": "-",
                                                     "float_format": "%.0f"}),
    ("multi-level", multi_frame, {}),
    ("multi-level unmerged", multi_frame, {"merge_cells": False}),
]


@pytest.mark.parametrize("name, make, options", LAYOUTS, ids=[case[0] for case in LAYOUTS])
def test_write_frame_and_the_engine_lay_out_what_xlwt_does(tmp_path, read_book, name, make, options):
    df = make()
    expected = without_blanks(xlwt_cells(df, tmp_path / "xlwt.xls", read_book, **options))
    folharo.write_frame(df, tmp_path / "frame.xls", **options)
    assert cells_of(read_book(tmp_path / "frame.xls")) == expected
    df.to_excel(tmp_path / "engine.xls", engine="folharo", **options)
    assert cells_of(read_book(tmp_path / "engine.xls")) == expected


def test_date_formats_reach_the_cells(tmp_path, read_book):
    df = pd.DataFrame({"d": pd.to_datetime(["2024-01-02 03:04"]), "day": [pd.Timestamp("2024-01-02").date()]})
    formats = {"date_format": "dd/mm/yyyy", "datetime_format": "dd/mm/yyyy hh:mm"}
    folharo.write_frame(df, tmp_path / "f.xls", **formats)
    with pd.ExcelWriter(tmp_path / "e.xls", engine="folharo", **formats) as writer:
        df.to_excel(writer)
    for name in ("f.xls", "e.xls"):
        book = read_book(tmp_path / name)
        row = book.sheet_by_index(0).row(1)
        assert [number_format(book, cell) for cell in row[1:]] == ["dd/mm/yyyy hh:mm", "dd/mm/yyyy"], name
        assert [cell.value for cell in row[1:]] == pytest.approx([45293 + (3 * 60 + 4) / 1440, 45293]), name


def test_write_frame_freezes_panes_and_names_the_sheet(tmp_path, read_book):
    folharo.write_frame(frame(), tmp_path / "f.xls", sheet_name="Dados", freeze_panes=(1, 1))
    sheet = read_book(tmp_path / "f.xls").sheet_by_name("Dados")
    assert (sheet.panes_are_frozen, sheet.horz_split_pos, sheet.vert_split_pos) == (1, 1, 1)


@pytest.mark.parametrize("df, message", [
    (pd.DataFrame({"n": range(65_536)}), r"rows 0\.\.65536"),
    (pd.DataFrame(np.zeros((1, 256))), r"columns 0\.\.256"),
    (pd.DataFrame({"d": pd.date_range("2024-01-01", periods=2, tz="UTC")}), "timezones"),
    (pd.DataFrame({"d": [pd.Timestamp("1850-01-01")]}), "outside what the format holds"),
])
def test_write_frame_refuses_what_a_sheet_cannot_hold_and_leaves_no_file(tmp_path, df, message):
    path = tmp_path / "refused.xls"
    with pytest.raises(folharo.ValueRangeError, match=message):
        folharo.write_frame(df, path)
    assert not path.exists()


def test_excel_writer_writes_several_sheets_and_frames_into_the_last(tmp_path, read_book, pandas_reads_xlrd):
    path = tmp_path / "two.xls"
    with pd.ExcelWriter(path, engine="folharo") as writer:
        frame().to_excel(writer, sheet_name="A")
        multi_frame().to_excel(writer, sheet_name="B")
        frame().to_excel(writer, sheet_name="B", startrow=10, index=False)
        assert isinstance(writer.book, folharo.Workbook) and list(writer.sheets) == ["A", "B"]
        with pytest.raises(folharo.Error, match="'A' is finished"):
            frame().to_excel(writer, sheet_name="A", startrow=10)
    book = read_book(path)
    assert book.sheet_names() == ["A", "B"]
    assert book.sheet_by_name("B").row_values(10)[:5] == ["n", "x", "s", "d", "b"]
    back = pd.read_excel(path, sheet_name="A", index_col=0)
    pd.testing.assert_frame_equal(back.drop(columns="x"), frame().drop(columns="x"), check_dtype=False)
    assert back["x"].tolist()[::2] == [1.5, np.inf] and np.isnan(back["x"][20])


def test_the_engine_writes_into_a_file_object(read_book, tmp_path):
    buffer = io.BytesIO()
    with pd.ExcelWriter(buffer, engine="folharo") as writer:
        frame().to_excel(writer)
    (tmp_path / "from buffer.xls").write_bytes(buffer.getvalue())
    assert buffer.getvalue()[:8] == bytes.fromhex("D0CF11E0A1B11AE1")
    assert read_book(tmp_path / "from buffer.xls").sheet_by_index(0).cell_value(1, 0) == 10.0


def test_the_engine_refuses_append_mode(tmp_path):
    with pytest.raises(ValueError, match="Append mode is not supported with folharo"):
        pd.ExcelWriter(tmp_path / "a.xls", engine="folharo", mode="a")


def test_the_option_makes_folharo_the_xls_writer(tmp_path, read_book):
    path = tmp_path / "option.xls"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)  # pandas 1.5 deprecates the option itself
        with pd.option_context("io.excel.xls.writer", "folharo"):
            with pd.ExcelWriter(str(path)) as writer:
                assert isinstance(writer, folharo.pandas_engine.FolharoWriter)
                frame().to_excel(writer)
            frame().to_excel(str(tmp_path / "plain.xls"))  # pandas 1.5 takes the extension of a str path only
    assert read_book(path).sheet_by_index(0).cell_value(0, 1) == "n"
    assert read_book(tmp_path / "plain.xls").sheet_by_index(0).cell_value(0, 1) == "n"


def test_styler_colours_and_fonts_reach_the_cells(tmp_path, read_book):
    pytest.importorskip("jinja2")
    styled = pd.DataFrame({"v": [1, 2]}).style.applymap(lambda v: "background-color: #FFFF00; font-weight: bold"
                                                         if v == 2 else "")
    styled.to_excel(tmp_path / "styled.xls", engine="folharo")
    book = read_book(tmp_path / "styled.xls")
    cell = book.sheet_by_index(0).cell(2, 1)
    assert book.font_list[book.xf_list[cell.xf_index].font_index].bold
    assert book.colour_map[book.xf_list[cell.xf_index].background.pattern_colour_index] == (255, 255, 0)
