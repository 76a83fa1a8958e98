"""write_frame and the pandas engine "folharo": the layout pandas' xlwt engine
writes (cell by cell, the same values, formats and merges), the engine's
registration and the io.excel.xls.writer option, and the writer's life as
pandas' other engines live it (close, save, book)."""
import datetime
import decimal
import io
import pathlib
import tempfile
import warnings

import numpy as np
import pandas as pd
import pytest

import folharo
from folharo.frame import CellWriter
from conftest import PANDAS_HAS_XLWT, number_format, xlwt_file


def frame():
    return pd.DataFrame(
        {"n": [1, 2, 3], "x": [1.5, np.nan, np.inf], "s": ["a", None, "c"],
         "d": pd.to_datetime(["2024-01-01 00:00", "2024-01-02 12:00", None]), "b": [True, False, True]},
        index=pd.Index([10, 20, 30], name="key"))


def multi_frame():
    columns = pd.MultiIndex.from_product([["A", "B"], ["x", "y"]], names=["top", "sub"])
    index = pd.MultiIndex.from_tuples([("k", 1), ("k", 2), ("m", 1)], names=["outer", "inner"])
    return pd.DataFrame(np.arange(12).reshape(3, 4), index=index, columns=columns)


def labelled_frame():
    """Periods and Intervals as labels of merged multi-level headers and indexes: pandas writes their str()."""
    columns = pd.MultiIndex.from_product([[pd.Period("2018Q1"), pd.Period("2018Q2")], ["a", "b"]])
    index = pd.MultiIndex.from_tuples([(pd.Interval(0, 1), 1), (pd.Interval(0, 1), 2), (pd.Interval(1, 2), 1)])
    return pd.DataFrame(np.arange(12).reshape(3, 4), index=index, columns=columns)


def cells_of(book):
    sheet = book.sheet_by_index(0)
    return ([[(cell.ctype, cell.value, number_format(book, cell), book.xf_list[cell.xf_index].border.top_line_style)
              for cell in sheet.row(row)] for row in range(sheet.nrows)], sorted(sheet.merged_cells))


def write_xlwt(df, path, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)
        df.to_excel(path, engine="xlwt", **options)


def xlwt_cells(name, df, path, read_book, **options):
    return cells_of(read_book(xlwt_file(f"layout-{name}", path, lambda path: write_xlwt(df, path, **options))))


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
    ("period and interval labels", labelled_frame, {}),
]


@pytest.mark.parametrize("name, make, options", LAYOUTS, ids=[case[0] for case in LAYOUTS])
def test_write_frame_and_the_engine_lay_out_what_xlwt_does(tmp_path, read_book, name, make, options):
    df = make()
    expected = without_blanks(xlwt_cells(name, df, tmp_path / "xlwt.xls", read_book, **options))
    folharo.write_frame(df, tmp_path / "frame.xls", **options)
    assert cells_of(read_book(tmp_path / "frame.xls")) == expected
    df.to_excel(tmp_path / "engine.xls", engine="folharo", **options)
    assert cells_of(read_book(tmp_path / "engine.xls")) == expected


# Values pandas' formatter may hand an engine: those the writer's cell loop writes itself, and those it hands
# back to Python (time of day, Decimal, numpy scalars, pandas' Timedelta, and what only has a str()).
CELL_VALUES = [1, -2.5, 2**53, True, False, "text", "ç 字", "", None, np.nan, pd.NaT, pd.NA,
               datetime.date(2024, 1, 2),
               datetime.datetime(2024, 1, 2, 3, 4, 5, 600_000), pd.Timestamp("2024-01-02 03:04:05.25"),
               datetime.timedelta(days=1, seconds=3), datetime.timedelta(days=-3, microseconds=7),
               datetime.timedelta(days=104_000, microseconds=1), datetime.timedelta(days=999_999_999, seconds=1),
               pd.Timedelta("1 days 06:00:00"), datetime.time(6, 0),
               decimal.Decimal("1.5"), np.float32(0.5), np.int64(3), np.bool_(True), pd.Period("2018Q1"),
               pd.Interval(0, 1), complex(1, 2)]
HEADER_STYLE = {"font": {"bold": True}, "borders": {"top": "thin"}}


class PlainCell:
    """A cell of a class with no __slots__: its fields are looked up as attributes."""

    def __init__(self, row, col, val, style):
        self.row, self.col, self.val, self.style, self.mergestart, self.mergeend = row, col, val, style, None, None


def engine_cells():
    from pandas.io.formats.excel import ExcelCell

    return [make(row, col, value, style) for row, value in enumerate(CELL_VALUES)
            for col, (make, style) in enumerate([(ExcelCell, None), (ExcelCell, HEADER_STYLE), (PlainCell, None)])]


def sheet_cells(book):
    sheet = book.sheet_by_index(0)
    return [[(cell.ctype, cell.value, number_format(book, cell), book.xf_list[cell.xf_index].border.top_line_style)
             for cell in sheet.row(row)] for row in range(sheet.nrows)]


def test_the_cell_loop_writes_what_the_per_cell_path_writes(tmp_path, read_book):
    for name, write in (("loop", lambda cells: cells.write_cells(iter(engine_cells()), 2, 1)),
                        ("per cell", lambda cells: [cells.write_cell(cell, 2, 1) for cell in engine_cells()])):
        with folharo.Workbook(tmp_path / f"{name}.xls") as book:
            write(CellWriter(book.add_sheet("S"), "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"))
    loop, per_cell = (sheet_cells(read_book(tmp_path / f"{name}.xls")) for name in ("loop", "per cell"))
    assert loop == per_cell
    texts = [row[1][1] for row in loop[2:]]
    assert texts[CELL_VALUES.index(pd.Period("2018Q1"))] == "2018Q1" and texts[-1] == "(1+2j)"
    assert loop[2 + CELL_VALUES.index("")][1:3] == [(0, "", "General", 0), (6, "", "General", 1)]  # styled: a blank


# A cell the loop must refuse, and the error: (value, start row, exception class, text of the message).
REFUSED_CELLS = [
    (datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc), 0, folharo.ValueRangeError, "timezones"),
    ("a\udc80", 0, folharo.ValueRangeError, r"lone surrogate .*row 3, column 4"),
    (2**1030, 0, folharo.ValueRangeError, r"too large for a cell \(sheet 'S', row 3, column 4\)"),
    (np.inf, 0, folharo.ValueRangeError, "an infinity has no .xls number"),
    (datetime.date(1899, 1, 1), 0, folharo.ValueRangeError, r"1900-01-01 to 9999-12-31.*row 3, column 4"),
    ("x" * 32_768, 0, folharo.ValueRangeError, r"too long for its field \(sheet 'S', row 3, column 4"),
    (1.5, 65_533, folharo.ValueRangeError, r"row 65536, column 4"),
]


@pytest.mark.parametrize("value, start_row, error, message", REFUSED_CELLS)
def test_the_cell_loop_refuses_a_cell_with_its_position(tmp_path, value, start_row, error, message):
    from pandas.io.formats.excel import ExcelCell

    with folharo.Workbook(tmp_path / "refused.xls") as book:
        cells = CellWriter(book.add_sheet("S"), "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS")
        with pytest.raises(error, match=message):
            cells.write_cells(iter([ExcelCell(0, 0, "before", None), ExcelCell(3, 3, value, None)]), start_row, 1)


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
    expected = frame().drop(columns="x")
    expected.loc[20, "s"] = np.nan  # read back, the gap is a NaN
    pd.testing.assert_frame_equal(back.drop(columns="x"), expected, check_dtype=False)
    assert back["x"].tolist()[::2] == [1.5, np.inf] and np.isnan(back["x"][20])


def test_the_engine_writes_into_a_file_object(read_book, tmp_path):
    buffer = io.BytesIO()
    with pd.ExcelWriter(buffer, engine="folharo") as writer:
        frame().to_excel(writer)
    (tmp_path / "from buffer.xls").write_bytes(buffer.getvalue())
    assert buffer.getvalue()[:8] == bytes.fromhex("D0CF11E0A1B11AE1")
    assert read_book(tmp_path / "from buffer.xls").sheet_by_index(0).cell_value(1, 0) == 10.0


def test_a_frame_placed_at_a_row_that_is_no_integer_is_refused(tmp_path):
    with pytest.raises(TypeError, match=r"startrow 1\.5 is not an integer \(sheet 'Sheet1': the frame's place\)"):
        frame().to_excel(tmp_path / "engine.xls", engine="folharo", startrow=1.5)
    with pytest.raises(TypeError, match=r"startrow 1\.5 is not an integer \(sheet 'Sheet1': the frame's place\)"):
        folharo.write_frame(frame(), tmp_path / "frame.xls", startrow=1.5)
    assert not (tmp_path / "frame.xls").exists()


def test_the_engine_refuses_engine_arguments(tmp_path):
    with pytest.raises(TypeError, match=r"the folharo engine takes no engine arguments: \['foo'\]"):
        pd.ExcelWriter(tmp_path / "k.xls", engine="folharo", engine_kwargs={"foo": "bar"})
    assert not (tmp_path / "k.xls").exists()


def test_the_engine_refuses_append_mode(tmp_path):
    with pytest.raises(ValueError, match="Append mode is not supported with folharo"):
        pd.ExcelWriter(tmp_path / "a.xls", engine="folharo", mode="a")


@pytest.mark.skipif(not PANDAS_HAS_XLWT, reason="pandas 2 has no io.excel.xls.writer of its own to set")
def test_the_option_makes_folharo_the_xls_writer_where_pandas_has_xlwt(tmp_path, read_book):
    path = tmp_path / "option.xls"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FutureWarning)  # pandas 1.5 deprecates the option itself
        with pd.ExcelWriter(str(tmp_path / "default.xls")) as writer:
            assert type(writer).__name__ == "XlwtWriter"  # pandas' own default stays: the choice is the user's
        with pd.option_context("io.excel.xls.writer", "folharo"):
            with pd.ExcelWriter(str(path)) as writer:
                assert isinstance(writer, folharo.pandas_engine.FolharoWriter)
                frame().to_excel(writer)
            frame().to_excel(str(tmp_path / "plain.xls"))  # pandas 1.5 takes the extension of a str path only
    assert read_book(path).sheet_by_index(0).cell_value(0, 1) == "n"
    assert read_book(tmp_path / "plain.xls").sheet_by_index(0).cell_value(0, 1) == "n"


# How a pandas user names an .xls target without naming an engine.
DEFAULT_WRITES = {
    "to_excel str": lambda df, path: df.to_excel(str(path)),
    "to_excel Path": lambda df, path: df.to_excel(pathlib.Path(path)),
    "ExcelWriter str": lambda df, path: _through_writer(df, str(path)),
    "ExcelWriter Path": lambda df, path: _through_writer(df, pathlib.Path(path)),
}


def _through_writer(df, path):
    with pd.ExcelWriter(path) as writer:
        assert isinstance(writer, folharo.pandas_engine.FolharoWriter)
        df.to_excel(writer)


@pytest.mark.skipif(PANDAS_HAS_XLWT, reason="pandas 1.5 has xlwt: its default .xls writer stays the user's choice")
@pytest.mark.parametrize("how", DEFAULT_WRITES)
def test_on_pandas_2_an_xls_target_is_written_by_folharo(tmp_path, read_book, how):
    assert pd.get_option("io.excel.xls.writer") == "folharo"
    path = tmp_path / f"{how}.xls"
    DEFAULT_WRITES[how](frame(), path)
    assert read_book(path).sheet_by_index(0).row_values(0) == ["key", "n", "x", "s", "d", "b"]


@pytest.mark.skipif(PANDAS_HAS_XLWT, reason="pandas 1.5 keeps its own io.excel.xls.writer")
def test_on_pandas_2_the_option_chooses_the_xls_writer(tmp_path):
    pd.set_option("io.excel.xls.writer", "folharo")
    try:
        with pd.option_context("io.excel.xls.writer", "nothing"):
            for path in (str(tmp_path / "a.xls"), tmp_path / "a.xls"):
                with pytest.raises(ValueError, match="No Excel writer 'nothing'"):
                    pd.ExcelWriter(path)
        with pytest.raises(ValueError, match="Value must have type '<class 'str'>'"):
            pd.set_option("io.excel.xls.writer", 7)
    finally:
        pd.reset_option("io.excel.xls.writer")
    assert pd.get_option("io.excel.xls.writer") == "folharo"


def _close_in_the_block(writer):
    writer.close()


def _close_twice(writer):
    writer.close()
    writer.close()


def _save_in_the_block(writer):
    with pytest.warns(FutureWarning, match="save is not part of the public API"):
        writer.save()


ENDINGS = [
    pytest.param(_close_in_the_block, id="close() in the block"),
    pytest.param(_close_twice, id="close() twice in the block"),
    pytest.param(_save_in_the_block, id="save() in the block",
                 marks=pytest.mark.skipif(not PANDAS_HAS_XLWT, reason="pandas 2 removed ExcelWriter.save")),
]


@pytest.mark.parametrize("ending", ENDINGS)
def test_a_writer_closed_early_writes_its_file_once_and_leaving_the_block_is_quiet(tmp_path, read_book, ending):
    path = tmp_path / "early.xls"
    scratch_files = set(pathlib.Path(tempfile.gettempdir()).glob("folharo-*.xls"))
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # nothing to warn of but what pandas itself says
        with pd.ExcelWriter(path, engine="folharo") as writer:
            frame().to_excel(writer)
            ending(writer)
    sheet = read_book(path).sheet_by_index(0)
    assert (sheet.nrows, sheet.cell_value(3, 1)) == (4, 3.0)
    assert set(pathlib.Path(tempfile.gettempdir()).glob("folharo-*.xls")) == scratch_files  # none left behind


def test_a_writer_without_a_save_on_pandas_2_is_like_pandas_others(tmp_path):
    with pd.ExcelWriter(tmp_path / "s.xls", engine="folharo") as writer:
        frame().to_excel(writer)
        assert hasattr(writer, "save") == PANDAS_HAS_XLWT  # pandas 2.0 removed save() from every writer


def test_setting_the_book_warns_as_pandas_does(tmp_path, read_book):
    path = tmp_path / "book.xls"
    with pd.ExcelWriter(path, engine="folharo") as writer:
        frame().to_excel(writer)
        if PANDAS_HAS_XLWT:
            with pytest.warns(FutureWarning, match="Setting the `book` attribute is not part of the public API"):
                writer.book = writer.book
        else:
            with pytest.raises(AttributeError):  # pandas 2.0 made `book` read-only in every engine
                writer.book = writer.book
    assert read_book(path).sheet_by_index(0).cell_value(1, 0) == 10.0


def test_styler_colours_and_fonts_reach_the_cells(tmp_path, read_book):
    pytest.importorskip("jinja2")
    styler = pd.DataFrame({"v": [1, 2]}).style
    each_cell = getattr(styler, "map", None) or styler.applymap  # pandas 2.1 renamed applymap to map
    styled = each_cell(lambda v: "background-color: #FFFF00; font-weight: bold" if v == 2 else "")
    styled.to_excel(tmp_path / "styled.xls", engine="folharo")
    book = read_book(tmp_path / "styled.xls")
    cell = book.sheet_by_index(0).cell(2, 1)
    assert book.font_list[book.xf_list[cell.xf_index].font_index].bold
    assert book.colour_map[book.xf_list[cell.xf_index].background.pattern_colour_index] == (255, 255, 0)
