#!/usr/bin/python3
"""Checks a password-protected sample worksheet in headless LibreOffice Calc.

With the right password (the Password property of the load) every cell of the sample is there;
without it, or with a wrong one, the load is refused; the password's bytes are nowhere in the file.

Usage: libreoffice_password_check.py FILE.xls PASSWORD
"""

import pathlib
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from libreoffice_session import cell_mismatches, close, run
from sample_cells import CELLS, LAST_ROW, fail, report_mismatches

READER = "LibreOffice password"


def refused_passwords(password):
    """No password, an empty one, and near misses: another case, one character short."""
    return [None, "", password.swapcase(), password[:-1]]


def check(session, path, password):
    content = pathlib.Path(path).read_bytes()
    for encoding in ("cp1252", "utf-16-le"):  # as a BIFF2 or a BIFF8 file would hold a text
        if password.encode(encoding) in content:
            fail(READER, f"the password {password!r} stands in {path} ({encoding})")

    mismatches = []
    try:
        document = session.load_hidden(path, password)
    except Exception as error:
        fail(READER, f"{path} does not open with the password {password!r}: {error}")
    try:
        mismatches += [f"with the password: {line}" for line in cell_mismatches(document, CELLS, LAST_ROW)]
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
                      f"{len(CELLS)} cells with {password!r}, refused {len(refused_passwords(password))} wrong"
                      f" passwords, password bytes absent from {path}")
    return 0


def main():
    if len(sys.argv) != 3 or not sys.argv[2]:
        print(__doc__, file=sys.stderr)
        return 2
    return run(READER, lambda session: check(session, sys.argv[1], sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
