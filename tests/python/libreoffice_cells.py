"""What LibreOffice Calc shows of an .xls file over UNO: each cell's kind, value, number format and style (bold,
horizontal alignment, sides with a line), and the merged ranges.

The same shape as xlrd_cells.xlrd_sheets, so that the two readers' views of one file compare directly.
It reads in bulk (a sheet's data and formula arrays, its ranges of value, text and formula cells, its
ranges of one format), so that a sheet of 65,536 rows loads in seconds, not in UNO calls per cell.
"""


def _addresses(ranges):
    for address in ranges.getRangeAddresses():
        for row in range(address.StartRow, address.EndRow + 1):
            for col in range(address.StartColumn, address.EndColumn + 1):
                yield row, col


def _sheet_view(table, formats):
    from com.sun.star.sheet.CellFlags import DATETIME, FORMULA, STRING, VALUE
    from com.sun.star.sheet.FormulaResult import ERROR

    cursor = table.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    used = table.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow)
    data = used.getDataArray()

    format_of = {}
    merged_candidates = []
    for ranges in used.getUniqueCellFormatRanges():
        first = ranges.getByIndex(0)
        lines = tuple(side for side, line in (("left", first.LeftBorder), ("right", first.RightBorder),
                                              ("top", first.TopBorder), ("bottom", first.BottomBorder))
                      if line.OuterLineWidth > 0)
        style = (formats.getByKey(first.NumberFormat).FormatString,
                 (first.CharWeight > 100, first.HoriJustify.value, lines))
        for position in _addresses(ranges):
            format_of[position] = style
        for index in range(ranges.getCount()):
            part = ranges.getByIndex(index)
            if part.getIsMerged():
                merged_candidates.append(part.getRangeAddress())

    cells = {}
    for flags, kind in ((VALUE | DATETIME, "number"), (STRING, "text")):
        for row, col in _addresses(used.queryContentCells(flags)):
            cells[(row, col)] = (kind, data[row][col], *format_of[(row, col)])
    # Calc opens a BOOLERR cell as a formula: TRUE() or FALSE() for a truth value, one that gives its
    # error for an error code (#NUM! is Calc's error 503).
    formulas = used.getFormulaArray()
    errors = set(_addresses(used.queryFormulaCells(ERROR)))
    for row, col in _addresses(used.queryContentCells(FORMULA)):
        formula, style = formulas[row][col], format_of[(row, col)]
        if (row, col) in errors:
            cells[(row, col)] = ("error", table.getCellByPosition(col, row).getError(), *style)
        elif formula in ("=TRUE()", "=FALSE()"):
            cells[(row, col)] = ("bool", formula == "=TRUE()", *style)
        else:
            cells[(row, col)] = ("formula", formula, *style)

    merged = set()
    for address in merged_candidates:
        for row in range(address.StartRow, address.EndRow + 1):
            for col in range(address.StartColumn, address.EndColumn + 1):
                area = table.createCursorByRange(table.getCellByPosition(col, row))
                area.collapseToMergedArea()
                a = area.getRangeAddress()
                if (a.StartRow, a.StartColumn) != (a.EndRow, a.EndColumn):
                    merged.add((a.StartRow, a.StartColumn, a.EndRow, a.EndColumn))
    return {"cells": cells, "merged": merged}


def libreoffice_sheets(session, path):
    """{sheet name: {"cells": ..., "merged": ...}} as xlrd_sheets gives, read by the running LibreOfficeSession."""
    document = session.load_hidden(path)
    try:
        formats = document.getNumberFormats()
        sheets = document.getSheets()
        return {sheets.getByIndex(i).getName(): _sheet_view(sheets.getByIndex(i), formats)
                for i in range(sheets.getCount())}
    finally:
        document.close(True)
