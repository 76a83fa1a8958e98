#!/usr/bin/python3
"""Reads a compound file with olefile, strict about defects, and checks that it
holds one stream, Workbook, equal byte for byte to the given stream file.

Usage: olefile_check.py FILE.xls STREAM
"""
import sys

import olefile


def main(path, stream_path):
    expected = open(stream_path, "rb").read()
    if not olefile.isOleFile(path):
        raise SystemExit(f"{path}: no compound file signature")
    # Any defect olefile notices, even a potential one, fails the check.
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_POTENTIAL)
    try:
        entries = ole.listdir(streams=True, storages=True)
        if entries != [["Workbook"]]:
            raise SystemExit(f"entries {entries}, expected only Workbook")
        size = ole.get_size("Workbook")
        if size != len(expected):
            raise SystemExit(f"Workbook is {size} bytes, expected {len(expected)}")
        data = ole.openstream("Workbook").read()
        if data != expected:
            first = next(i for i in range(min(len(data), len(expected))) if data[i] != expected[i])
            raise SystemExit(f"Workbook differs from byte {first} on ({len(data)} bytes read)")
        print(f"olefile read the {size}-byte Workbook stream exactly "
              f"({ole.num_fat_sectors} FAT, {ole.num_difat_sectors} DIFAT sectors)")
    finally:
        ole.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
