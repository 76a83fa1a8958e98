"""Shared helpers of the folharo package's tests: files in a temporary
folder, read back with xlrd (Debian's 1.2.0, which pandas 1.5 refuses on its
version number alone: the check is told the installed version), and the
files of pandas' xlwt engine that folharo's are compared with."""
import os
import shutil

import pandas as pd
import pytest
import xlrd

# pandas 2 dropped its xlwt engine: there the tests compare with the files xlwt wrote on pandas 1.5
# (tests/python/xlwt_reference.py, run by scripts/test-pandas2.sh before the tests), in this folder.
PANDAS_HAS_XLWT = int(pd.__version__.split(".")[0]) < 2
XLWT_FILES = os.environ.get("FOLHARO_XLWT_FILES")


def xlwt_file(name, path, write):
    """pandas' xlwt engine's file of the case `name` at `path`: written by write(path) where pandas has the
    engine, copied from FOLHARO_XLWT_FILES where it has not."""
    if PANDAS_HAS_XLWT:
        write(path)
    elif XLWT_FILES:
        shutil.copyfile(os.path.join(XLWT_FILES, f"{name}.xls"), path)
    else:
        pytest.skip(f"pandas {pd.__version__} has no xlwt engine and FOLHARO_XLWT_FILES names no folder of "
                    f"xlwt's files (scripts/test-pandas2.sh makes one)")
    return path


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
