"""Shared helpers of the folharo package's tests: files in a temporary
folder, read back with xlrd (Debian's 1.2.0, which pandas 1.5 refuses on its
version number alone: the check is told the installed version)."""
import pytest
import xlrd


@pytest.fixture
def read_book():
    def read(path):
        return xlrd.open_workbook(str(path), formatting_info=True)

    return read


@pytest.fixture
def pandas_reads_xlrd():
    import pandas.compat._optional as optional

    optional.VERSIONS["xlrd"] = xlrd.__VERSION__


def number_format(book, cell):
    return book.format_map[book.xf_list[cell.xf_index].format_key].format_str


def font(book, cell):
    return book.font_list[book.xf_list[cell.xf_index].font_index]
