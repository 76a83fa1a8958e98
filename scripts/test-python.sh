#!/usr/bin/env bash
# The Python package: installs python/ into a virtual environment in
# build-python/ (which sees Debian's numpy, pandas, xlrd and xlwt) with the
# command the README gives, and runs its tests, then pandas' own Excel writer
# tests against the engine "folharo" (tests/python/pandas_writers/adapt.py).
#
#     scripts/test-python.sh [PYTHON]     (default: Debian's /usr/bin/python3)
#
# On a pandas without xlwt (2.0 on), FOLHARO_XLWT_FILES names the folder of the
# files pandas 1.5's xlwt engine wrote for the comparisons (scripts/test-pandas2.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-${FOLHARO_PYTHON:-/usr/bin/python3}}
venv=build-python/venv

"$python" -m venv --clear --system-site-packages "$venv"
# Debian's pip refuses to install into the system's Python (PEP 668); inside the venv it may.
FOLHARO_JOBS=${FOLHARO_JOBS:-$(nproc)} "$venv/bin/pip" install --no-build-isolation ./python
"$venv/bin/python" -m pytest -q -p no:cacheprovider tests/python

pandas_tests=build-python/pandas-writers
rm -rf "$pandas_tests"
"$venv/bin/python" tests/python/pandas_writers/adapt.py "$pandas_tests"
(cd "$pandas_tests" && "../venv/bin/python" -m pytest -q -p no:cacheprovider -rxs test_writers.py)
