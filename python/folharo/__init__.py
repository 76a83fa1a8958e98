"""folharo: writes Excel 97-2003 workbooks (.xls, BIFF8) from Python and pandas.

    import folharo
    with folharo.Workbook("out.xls") as book:
        sheet = book.add_sheet("Data")
        sheet.write(0, 0, "Total", folharo.Style(bold=True))
        sheet.write_row(1, 0, [1, 2.5, "three"])

    folharo.write_frame(df, "frame.xls")           # a pandas DataFrame, column by column
    df.to_excel("frame.xls", engine="folharo")     # the pandas engine, once folharo is imported
"""
from .errors import Error, FileError, FormulaError, SheetNameError, StyleError, ValueRangeError, WorkbookTooLargeError
from .style import Style
from .workbook import Sheet, Workbook

__all__ = ["Error", "FileError", "FormulaError", "SheetNameError", "Sheet", "Style", "StyleError", "ValueRangeError", "Workbook",
           "WorkbookTooLargeError"]
__version__ = "1.0.0"

try:
    import pandas  # noqa: F401  (the engine needs it; folharo works without)
except ImportError:
    pass
else:
    from . import pandas_engine  # noqa: F401  registers the "folharo" engine
    from .frame import write_frame  # noqa: F401

    __all__ += ["write_frame"]
