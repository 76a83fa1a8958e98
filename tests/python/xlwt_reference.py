"""Writes, with pandas' xlwt engine, the file of every case that the tests
compare folharo's files with (test_roundtrip's CASES, test_pandas' LAYOUTS),
into FOLDER, for a run of the tests on a pandas that has no xlwt engine
(2.0 on): there conftest.xlwt_file takes them from FOLHARO_XLWT_FILES.

    python3 tests/python/xlwt_reference.py FOLDER    (on pandas 1.5 with xlwt, folharo installed)
"""
import pathlib
import sys
import warnings

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import conftest  # noqa: E402
import test_pandas  # noqa: E402
import test_roundtrip  # noqa: E402


def main() -> None:
    if not conftest.PANDAS_HAS_XLWT:
        sys.exit("xlwt_reference.py: this pandas has no xlwt engine; run it on pandas 1.5 with xlwt")
    warnings.simplefilter("ignore", FutureWarning)  # pandas 1.5 deprecates its xlwt engine
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for case_id, case in test_roundtrip.CASES.items():
        test_roundtrip.write_case(case, test_roundtrip.REFERENCE, folder / f"roundtrip-{case_id}.xls")
    for name, make, options in test_pandas.LAYOUTS:
        test_pandas.write_xlwt(make(), folder / f"layout-{name}.xls", **options)
    print(f"xlwt_reference.py: {len(list(folder.glob('*.xls')))} files of pandas' xlwt engine in {folder}")


if __name__ == "__main__":
    main()
