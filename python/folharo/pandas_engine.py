"""The pandas Excel engine "folharo": ``df.to_excel("out.xls", engine="folharo")``
and ``pd.ExcelWriter("out.xls", engine="folharo")``, registered when folharo is
imported. It is written to the engine interface of pandas 1.5 and 2.x
(``_engine``, ``_supported_extensions``, ``book``, ``sheets``, ``_write_cells``,
``_save``).

On a pandas without an .xls writer of its own (2.0 on, which dropped xlwt),
importing folharo also makes it the writer of .xls files: it registers the
option ``io.excel.xls.writer`` (default "folharo"), which pandas' dispatch asks
for a str path, and has a path-like object ending in ".xls" go to that option's
engine too, where pandas would take it for .xlsx. Where pandas still has xlwt
(1.5), the option stays pandas' own and the choice the user's."""
from __future__ import annotations

import os
import warnings
from typing import Any, Dict, Optional, Tuple

from pandas._config import config
from pandas.io.excel import ExcelWriter
from pandas.io.excel._util import register_writer, validate_freeze_panes

from .errors import Error
from .frame import CellWriter
from .workbook import Sheet, Workbook


class FolharoWriter(ExcelWriter):
    """Writes .xls workbooks (Excel 97-2003) through folharo.

    The workbook is written straight into the handle pandas opened on the
    target (a path or a binary file object) when the writer closes, with no
    copy; scratch files go to the system's temporary folder meanwhile.
    Closing again (``close()`` inside a ``with`` block, or pandas 1.5's
    ``save()`` before its end) writes nothing more. Sheets are written one after another: a
    frame may go into the sheet written last (another frame at another
    startrow), not into an earlier one.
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
        self._saved = False

    @property
    def book(self) -> Workbook:
        """The folharo.Workbook being written."""
        return self._book

    if hasattr(ExcelWriter, "_deprecate_set_book"):  # pandas 1.5; 2.0 made `book` read-only
        @book.setter
        def book(self, other: Workbook) -> None:
            # pandas' own warning, said of the caller's line (pandas' would name this file).
            warnings.warn("Setting the `book` attribute is not part of the public API, usage can give unexpected "
                          "or corrupted results and will be removed in a future version", FutureWarning,
                          stacklevel=2)
            if other is not self._book:
                self._book.discard()
            self._book = other
            self._cell_writers = {}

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
        if self._saved:
            return
        self._saved = True
        self._book.close()


def _make_default_xls_writer() -> None:
    """On a pandas without an .xls writer: the option, and the dispatch of path-like objects."""
    try:
        config.get_option("io.excel.xls.writer", silent=True)
        return  # pandas has its own (1.5: xlwt, deprecated)
    except config.OptionError:
        pass
    config.register_option("io.excel.xls.writer", FolharoWriter._engine,
                           "\n: string\n    The default Excel writer engine for 'xls' files: folharo, the only one "
                           "pandas 2 has.\n", validator=config.is_str)
    dispatch = ExcelWriter.__new__

    def __new__(cls: Any, path: Any, engine: Optional[str] = None, *args: Any, **kwargs: Any) -> Any:
        # pandas takes the extension of a str path only, and .xlsx for anything else.
        if cls is ExcelWriter and engine in (None, "auto") and isinstance(path, os.PathLike) and \
                os.fspath(path).lower().endswith(".xls"):
            engine = config.get_option("io.excel.xls.writer", silent=True)
        return dispatch(cls, path, engine, *args, **kwargs)

    ExcelWriter.__new__ = staticmethod(__new__)  # type: ignore[assignment]


register_writer(FolharoWriter)
_make_default_xls_writer()
