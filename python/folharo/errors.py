"""The exceptions of the folharo package.

Every failure of the writer raises a subclass of :class:`Error` whose message
is the writer's own, followed by where it happened (the sheet and cell).
"""
from __future__ import annotations

from . import _native

# The writer's statuses (folharo::Status), by number.
OK = 0
_INVALID_SHEET_NAME = 4
_DUPLICATE_SHEET_NAME = 5
_TOO_MANY_SHEETS = 6
_OUT_OF_RANGE = 7
_INVALID_TEXT = 8
_TOO_MANY_STYLES = 11
_TOO_MANY_FONTS = 12
_TOO_MANY_FORMATS = 13
_FILE_ERROR = 14
_WORKBOOK_TOO_LARGE = _native.WORKBOOK_TOO_LARGE
_INVALID_FORMULA = _native.INVALID_FORMULA


class Error(Exception):
    """Any failure of the writer.

    ``status`` is the writer's status number and ``message`` its description.
    """

    def __init__(self, message: str, status: int = -1) -> None:
        super().__init__(message)
        self.message = message
        self.status = status


class SheetNameError(Error, ValueError):
    """A sheet name the format cannot hold (1 to 31 characters, none of
    ``[ ] : * ? / \\``, no apostrophe at either end) or one already in use
    (compared ignoring case)."""


class ValueRangeError(Error, ValueError):
    """A row, column, value, text or size outside what the format holds:
    rows 0..65,535, columns 0..255, dates from 1900-01-01 to 9999-12-31,
    texts of at most 32,767 characters, finite numbers."""


class StyleError(Error, ValueError):
    """A style the format cannot hold: an unknown name, a size out of range,
    or more distinct styles, fonts or number formats than a workbook holds."""


class FileError(Error, OSError):
    """The file could not be created or written; the message is the file
    layer's description (e.g. "Path not found")."""


class WorkbookTooLargeError(Error):
    """The workbook's stream would pass 2,147,483,647 bytes, the most an Excel
    97-2003 file holds (about 16 full sheets of numbers, or 65,490 texts of
    32,767 characters). Raised by the cell, ``add_sheet`` or ``close`` that
    passes it; the workbook then stays failed and no file is left."""


class FormulaError(Error, ValueError):
    """A formula that cannot be written (a syntax error, an unknown function,
    sheet or name, ...); nothing is written for that cell. ``reason`` says
    why, ``position`` the character (from 1) of the formula where the fault
    lies, ``row`` and ``col`` the cell."""

    def __init__(self, message: str, status: int = -1, *, row: int = 0, col: int = 0, position: int = 0,
                 reason: str = "") -> None:
        super().__init__(message, status)
        self.row, self.col, self.position, self.reason = row, col, position, reason


def _class_of(status: int) -> type[Error]:
    if status in (_INVALID_SHEET_NAME, _DUPLICATE_SHEET_NAME, _TOO_MANY_SHEETS):
        return SheetNameError
    if status in (_OUT_OF_RANGE, _INVALID_TEXT):
        return ValueRangeError
    if status in (_TOO_MANY_STYLES, _TOO_MANY_FONTS, _TOO_MANY_FORMATS):
        return StyleError
    if status == _FILE_ERROR:
        return FileError
    if status == _WORKBOOK_TOO_LARGE:
        return WorkbookTooLargeError
    if status == _INVALID_FORMULA:
        return FormulaError
    return Error


def error_of(status: int, where: str = "", file_error: int = 0) -> Error:
    """The exception for a status the writer returned, with `where` after its message."""
    message = _native.status_message(status)
    if status == _FILE_ERROR and file_error:
        message = _native.file_error_message(file_error)
    if where:
        message = f"{message} ({where})"
    return _class_of(status)(message, status)
