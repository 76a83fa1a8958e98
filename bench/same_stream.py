"""Tells whether two compound files hold the same Workbook stream, whatever the order of
their sectors, by following each file's own FAT (version 3 files, 512-byte sectors, as the
writer and limit_biff8 make them).

Usage: same_stream.py A.xls B.xls; exits 1, saying where, when the streams differ.
"""
import struct
import sys


def workbook_stream(path):
    with open(path, "rb") as f:
        data = f.read()
    sector = lambda n: data[512 * (n + 1):512 * (n + 2)]
    fat_count, directory, difat_first, difat_count = struct.unpack_from("<II16xII", data, 0x2C)
    fat_sectors = list(struct.unpack_from("<109I", data, 0x4C))[:min(fat_count, 109)]
    at = difat_first
    for _ in range(difat_count):
        entries = struct.unpack("<128I", sector(at))
        fat_sectors += entries[:127]
        at = entries[127]
    fat = []
    for n in fat_sectors[:fat_count]:
        fat += struct.unpack("<128I", sector(n))
    entry = sector(directory)[128:256]
    start, size = struct.unpack_from("<II", entry, 0x74)
    chunks, at = [], start
    while at != 0xFFFFFFFE and len(chunks) * 512 < size:
        chunks.append(sector(at))
        at = fat[at]
    return b"".join(chunks)[:size]


a, b = (workbook_stream(p) for p in sys.argv[1:3])
if a != b:
    first = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    sys.exit("the Workbook streams differ from byte %d on (%d and %d bytes)" % (first, len(a), len(b)))
