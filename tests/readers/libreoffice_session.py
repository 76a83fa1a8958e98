"""A private headless LibreOffice for one check: started on its own pipe and profile, always killed.

Needs /usr/bin/python3 with the uno module (Debian python3-uno) and soffice (Debian libreoffice-calc).
"""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from expected_sheet import column_letters

STARTUP_TIMEOUT_SECONDS = 120


class ReaderMissing(Exception):
    pass


class LibreOfficeSession:
    """Context manager: starts soffice, connects over UNO, gives the desktop; kills soffice on exit."""

    def __init__(self):
        self._process = None
        self._profile = None
        self.desktop = None

    def __enter__(self):
        try:
            import uno  # noqa: F401  (also checks the interpreter)
        except ImportError as error:
            raise ReaderMissing(f"{error}: run with /usr/bin/python3 (Debian package python3-uno)")
        soffice = shutil.which("soffice")
        if soffice is None:
            raise ReaderMissing("soffice not found (Debian package libreoffice-calc)")
        self._profile = tempfile.mkdtemp(prefix="folharo-lo-profile-")
        pipe_name = f"folharo_reader_{os.getpid()}"
        self._process = subprocess.Popen(
            [soffice, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             f"-env:UserInstallation={pathlib.Path(self._profile).as_uri()}",
             f"--accept=pipe,name={pipe_name};urp;StarOffice.ComponentContext"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)  # its own process group, so every child dies with it
        try:
            self.desktop = self._connect(pipe_name)
        except BaseException:
            self._kill()
            raise
        return self

    def __exit__(self, *exc):
        self._kill()
        return False

    def _connect(self, pipe_name):
        import uno
        from com.sun.star.connection import NoConnectException

        resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
        deadline = time.monotonic() + STARTUP_TIMEOUT_SECONDS
        while True:
            if self._process.poll() is not None:
                raise ReaderMissing(f"soffice exited with {self._process.returncode} before accepting connections")
            try:
                context = resolver.resolve(f"uno:pipe,name={pipe_name};urp;StarOffice.ComponentContext")
                return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
            except NoConnectException:
                if time.monotonic() > deadline:
                    raise ReaderMissing(f"soffice did not accept a connection within {STARTUP_TIMEOUT_SECONDS} s")
                time.sleep(0.25)

    def _kill(self):
        if self._process is not None and self._process.poll() is None:
            try:
                if self.desktop is not None:
                    self.desktop.terminate()
            except Exception:
                pass  # the bridge drops when soffice quits; the kill below is what counts
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if self._process is not None:
            try:
                os.killpg(self._process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._process.wait()
            self._process = None
        if self._profile is not None:
            shutil.rmtree(self._profile, ignore_errors=True)
            self._profile = None

    def load_hidden(self, path, password=None):
        """Loads a spreadsheet read-only and hidden; returns the document or raises the UNO error."""
        return self._load(path, password, hidden=True)

    def load_with_view(self, path, password=None):
        """Loads a spreadsheet read-only in a frame of its own (no window: soffice runs headless).

        A hidden document gets no view, so its controller reports the first sheet as active and no frozen panes,
        whatever the file says; this one's controller reports the file's window settings.
        """
        return self._load(path, password, hidden=False)

    def _load(self, path, password, hidden):
        import uno
        from com.sun.star.beans import PropertyValue

        def prop(name, value):
            p = PropertyValue()
            p.Name, p.Value = name, value
            return p

        args = [prop("Hidden", hidden), prop("ReadOnly", True)]
        if password is not None:
            args.append(prop("Password", password))
        url = uno.systemPathToFileUrl(str(pathlib.Path(path).resolve()))
        document = self.desktop.loadComponentFromURL(url, "_blank", 0, tuple(args))
        if document is None:
            raise RuntimeError("loadComponentFromURL returned no document")
        return document


# LibreOffice's names for the horizontal alignments of the cell attribute byte.
HORIZONTAL = {"general": "STANDARD", "left": "LEFT", "centre": "CENTER", "right": "RIGHT", "fill": "REPEAT"}
HUNDREDTHS_MM_PER_INCH = 2540
HUNDREDTHS_MM_PER_POINT = 2540 / 72
# With a header, LibreOffice keeps its own header margin (13 mm) as the page's top margin and turns the rest
# of the file's top margin into the header's spacing, above a header of one line of this height; likewise
# at the bottom with the footer.
HEADER_LINE = 353
# Column widths come in characters of the file's first font; LibreOffice turns them into lengths by that
# font's character width: 1.957 mm for Arial 10 (regular or bold), something else for other fonts.
WIDTH_PER_CHARACTER = {("Arial", 10): (185, 207)}  # in 1/100 mm, least and most, within 5 %
ANY_WIDTH_PER_CHARACTER = (150, 260)
WIDTH_SPREAD = 0.02


def yes(flag):
    return "yes" if flag else "no"


def cell_differences(cell, want, formats):
    """The attributes of one UNO cell that differ from the expected Cell, as "what: got ..., expected ..." texts."""
    from com.sun.star.table.CellContentType import TEXT, VALUE

    differences = []

    def compare(what, got, expected):
        if got != expected:
            differences.append(f"{what} is {got!r}, expected {expected!r}")

    kind = cell.getType()
    if want.text is not None:
        compare("type", kind.value, TEXT.value)
        compare("text", cell.getString(), want.text)
    else:
        compare("type", kind.value, VALUE.value)
        compare("value", cell.getValue(), want.number)
    # LibreOffice spells format codes in upper case (DD/MM/YY, [RED]).
    compare("number format", formats.getByKey(cell.NumberFormat).FormatString.upper(), want.format.upper())
    compare("font name", cell.CharFontName, want.font.name)
    compare("font height", cell.CharHeight, float(want.font.points))
    compare("bold", yes(cell.CharWeight > 100), yes(want.font.bold))
    compare("italic", yes(cell.CharPosture.value == "ITALIC"), yes(want.font.italic))
    compare("underlined", yes(cell.CharUnderline != 0), yes(want.font.underline))
    compare("struck out", yes(cell.CharStrikeout != 0), yes(want.font.strikeout))
    compare("horizontal alignment", cell.HoriJustify.value, HORIZONTAL[want.halign])
    for side, line in (("left", cell.LeftBorder), ("right", cell.RightBorder), ("top", cell.TopBorder),
                       ("bottom", cell.BottomBorder)):
        compare(f"{side} border", yes(line.OuterLineWidth > 0), yes(want.borders[side]))
    compare("shaded", yes(not cell.IsCellBackgroundTransparent), yes(want.shaded))
    compare("locked", yes(cell.CellProtection.IsLocked), yes(want.locked))
    compare("formula hidden", yes(cell.CellProtection.IsFormulaHidden), yes(want.hidden))
    return differences


def cell_mismatches(document, sheet):
    """Every cell of A1 to the last expected cell compared with the expected Sheet: a list of mismatch lines."""
    from com.sun.star.table.CellContentType import EMPTY

    table = document.getSheets().getByIndex(0)
    formats = document.getNumberFormats()
    mismatches = []
    cursor = table.createCursor()
    cursor.gotoEndOfUsedArea(False)
    used_end = cursor.getRangeAddress()
    if (used_end.EndRow, used_end.EndColumn) != (sheet.last_row, sheet.last_col):
        mismatches.append(f"used area ends at row {used_end.EndRow + 1}, column {used_end.EndColumn + 1};"
                          f" expected row {sheet.last_row + 1}, column {sheet.last_col + 1}")
    for row in range(sheet.last_row + 1):
        for col in range(sheet.last_col + 1):
            cell = table.getCellByPosition(col, row)
            want = sheet.cells.get((row, col))
            if want is None:
                if cell.getType() != EMPTY:
                    mismatches.append(f"{column_letters(col)}{row + 1} should be empty, holds {cell.getString()!r}")
                continue
            differences = cell_differences(cell, want, formats)
            if differences:
                mismatches.append(f"{want.address}: " + "; ".join(differences))
    return mismatches


def page_mismatches(document, sheet, file_format):
    """Column widths, row heights, margins, header, footer, gridlines, protection and page breaks.

    Returns (mismatches, notes); a note names what LibreOffice does not read from this file format.
    """
    table = document.getSheets().getByIndex(0)
    style = document.getStyleFamilies().getByName("PageStyles").getByName(table.PageStyle)
    mismatches, notes = [], []

    columns = table.getColumns()
    per_character = {col: columns.getByIndex(col).Width / chars for col, chars in sheet.column_widths.items() if chars > 0}
    if per_character:
        low, high = min(per_character.values()), max(per_character.values())
        first_font = (sheet.fonts[0].name, sheet.fonts[0].points) if sheet.fonts else None
        least, most = WIDTH_PER_CHARACTER.get(first_font, ANY_WIDTH_PER_CHARACTER)
        if low < least or high > most or high > low * (1 + WIDTH_SPREAD):
            widths = {column_letters(col): columns.getByIndex(col).Width for col in per_character}
            mismatches.append(f"column widths {widths} (1/100 mm) are not {sheet.column_widths} characters"
                              f" at one width per character")

    rows = table.getRows()
    last_row = max([sheet.last_row, *sheet.row_heights])
    for row in range(last_row + 1):
        points = sheet.row_heights.get(row, sheet.default_row_height)
        if points is None:
            continue
        height = rows.getByIndex(row).Height
        if abs(height - points * HUNDREDTHS_MM_PER_POINT) > 2:
            mismatches.append(f"row {row + 1} is {height} (1/100 mm) high, expected {points} points")

    for side, inches in sheet.margins.items():
        got = getattr(style, f"{side.capitalize()}Margin")
        if side == "top" and style.HeaderIsOn:
            got += style.HeaderBodyDistance + HEADER_LINE
        if side == "bottom" and style.FooterIsOn:
            got += style.FooterBodyDistance + HEADER_LINE
        if abs(got - inches * HUNDREDTHS_MM_PER_INCH) > 2:
            mismatches.append(f"{side} margin is {got} (1/100 mm), expected {inches} inches")

    for what, text, is_on, content in (("header", sheet.header, style.HeaderIsOn, style.RightPageHeaderContent),
                                       ("footer", sheet.footer, style.FooterIsOn, style.RightPageFooterContent)):
        shown = "".join(part.String for part in (content.LeftText, content.CenterText, content.RightText))
        if text is None:
            if is_on and shown:
                mismatches.append(f"{what} is {shown!r}, expected none")
        elif not is_on or shown != text:
            mismatches.append(f"{what} is {shown!r} (on: {is_on}), expected {text!r}")

    if sheet.print_gridlines is not None and style.PrintGrid != sheet.print_gridlines:
        mismatches.append(f"gridlines printed: {yes(style.PrintGrid)}, expected {yes(sheet.print_gridlines)}")

    if file_format == "biff2":
        notes.append("LibreOffice reads no sheet protection (PROTECT) and no page breaks from BIFF2 files:"
                     " not checked here (Gnumeric, xlrd and SheetJS check them)")
    else:
        if sheet.protected is not None and table.isProtected() != sheet.protected:
            mismatches.append(f"sheet protected: {yes(table.isProtected())}, expected {yes(sheet.protected)}")
        last_row = max([sheet.last_row, *sheet.page_breaks])
        breaks = [row for row in range(last_row + 2) if rows.getByIndex(row).IsManualPageBreak]
        if breaks != sheet.page_breaks:
            mismatches.append(f"page breaks above rows {[r + 1 for r in breaks]},"
                              f" expected {[r + 1 for r in sheet.page_breaks]}")
    return mismatches, notes


def close(document):
    try:
        document.close(True)
    except Exception:
        document.dispose()


def run(reader, body):
    """Runs body(session) and maps a missing reader to exit 3. A SIGTERM (a timeout) still kills soffice."""
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    try:
        with LibreOfficeSession() as session:
            return body(session)
    except ReaderMissing as error:
        print(f"{reader}: reader missing: {error}", file=sys.stderr)
        return 3
