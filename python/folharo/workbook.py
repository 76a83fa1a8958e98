"""Workbook and Sheet: an Excel 97-2003 workbook (.xls) of one or more sheets.

    with folharo.Workbook("out.xls") as book:
        sheet = book.add_sheet("Data")
        sheet.write(0, 0, "Total", folharo.Style(bold=True))
        sheet.write_row(1, 0, [1, 2.5, "three", datetime.date(2024, 5, 1)])

Sheets are written one after another: adding a sheet finishes the one before
it, whose cells can no longer change (Sheet methods on it raise Error).
"""
from __future__ import annotations

import datetime
import decimal
import math
import os
import warnings
from typing import Any, BinaryIO, Callable, Dict, Iterable, List, Optional, Tuple, Union

import numpy as np

from . import _native
from .errors import _INVALID_FORMULA, _OUT_OF_RANGE, OK, Error, FormulaError, SheetNameError, StyleError, ValueRangeError, error_of
from .style import DEFAULT, STYLE_FIELDS, Style

LAST_ROW = 65_535  # the last row and column of an Excel 97-2003 sheet, counted from 0
LAST_COLUMN = 255

PathType = Union[str, "os.PathLike[str]"]
_TIME_FORMAT = "hh:mm:ss"


# Wider than the years a sheet holds (1900..9999) and inside what datetime64[us] holds.
_DATE_WINDOW = ("0001-01-01", "10000-01-01")


def _datetime_ticks(values: np.ndarray) -> Tuple[np.ndarray, int]:
    """datetime64 values as int64 ticks since 1970 and the ticks in a second.

    numpy wraps around silently when it casts to a finer unit, and
    datetime64[ns] holds only 1677..2262: coarser units become microseconds,
    and their dates outside the window become its first day, which the
    writer refuses as it would have refused them.
    """
    unit = np.datetime_data(values.dtype)[0]
    if unit in ("ns", "ps", "fs", "as"):
        return values.astype("datetime64[ns]").view(np.int64), 10**9
    first, end = (np.datetime64(day).astype(values.dtype) for day in _DATE_WINDOW)
    inside = np.where((values < first) | (values >= end), first, values)  # NaT compares False: kept
    return inside.astype("datetime64[us]").view(np.int64), 10**6


def _timedelta_days(values: np.ndarray) -> np.ndarray:
    """timedelta64 values as days, NaN for NaT, without the cast to
    nanoseconds that wraps around past 292 years."""
    unit = np.datetime_data(values.dtype)[0]
    # Units that share no exact divisor with a day: years and months, and those too fine to hold one.
    if unit in ("Y", "M"):
        values = values.astype("timedelta64[s]")
    elif unit in ("fs", "as"):
        values = values.astype("timedelta64[ns]")
    return values / np.timedelta64(1, "D")


# The types that have a cell of their own (see Sheet); numpy's timedelta64 is one of its integers.
_CELL_TYPES = (str, bool, int, float, decimal.Decimal, np.bool_, np.integer, np.floating, np.datetime64,
               datetime.date, datetime.time, datetime.timedelta)


def _integers(where: str, **numbers: Any) -> None:
    """Refuses a row, column or count that is no integer, naming it as the caller did."""
    for name, number in numbers.items():
        if isinstance(number, bool) or not isinstance(number, (int, np.integer)):
            raise TypeError(f"{name} {number!r} is not an integer ({where})")


def _real(where: str, name: str, number: Any) -> None:
    if isinstance(number, bool) or not isinstance(number, (int, float, np.integer, np.floating)):
        raise TypeError(f"{name} {number!r} is not a number ({where})")


def _encodes(text: str) -> bool:
    """False for a text with a lone surrogate, which UTF-8 (and so the writer) cannot hold."""
    try:
        text.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return True


def _is_missing(value: Any) -> bool:
    """None, NaN, pandas' NaT and NA: values that write no cell."""
    if value is None:
        return True
    if isinstance(value, float):
        return value != value
    return type(value).__name__ in ("NaTType", "NAType")


class Workbook:
    """An .xls workbook being written to `target`: a path, or a binary file
    object (an open file, ``io.BytesIO()``, a web response; anything with a
    ``write`` method that takes bytes).

    With `password` (1 to 15 characters) the file is encrypted with RC4, as
    Excel 97-2003 does: readers ask for the password to open it. Only what
    the format derives from it is stored, never the password.

    Add sheets with :meth:`add_sheet`, write their cells, then :meth:`close`
    (or leave a ``with`` block), which writes the file. A file at the path is
    replaced only then, by a new file written beside it; a workbook that is
    not closed successfully (a ``with`` block that ends with an exception, a
    failed close) leaves an old file as it was and makes no new one. A file
    object gets the whole file during :meth:`close`, front to back, and is
    neither flushed nor closed; scratch files go to the system's temporary
    folder meanwhile. When its ``write`` raises, close raises FileError from
    that exception.

    Errors raise :class:`folharo.Error` subclasses; a refused cell or sheet
    changes nothing and the workbook goes on.
    """

    def __init__(self, target: Union[PathType, BinaryIO], *, password: Optional[str] = None) -> None:
        #: The path written, or None for a file object.
        self.path: Optional[str] = None if hasattr(target, "write") else os.fspath(target)  # type: ignore[arg-type]
        self._native = _native.NativeBook()
        self._styles: Dict[Style, int] = {DEFAULT: 0}
        self._style_values: List[Style] = [DEFAULT]  # by number
        self._sheets: List[Sheet] = []
        if self.path is None:
            self._target = repr(target)
            status = self._native.open_file(target)
            where = f"opening {self._target}"
        else:
            self._target = repr(self.path)
            status = self._native.open(self.path)
            where = f"creating {self._target}"
        self._closed = status != OK  # a workbook that never opened has nothing to finish
        self._check(status, where)
        if password:
            # RC4, as Excel 97-2003 encrypts: readers ask for the password to open the file.
            try:
                self._check(self._native.set_file_password(password), "the password (1 to 15 characters)")
            except BaseException:
                self._native.discard()
                self._closed = True
                raise

    # --- the workbook -----------------------------------------------------

    def add_sheet(self, name: str) -> "Sheet":
        """Finishes the current sheet and starts a new one called `name`.

        Raises SheetNameError for a name of more than 31 characters, with one
        of ``[ ] : * ? / \\``, an apostrophe at either end, or equal to an
        earlier sheet's name ignoring case.
        """
        if not isinstance(name, str):
            raise TypeError(f"a sheet name is a text, not {type(name).__name__} ({name!r})")
        if not _encodes(name):
            raise SheetNameError(f"the sheet name {name!r} has a lone surrogate, which no .xls text holds")
        status, number = self._native.add_sheet(name)
        self._check(status, f"sheet name {name!r}")
        sheet = Sheet(self, number, name)
        self._sheets.append(sheet)
        return sheet

    @property
    def sheets(self) -> List["Sheet"]:
        """The sheets added so far, in order."""
        return list(self._sheets)

    @property
    def closed(self) -> bool:
        """True once the workbook was closed or discarded."""
        return self._closed

    def close(self) -> None:
        """Writes the file. A workbook with no sheet gets one empty "Sheet1".

        When writing fails, FileError (or the error of the writer) is raised
        and no new file is left at the path. Closing a closed workbook does
        nothing.
        """
        if self._closed:
            return
        self._closed = True
        status = self._native.close()
        if status != OK:
            file_error = self._native.file_error()
            error = error_of(status, f"writing {self._target}", file_error)
            try:
                self._native.raise_output_error()
            except Exception as raised:  # what the file object's write raised
                self._native.discard()
                raise error from raised
            self._native.discard()
            raise error

    def discard(self) -> None:
        """Abandons the workbook: nothing more is written, and a file at the
        path stays as it was."""
        self._closed = True
        self._native.discard()

    def __enter__(self) -> "Workbook":
        return self

    def __exit__(self, exc_type: Any, exc: Any, traceback: Any) -> None:
        if exc_type is None:
            self.close()
        else:
            self.discard()

    def __del__(self) -> None:
        # An unclosed workbook is unfinished: the writer makes no file of it, and says so as an open file does.
        native = getattr(self, "_native", None)
        if native is not None and not self._closed:
            native.discard()
            warnings.warn(f"workbook {self._target} was never closed: nothing of it is written",
                          ResourceWarning, source=self)

    def __repr__(self) -> str:
        state = "closed" if self._closed else "open"
        return f"<folharo.Workbook {self._target}, {len(self._sheets)} sheets, {state}>"

    # --- shared by the sheets ----------------------------------------------

    def _check(self, status: int, where: str) -> None:
        if status != OK:
            raise error_of(status, where, self._native.file_error())

    def style_number(self, style: Optional[Style], keywords: Dict[str, Any]) -> int:
        """The writer's number of a style (added on first use); `keywords`
        are Style fields that change `style`."""
        if keywords:
            unknown = set(keywords) - STYLE_FIELDS
            if unknown:
                raise TypeError(f"unknown style keywords: {', '.join(sorted(unknown))}")
            style = (style or DEFAULT).replace(**keywords)
        elif style is None:
            return 0
        number = self._styles.get(style)
        if number is None:
            if not isinstance(style, Style):
                raise TypeError(f"a style is a folharo.Style, not {type(style).__name__}")
            status, number = self._native.add_style(style.native_fields())
            if status != OK:
                raise StyleError(error_of(status).message + f" (style {style!r})", status)
            self._styles[style] = number
            self._style_values.append(style)
        return number


class Sheet:
    """One sheet of a :class:`Workbook`; made by :meth:`Workbook.add_sheet`.

    Rows and columns count from 0 (rows 0..65,535, columns 0..255). Values:

    ========================================  =========================================
    Python value                              cell
    ========================================  =========================================
    int, float, decimal.Decimal, numpy        a number (finite; an int up to 2**53
    numbers                                   keeps every digit)
    bool, numpy.bool\\_                       a TRUE/FALSE cell
    str                                       a text (up to 32,767 characters)
    datetime.datetime, datetime.date,         a date (1900-01-01 to 9999-12-31), shown
    numpy.datetime64, pandas.Timestamp        as the reader's date, or date and time,
                                              unless the style has a num_format
    datetime.time                             a fraction of a day, "hh:mm:ss" unless
                                              the style has a num_format
    datetime.timedelta, numpy.timedelta64     days as a number
    None, NaN, NaT, pandas.NA                 no cell (a blank one when a style is
                                              given)
    ========================================  =========================================

    A cell written twice keeps the last value. Styles are a :class:`Style`, or
    its fields as keywords (``bold=True``), or both (the keywords win).
    """

    def __init__(self, book: Workbook, number: int, name: str) -> None:
        self._book = book
        self._number = number
        self.name = name

    def __repr__(self) -> str:
        return f"<folharo.Sheet {self.name!r}>"

    # --- cells ---------------------------------------------------------------

    def write(self, row: int, col: int, value: Any, style: Optional[Style] = None, **style_keywords: Any) -> None:
        """Writes `value` into the cell at `row`, `col` (see the class for the types)."""
        self.write_styled(row, col, value, self._book.style_number(style, style_keywords))

    def write_formula(self, row: int, col: int, formula: str, style: Optional[Style] = None, value: Any = None,
                      **style_keywords: Any) -> None:
        """Writes a formula (``"=SUM(A1:A3)*2"``, the ``=`` optional; references to
        this sheet and to sheets added before it, ``"=Data!A1"``,
        ``"='My Sheet'!A1:B2"``), as XlsxWriter's ``write_formula``.

        `value` is the result the cell holds until a reader calculates it: a
        number, a str or a bool. Without one, readers that calculate
        (LibreOffice, Excel) compute it when they open the file; xlrd reads
        an empty text, and pandas a missing value (NaN). A formula that cannot be
        written raises :class:`FormulaError` with the reason and the character
        where it lies; the cell keeps what it had.
        """
        if not isinstance(formula, str):
            raise TypeError(f"a formula is a str, not {type(formula).__name__} ({self._cell(row, col)})")
        if isinstance(value, (bool, np.bool_)):
            value = bool(value)
        elif isinstance(value, (int, float, decimal.Decimal, np.integer, np.floating)):
            value = float(value)
        elif value is not None and not isinstance(value, str):
            raise TypeError(f"a formula's value is a number, a str or a bool, not {type(value).__name__} "
                            f"({self._cell(row, col)})")
        if not _encodes(formula) or (isinstance(value, str) and not _encodes(value)):
            raise ValueRangeError(f"the formula or its value has a lone surrogate, which no .xls text holds "
                                  f"({self._cell(row, col)})")
        number = self._book.style_number(style, style_keywords)
        try:
            status = self._book._native.formula(self._number, row, col, formula, value, number)
        except TypeError as error:
            refusal = self._argument_refusal(row, col, value)
            if refusal is None:
                raise
            raise refusal from error
        if status == _INVALID_FORMULA:
            _, _, position, reason = self._book._native.formula_error()
            raise FormulaError(f"{reason}, at character {position} of the formula {formula!r} "
                               f"({self._cell(row, col)})", status, row=row, col=col,
                               position=position, reason=reason)
        if status != OK:
            raise self._error(status, row, col, value)

    def write_row(self, row: int, col: int, values: Iterable[Any], style: Optional[Style] = None,
                  **style_keywords: Any) -> None:
        """Writes `values` into consecutive cells of `row`, from `col` rightwards."""
        number = self._book.style_number(style, style_keywords)
        for offset, value in enumerate(values):
            self.write_styled(row, col + offset, value, number)

    def write_column(self, row: int, col: int, values: Iterable[Any], style: Optional[Style] = None,
                     **style_keywords: Any) -> None:
        """Writes `values` into consecutive cells of `col`, from `row` downwards.

        A numpy array or pandas Series crosses into the writer in one call.
        """
        number = self._book.style_number(style, style_keywords)
        if hasattr(values, "dtype") and getattr(values, "ndim", 1) == 1:
            self.write_array(row, col, np.asarray(values), number)
        else:
            for offset, value in enumerate(values):
                self.write_styled(row + offset, col, value, number)

    def merge(self, first_row: int, first_col: int, last_row: int, last_col: int, value: Any = None,
              style: Optional[Style] = None, **style_keywords: Any) -> None:
        """Shows the range as one cell holding `value`; `style` goes to every
        cell of the range, so borders and fill cover all of it."""
        number = self._book.style_number(style, style_keywords)
        _integers(f"sheet {self.name!r}: merging", first_row=first_row, first_col=first_col, last_row=last_row,
                  last_col=last_col)
        self._check(self._book._native.merge(self._number, first_row, first_col, last_row, last_col),
                    f"merging rows {first_row}..{last_row}, columns {first_col}..{last_col}")
        if number:
            for row in range(first_row, last_row + 1):
                for col in range(first_col, last_col + 1):
                    self._check(self._book._native.blank(self._number, row, col, number), self._cell(row, col))
        self.write_styled(first_row, first_col, value, number)

    # --- sheet settings ------------------------------------------------------

    def set_column_width(self, first_col: int, last_col: int, width: float) -> None:
        """Width of columns first_col..last_col in characters of the default font's digit (0..255)."""
        _integers(f"sheet {self.name!r}: column width", first_col=first_col, last_col=last_col)
        _real(f"sheet {self.name!r}: column width", "width", width)
        self._check(self._book._native.column_width(self._number, first_col, last_col, width),
                    f"columns {first_col}..{last_col}, width {width!r}")

    def hide_columns(self, first_col: int, last_col: int, hidden: bool = True) -> None:
        """Hides (or shows) columns first_col..last_col."""
        _integers(f"sheet {self.name!r}: hiding columns", first_col=first_col, last_col=last_col)
        self._check(self._book._native.hide_columns(self._number, first_col, last_col, hidden),
                    f"columns {first_col}..{last_col}")

    def set_row_height(self, row: int, points: float) -> None:
        """Height of `row` in points (0.1..409.6)."""
        _integers(f"sheet {self.name!r}: row height", row=row)
        _real(f"sheet {self.name!r}: row height", "points", points)
        self._check(self._book._native.row_height(self._number, row, points), f"row {row}, height {points!r}")

    def hide_row(self, row: int, hidden: bool = True) -> None:
        """Hides (or shows) `row`."""
        _integers(f"sheet {self.name!r}: hiding a row", row=row)
        self._check(self._book._native.hide_row(self._number, row, hidden), f"row {row}")

    def freeze_panes(self, rows: int, cols: int) -> None:
        """Keeps the top `rows` rows and left `cols` columns in view; 0, 0 unfreezes."""
        _integers(f"sheet {self.name!r}: freezing panes", rows=rows, cols=cols)
        self._check(self._book._native.freeze_panes(self._number, rows, cols), f"freezing {rows}, {cols}")

    def activate(self) -> None:
        """Makes this the sheet shown when the file opens."""
        self._check(self._book._native.activate(self._number), "activating")

    # --- inside the package ------------------------------------------------------

    def _cell(self, row: int, col: int) -> str:
        return f"sheet {self.name!r}, row {row}, column {col}"

    def _check(self, status: int, where: str) -> None:
        if status != OK:
            self._book._check(status, f"sheet {self.name!r}: {where}")

    def write_styled(self, row: int, col: int, value: Any, style: int) -> None:
        """Writes one value with a style already numbered by Workbook.style_number."""
        native = self._book._native
        kind = type(value)
        try:
            if kind is str:
                status = native.text(self._number, row, col, value, style)
            elif kind is float or kind is int:
                status = self._number_status(row, col, value, style)
            elif kind is bool:
                status = native.boolean(self._number, row, col, value, style)
            else:
                status = self._write_other(row, col, value, style)
        except TypeError as error:
            refusal = self._argument_refusal(row, col, value)
            if refusal is None:
                raise
            raise refusal from error
        if status != OK:
            raise self._error(status, row, col, value)

    @staticmethod
    def writes(value: Any) -> bool:
        """True when `value` has a cell of its own (see the class); others raise TypeError."""
        return isinstance(value, _CELL_TYPES) or _is_missing(value)

    def _argument_refusal(self, row: Any, col: Any, value: Any) -> Optional[Exception]:
        """Why the extension refused a cell's arguments, said as the user gave them."""
        for name, number in (("row", row), ("column", col)):
            if isinstance(number, bool) or not isinstance(number, (int, np.integer)):
                return TypeError(f"{name} {number!r}: a row or column is an integer ({self._cell(row, col)})")
        if isinstance(value, str) and not _encodes(value):
            at = next(index for index, character in enumerate(value) if not _encodes(character))
            return ValueRangeError(f"the text has a lone surrogate ({value[at]!r} at index {at}), which no .xls "
                                   f"text holds ({self._cell(row, col)})")
        return None

    def _error(self, status: int, row: int, col: int, value: Any) -> Error:
        if not 0 <= row <= LAST_ROW or not 0 <= col <= LAST_COLUMN:
            return ValueRangeError(f"a sheet has rows 0..{LAST_ROW} and columns 0..{LAST_COLUMN} "
                                   f"({self._cell(row, col)})", status)
        if status == _OUT_OF_RANGE and isinstance(value, (datetime.date, np.datetime64)):
            return ValueRangeError(f"an .xls date is from 1900-01-01 to 9999-12-31: this one is outside what the "
                                   f"format holds ({self._cell(row, col)}, value {value!r})", status)
        return error_of(status, f"{self._cell(row, col)}, value {value!r}", self._book._native.file_error())

    def _number_status(self, row: int, col: int, value: Any, style: int) -> int:
        try:
            number = float(value)
        except OverflowError:
            raise ValueRangeError(f"the number is too large for a cell ({self._cell(row, col)})") from None
        if math.isnan(number):
            return self._missing(row, col, style)
        if math.isinf(number):
            raise ValueRangeError(f"an infinity has no .xls number: write a text instead ({self._cell(row, col)})")
        return self._book._native.number(self._number, row, col, number, style)

    def _missing(self, row: int, col: int, style: int) -> int:
        return self._book._native.blank(self._number, row, col, style) if style else OK

    def _with_format(self, style: int, num_format: str) -> int:
        """`style`, or the same style with `num_format` when it has none of its own."""
        current = self._book._style_values[style]
        if current.num_format not in (None, "General"):
            return style
        return self._book.style_number(current.replace(num_format=num_format), {})

    def _write_other(self, row: int, col: int, value: Any, style: int) -> int:
        native = self._book._native
        if _is_missing(value):
            return self._missing(row, col, style)
        if isinstance(value, (bool, np.bool_)):
            return native.boolean(self._number, row, col, bool(value), style)
        # numpy's timedelta64 is one of its integers: it goes first.
        if isinstance(value, np.timedelta64):
            if np.isnat(value):
                return self._missing(row, col, style)
            value = datetime.timedelta(microseconds=int(value.astype("timedelta64[us]").astype(np.int64)))
        if isinstance(value, (int, float, decimal.Decimal, np.integer, np.floating)):
            return self._number_status(row, col, value, style)
        if isinstance(value, str):
            return native.text(self._number, row, col, str(value), style)
        if isinstance(value, np.datetime64):
            if np.isnat(value):
                return self._missing(row, col, style)
            ticks, per_second = _datetime_ticks(np.array([value]))
            value = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=int(ticks[0]) * 10**6 // per_second)
        if isinstance(value, datetime.datetime):
            if value.tzinfo is not None:
                raise ValueRangeError(f"a date with a time zone has no .xls cell: drop the zone first "
                                      f"({self._cell(row, col)}, value {value!r})")
            second = value.second + value.microsecond / 1e6
            nanosecond = getattr(value, "nanosecond", 0)  # pandas.Timestamp
            return native.date(self._number, row, col, value.year, value.month, value.day, value.hour,
                               value.minute, second + nanosecond / 1e9, style)
        if isinstance(value, datetime.date):
            return native.date(self._number, row, col, value.year, value.month, value.day, 0, 0, 0.0, style)
        if isinstance(value, datetime.time):
            seconds = value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6
            return native.number(self._number, row, col, seconds / 86_400, self._with_format(style, _TIME_FORMAT))
        if isinstance(value, datetime.timedelta):
            return self._number_status(row, col, value / datetime.timedelta(days=1), style)
        raise TypeError(f"folharo writes no cell of type {type(value).__name__} ({self._cell(row, col)})")

    def write_array(self, row: int, col: int, values: np.ndarray, style: int, missing_text: str = "",
                    missing_style: int = 0, infinity_text: str = "",
                    other: Optional[Callable[[int, Any], None]] = None) -> None:
        """Writes a 1-D array down `col` from `row` in one call into the writer.

        Missing values (NaN, NaT, None) become `missing_text` with
        `missing_style`, or no cell when it is empty; infinities become
        `infinity_text` (signed), or are refused when it is empty. In an
        object array, what the writer does not take itself (dates, Decimals,
        numpy scalars, NaT) goes to `other(index, value)`, by default
        :meth:`write_styled` at row + index.
        """
        _integers(f"sheet {self.name!r}: writing a column", row=row, col=col)
        native = self._book._native
        kind = values.dtype.kind
        if kind == "f" or (kind == "u" and values.dtype.itemsize == 8):
            result = native.write_floats(self._number, row, col, values.astype(np.float64, copy=False), style,
                                         missing_text, missing_style, infinity_text)
        elif kind in "iu":
            result = native.write_integers(self._number, row, col, values.astype(np.int64, copy=False), style)
        elif kind == "b":
            result = native.write_booleans(self._number, row, col, values, style)
        elif kind == "M":
            ticks, per_second = _datetime_ticks(values)
            result = native.write_datetimes(self._number, row, col, ticks, per_second, style, missing_text,
                                            missing_style)
        elif kind == "m":
            days = _timedelta_days(values)
            result = native.write_floats(self._number, row, col, days, style, missing_text, missing_style,
                                         infinity_text)
        else:
            objects = values if kind == "O" else values.astype(object)

            def write_other(index: int, value: Any) -> None:
                if _is_missing(value):
                    if missing_text:
                        self.write_styled(row + index, col, missing_text, missing_style)
                else:
                    self.write_styled(row + index, col, value, style)

            result = native.write_objects(self._number, row, col, objects, style, missing_text, missing_style,
                                          infinity_text, other or write_other)
        status, index = result
        if status != OK:
            raise self._error(status, row + index, col, values[index] if index < len(values) else None)
