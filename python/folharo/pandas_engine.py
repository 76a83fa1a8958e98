"""The pandas Excel engine "folharo": ``df.to_excel("out.xls", engine="folharo")``
and ``pd.ExcelWriter("out.xls", engine="folharo")``, registered when folharo is
imported. It is written to the engine interface of pandas 1.5 and 2.x
(``_engine``, ``_supported_extensions``, ``book``, ``sheets``, ``_write_cells``,
``_save``)."""
from __future__ import annotations

from typing import Any, Dict, Optional, Tuple

from pandas.io.excel import ExcelWriter
from pandas.io.excel._util import register_writer, validate_freeze_panes

from .errors import Error
from .frame import CellWriter
from .workbook import Sheet, Workbook


class FolharoWriter(ExcelWriter):
    """Writes .xls workbooks (Excel 97-2003) through folharo.

    The workbook is written straight into the handle pandas opened on the
    target (a path or a binary file object) when the writer closes; scratch
    files go to the system's temporary folder meanwhile. Sheets are
    written one after another: a frame may go into the sheet written last
    (another frame at another startrow), not into an earlier one.
    """

    _engine = "folharo"
    _supported_extensions = (".xls",)

    def __init__(self, path: Any, engine: Optional[str] = None, date_format: Optional[str] = None,
                 datetime_format: Optional[str] = None, mode: str = "w", storage_options: Any = None,
                 if_sheet_exists: Optional[str] = None, engine_kwargs: Optional[Dict[str, Any]] = None,
                 **kwargs: Any) -> None:
        if mode == "a":
            raise ValueError("Append mode is not supported with folharo!")
        if engine_kwargs or kwargs:
            raise TypeError(f"the folharo engine takes no engine arguments: {sorted({**(engine_kwargs or {}), **kwargs})}")
        super().__init__(path, date_format=date_format, datetime_format=datetime_format, mode=mode,
                         storage_options=storage_options, if_sheet_exists=if_sheet_exists)
        self._book = Workbook(self._handles.handle)
        self._cell_writers: Dict[str, CellWriter] = {}

    @property
    def book(self) -> Workbook:
        """The folharo.Workbook being written."""
        return self._book

    @property
    def sheets(self) -> Dict[str, Sheet]:
        """The sheets written so far, by name."""
        return {sheet.name: sheet for sheet in self._book.sheets}

    def _cells_of(self, sheet_name: str) -> CellWriter:
        writer = self._cell_writers.get(sheet_name)
        if writer is None:
            sheet = self._book.add_sheet(sheet_name)
            writer = CellWriter(sheet, self._date_format, self._datetime_format)
            self._cell_writers[sheet_name] = writer
        elif writer.sheet is not self._book.sheets[-1]:
            raise Error(f"sheet {sheet_name!r} is finished: folharo writes sheets one after another, and "
                        f"{self._book.sheets[-1].name!r} was added after it")
        return writer

    def _write_cells(self, cells: Any, sheet_name: Optional[str] = None, startrow: int = 0, startcol: int = 0,
                     freeze_panes: Optional[Tuple[int, int]] = None) -> None:
        writer = self._cells_of(self._get_sheet_name(sheet_name))
        if validate_freeze_panes(freeze_panes):
            writer.sheet.freeze_panes(*freeze_panes)
        writer.write_cells(cells, startrow, startcol)

    def _save(self) -> None:
        self._book.close()


register_writer(FolharoWriter)
