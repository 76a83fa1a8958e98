"""write_frame: a pandas DataFrame into an .xls sheet, laid out as pandas'
own Excel engines lay it out (headers, index, merged multi-level labels),
with the frame's columns crossing into the writer one numpy array at a time."""
from __future__ import annotations

import datetime
import json
import os
from typing import Any, BinaryIO, Dict, Hashable, Iterable, Optional, Sequence, Tuple, Union

import numpy as np

from .errors import OK, ValueRangeError
from .pandas_style import style_of
from .workbook import Sheet, Workbook, _integers, _is_missing

_TIME_ZONE_MESSAGE = ("Excel does not support datetimes with timezones. Please ensure that datetimes are "
                      "timezone unaware before writing to Excel.")


class CellWriter:
    """Writes pandas' cells (value, pandas style) into one sheet: dates with
    the date or datetime format, timedeltas as days, styles shared by key."""

    def __init__(self, sheet: Sheet, date_format: str, datetime_format: str) -> None:
        self.sheet = sheet
        self.date_format = date_format
        self.datetime_format = datetime_format
        self._styles: Dict[Tuple[str, Optional[str]], int] = {}

    def style_number(self, pandas_style: Optional[Dict[str, Any]], num_format: Optional[str] = None) -> int:
        key = (json.dumps(pandas_style, sort_keys=True, default=str), num_format)
        number = self._styles.get(key)
        if number is None:
            number = self.sheet._book.style_number(style_of(pandas_style, num_format), {})
            self._styles[key] = number
        return number

    def value_format(self, value: Any) -> Tuple[Any, Optional[str]]:
        """The value to write and the number format its type calls for."""
        if _is_missing(value):
            return value, None  # NaT is a datetime too: it writes no cell, as the other missing values
        if isinstance(value, (datetime.datetime, np.datetime64)):
            if getattr(value, "tzinfo", None) is not None:
                raise ValueRangeError(_TIME_ZONE_MESSAGE)
            return value, self.datetime_format
        if isinstance(value, datetime.date):
            return value, self.date_format
        if isinstance(value, (datetime.timedelta, np.timedelta64)):
            return value, "0"
        if isinstance(value, str) and value == "":
            return None, None  # pandas' empty na_rep: no cell
        return value, None

    def style_of_format(self, pandas_style: Optional[Dict[str, Any]], value_format: int) -> int:
        """The style number of a pandas style with the number format of a value
        format (_native's ValueFormat: none, date, datetime, days)."""
        num_format = (None, self.date_format, self.datetime_format, "0")[value_format]
        return self.style_number(pandas_style, num_format) if pandas_style or num_format else 0

    def write(self, row: int, col: int, value: Any, pandas_style: Optional[Dict[str, Any]] = None) -> None:
        value, num_format = self.value_format(value)
        style = self.style_number(pandas_style, num_format) if pandas_style or num_format else 0
        self._write_or_text(row, col, value, style)

    def _write_or_text(self, row: int, col: int, value: Any, style: int) -> None:
        """The value, or its text where it has no cell of its own (a Period, an
        Interval), as pandas' engines write what they have no cell type for."""
        if self.sheet.writes(value):
            self.sheet.write_styled(row, col, value, style)
        else:
            self.sheet.write_styled(row, col, str(value), style)

    def write_merged(self, row: int, col: int, last_row: int, last_col: int, value: Any,
                     pandas_style: Optional[Dict[str, Any]]) -> None:
        value, num_format = self.value_format(value)
        style = self.style_number(pandas_style, num_format)
        self.sheet.merge(row, col, last_row, last_col)
        for merged_row in range(row, last_row + 1):
            for merged_col in range(col, last_col + 1):
                self.sheet.write_styled(merged_row, merged_col, None, style)
        self._write_or_text(row, col, value, style)

    def write_cell(self, cell: Any, startrow: int, startcol: int) -> None:
        """One of pandas' ExcelCell objects, at an offset."""
        row, col = startrow + cell.row, startcol + cell.col
        if cell.mergestart is not None and cell.mergeend is not None:
            self.write_merged(row, col, startrow + cell.mergestart, startcol + cell.mergeend, cell.val, cell.style)
        else:
            self.write(row, col, cell.val, cell.style)

    def write_cells(self, cells: Iterable[Any], startrow: int, startcol: int) -> None:
        """pandas' ExcelCell objects, at an offset: the iterator is consumed in
        one call into the writer, which hands back to write_cell only what it
        does not write itself (merged ranges, values of other types)."""
        sheet = self.sheet
        _integers(f"sheet {sheet.name!r}: the frame's place", startrow=startrow, startcol=startcol)
        status, row, col, value = sheet._book._native.write_cells(
            sheet._number, cells, startrow, startcol, self.style_of_format,
            lambda cell: self.write_cell(cell, startrow, startcol))
        if status != OK:
            raise sheet._error(status, row, col, value)

    def write_values(self, row: int, col: int, values: Any, pandas_style: Optional[Dict[str, Any]],
                     na_rep: str, inf_rep: str, float_format: Optional[str]) -> None:
        """One column of values (a Series or an Index) in one call into the writer."""
        import pandas as pd

        dtype = values.dtype
        if isinstance(dtype, pd.DatetimeTZDtype):
            raise ValueRangeError(_TIME_ZONE_MESSAGE)
        if isinstance(values, pd.PeriodIndex):
            values = values.to_timestamp()
            dtype = values.dtype
        if isinstance(dtype, np.dtype) and dtype.kind in "fiub" + "Mm":
            array = np.asarray(values)
        else:
            array = np.asarray(values.astype(object) if isinstance(dtype, pd.CategoricalDtype) else values,
                               dtype=object)
        kind = array.dtype.kind
        num_format = {"M": self.datetime_format, "m": "0"}.get(kind)
        if kind == "f" and float_format is not None:
            array = np.array([float(float_format % value) if np.isfinite(value) else value for value in array])
        style = self.style_number(pandas_style, num_format) if pandas_style or num_format else 0
        missing_style = self.style_number(pandas_style) if pandas_style else 0

        def other(index: int, value: Any) -> None:
            # What the writer's column loop leaves to Python: dates, Decimals, numpy scalars, NaT, NA.
            if _is_missing(value):
                if na_rep:
                    self.sheet.write_styled(row + index, col, na_rep, missing_style)
            else:
                self.write(row + index, col, value, pandas_style)

        self.sheet.write_array(row, col, array, style, na_rep, missing_style, inf_rep, other)


def _header_formatter(df: Any, **options: Any) -> Any:
    """pandas' ExcelFormatter for the header and index cells only: the body is
    written column by column instead, where the formatter would have put it
    (its `body_origin`, row and column, once the cells were read)."""
    from pandas.io.formats.excel import ExcelFormatter

    class HeaderFormatter(ExcelFormatter):
        body_origin: Tuple[int, int] = (0, 0)

        def _generate_body(self, coloffset: int) -> Iterable[Any]:
            self.body_origin = (self.rowcounter, coloffset)
            return iter(())

    return HeaderFormatter(df, **options)


def _fits(what: str, first: int, count: int, limit: int) -> None:
    if first < 0 or first + count > limit:
        raise ValueRangeError(f"the frame needs {what} {first}..{first + count - 1}; an .xls sheet has {what} "
                              f"0..{limit - 1}")


def write_frame_cells(cells: CellWriter, df: Any, startrow: int = 0, startcol: int = 0, index: bool = True,
                      header: Union[bool, Sequence[str]] = True, float_format: Optional[str] = None,
                      na_rep: str = "", index_label: Optional[Union[Hashable, Sequence[Hashable]]] = None,
                      merge_cells: bool = True, inf_rep: str = "inf") -> None:
    """The frame's cells into `cells`' sheet: header and index cells as
    pandas lays them out, then the body one column at a time."""
    import pandas as pd

    _integers(f"sheet {cells.sheet.name!r}: the frame's place", startrow=startrow, startcol=startcol)
    plain_index = index and not isinstance(df.index, pd.MultiIndex) and not isinstance(df.columns, pd.MultiIndex)
    # With a plain index the formatter lays out a frame without it, one column to the right, and the
    # index goes in as one more column: its values cross into the writer in one call too.
    shift = 1 if plain_index else 0
    formatter = _header_formatter(df, na_rep=na_rep, float_format=float_format, header=header,
                             index=index and not plain_index, index_label=index_label, merge_cells=merge_cells,
                             inf_rep=inf_rep)
    header_cells = list(formatter.get_formatted_cells()) if not index or plain_index else None
    if header_cells is None:
        # A multi-level index: its cells come one by one (merged runs of equal labels), as pandas writes them.
        cells.write_cells(formatter.get_formatted_cells(), startrow, startcol)
    body_row, body_col = formatter.body_origin
    _fits("rows", startrow, body_row + len(df), 65_536)
    _fits("columns", startcol, body_col + shift + df.shape[1], 256)
    if header_cells is not None:
        cells.write_cells(header_cells, startrow, startcol + shift)
    if plain_index:
        label = index_label[0] if isinstance(index_label, (list, tuple)) else index_label
        label = label if label is not None else df.index.name
        if label is not None and header is not False and body_row > 0:
            cells.write(startrow + body_row - 1, startcol, label, formatter.header_style)
        cells.write_values(startrow + body_row, startcol, df.index, formatter.header_style, na_rep, inf_rep,
                           float_format)
    for column in range(df.shape[1]):
        cells.write_values(startrow + body_row, startcol + body_col + shift + column, df.iloc[:, column], None,
                           na_rep, inf_rep, float_format)


def write_frame(df: Any, path: Union[str, "os.PathLike[str]", BinaryIO], sheet_name: str = "Sheet1", index: bool = True,
                header: Union[bool, Sequence[str]] = True, startrow: int = 0, startcol: int = 0,
                date_format: Optional[str] = None, datetime_format: Optional[str] = None,
                freeze_panes: Optional[Tuple[int, int]] = None, float_format: Optional[str] = None,
                na_rep: str = "", index_label: Optional[Union[Hashable, Sequence[Hashable]]] = None,
                merge_cells: bool = True, inf_rep: str = "inf", password: Optional[str] = None) -> None:
    """Writes the DataFrame `df` into a new .xls workbook at `path` (or into
    a binary file object, such as ``io.BytesIO()``), as
    ``df.to_excel(path, ...)`` would, only faster: each column crosses into
    the writer in one call.

    The arguments mean what they mean to DataFrame.to_excel: `index` and
    `header` write the row and column labels (`header` may be a list of
    names), `startrow`/`startcol` move the frame, `freeze_panes` is (rows,
    columns) to keep in view, `float_format` rounds floats ("%.2f"), `na_rep`
    stands for missing values (none: no cell), `inf_rep` for infinities,
    `date_format` and `datetime_format` are the number formats of dates and
    of datetimes ("YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" unless given).
    Multi-level headers and indexes become merged cells unless
    `merge_cells` is False. `password` (1 to 15 characters) encrypts the
    file: readers then ask for it.

    Raises ValueRangeError when the frame does not fit in a sheet (65,536
    rows, 256 columns) or holds a date the format cannot (before 1900 or
    with a time zone), and the other folharo errors; the file is then not
    left behind.
    """
    with Workbook(path, password=password) as book:
        sheet = book.add_sheet(sheet_name)
        cells = CellWriter(sheet, date_format or "YYYY-MM-DD", datetime_format or "YYYY-MM-DD HH:MM:SS")
        if freeze_panes is not None:
            sheet.freeze_panes(*freeze_panes)
        write_frame_cells(cells, df, startrow, startcol, index, header, float_format, na_rep, index_label,
                          merge_cells, inf_rep)
