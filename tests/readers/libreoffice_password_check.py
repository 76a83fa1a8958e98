#!/usr/bin/python3
"""Checks a password-protected sample worksheet in headless LibreOffice Calc.

With the right password (the Password property of the load) every cell of the sample is there with its
formatting; without it, or with a wrong one, the load is refused; the password's bytes are nowhere in the file.

Usage: libreoffice_password_check.py FILE.xls MANIFEST.json FORMAT PASSWORD   (FORMAT: biff2 or biff8)
"""

import pathlib
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from libreoffice_session import cell_mismatches, close, run
from reader_report import arguments, fail, report_mismatches

READER = "LibreOffice password"


def refused_passwords(password):
    """No password, an empty one, and near misses: another case, one character short."""
    return [None, "", password.swapcase(), password[:-1]]


def check(session, path, sheet, password):
    contents = pathlib.Path(path).read_bytes()
    for encoding in ("cp1252", "utf-16-le"):  # BIFF2 texts are single bytes, BIFF8 texts UTF-16
        if password.encode(encoding) in contents:
            fail(READER, f"the {encoding} bytes of the password {password!r} stand in {path}")

    mismatches = []
    try:
        document = session.load_hidden(path, password)
    except Exception as error:
        fail(READER, f"{path} does not open with the password {password!r}: {error}")
    try:
        mismatches += [f"with the password: {line}" for line in cell_mismatches(document, sheet)]
    finally:
        close(document)

    for wrong in refused_passwords(password):
        label = "without a password" if wrong is None else f"with the password {wrong!r}"
        try:
            document = session.load_hidden(path, wrong)
        except Exception:
            continue  # refused, as it must be
        close(document)
        mismatches.append(f"{path} opened {label}")
    report_mismatches(READER, mismatches,
                      f"{len(sheet.cells)} cells with {password!r}, refused {len(refused_passwords(password))} wrong"
                      f" passwords, password bytes absent from {path}")
    return 0


def main():
    path, sheet, _, password = arguments(__doc__, extra=("PASSWORD",))
    if not password:
        print(__doc__, file=sys.stderr)
        return 2
    return run(READER, lambda session: check(session, path, sheet, password))


if __name__ == "__main__":
    sys.exit(main())
