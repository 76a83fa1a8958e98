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
        import uno
        from com.sun.star.beans import PropertyValue

        def prop(name, value):
            p = PropertyValue()
            p.Name, p.Value = name, value
            return p

        args = [prop("Hidden", True), prop("ReadOnly", True)]
        if password is not None:
            args.append(prop("Password", password))
        url = uno.systemPathToFileUrl(str(pathlib.Path(path).resolve()))
        document = self.desktop.loadComponentFromURL(url, "_blank", 0, tuple(args))
        if document is None:
            raise RuntimeError("loadComponentFromURL returned no document")
        return document


def cell_mismatches(document, cells, last_row):
    """Compares column A of the first sheet with the expected cells; returns a list of mismatch lines."""
    from com.sun.star.table.CellContentType import EMPTY, TEXT, VALUE

    sheet = document.getSheets().getByIndex(0)
    mismatches = []
    expected_rows = {cell["row"]: cell for cell in cells}
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    used_end = cursor.getRangeAddress()
    if (used_end.EndRow, used_end.EndColumn) != (last_row, 0):
        mismatches.append(f"used area ends at row {used_end.EndRow + 1}, column {used_end.EndColumn + 1};"
                          f" expected row {last_row + 1}, column 1")
    for row in range(last_row + 1):
        cell = sheet.getCellByPosition(0, row)
        kind = cell.getType()
        want = expected_rows.get(row)
        where = f"A{row + 1}"
        if want is None:
            if kind != EMPTY:
                mismatches.append(f"{where} should be empty, holds {cell.getString()!r}")
        elif "text" in want:
            if kind != TEXT or cell.getString() != want["text"]:
                mismatches.append(f"{where} is {cell.getString()!r} ({kind.value}), expected the text {want['text']!r}")
        elif kind != VALUE or cell.getValue() != want["number"]:
            mismatches.append(f"{where} is {cell.getValue()!r} ({kind.value}), expected the number {want['number']}")
    return mismatches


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
