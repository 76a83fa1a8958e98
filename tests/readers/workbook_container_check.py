#!/usr/bin/python3
"""Checks the compound file around an Excel 97-2003 workbook with olefile.

The file must hold one stream, "Workbook", and nothing else: no other storage or stream, no mini
stream, unused directory entries empty. Its sizes must agree: the file is the header and whole
512-byte sectors, each one used by the stream, the FAT, the DIFAT or the directory (no more FAT
sectors than the sectors need), but for the 127 sectors after the header, which a file whose parts
went out during the calls leaves free all together (so that those parts stand at 64 KB boundaries
of the file); the stream's chain is as long as its declared size; and the stream
is the globals substream, then at once the worksheet substream, then only zero bytes up to the
4096 bytes below which a stream would belong in the mini stream.

Usage: workbook_container_check.py FILE.xls
"""

import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # keep __pycache__ out of the source tree

from reader_report import fail, reader_missing, report_mismatches

READER = "olefile"
SECTOR = 512
MINI_CUTOFF = 4096
ENTRY = 128
FREE, END_OF_CHAIN, FAT_SECTOR, DIFAT_SECTOR = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
NO_STREAM = 0xFFFFFFFF
BOF, EOF, BOUNDSHEET = 0x0809, 0x000A, 0x0085
MAX_BODY = 8224
FRONT_FREE = 127  # the sectors before the first 64 KB boundary of the file, after the header


def chain(fat, first):
    sectors = []
    while first not in (END_OF_CHAIN, FREE) and first < len(fat) and len(sectors) <= len(fat):
        sectors.append(first)
        first = fat[first]
    return sectors


def minimal_fat(stream_sectors, directory_sectors):
    """The fewest FAT and DIFAT sectors that can map the other sectors and themselves."""
    fat = 1
    while True:
        difat = math.ceil((fat - 109) / 127) if fat > 109 else 0
        if 128 * fat >= stream_sectors + directory_sectors + fat + difat:
            return fat, difat
        fat += 1


def container_mismatches(ole, raw):
    found = []
    if ole.parsing_issues:
        found += [f"olefile: {kind.__name__}: {message}" for kind, message in ole.parsing_issues]
    entries = ole.listdir(streams=True, storages=True)
    if entries != [["Workbook"]]:
        found.append(f"holds {entries}, expected the one stream ['Workbook']")
        return found
    if (ole.sectorsize, ole.minisectorsize, ole.dll_version) != (SECTOR, 64, 3):
        found.append(f"sectors {ole.sectorsize}/{ole.minisectorsize} bytes, version {ole.dll_version};"
                     " expected 512/64, version 3")
    if ole.root.size != 0 or ole.num_mini_fat_sectors != 0:
        found.append(f"has a mini stream ({ole.root.size} bytes, {ole.num_mini_fat_sectors} mini FAT sectors)")

    size = ole.get_size("Workbook")
    if size < MINI_CUTOFF:
        found.append(f"Workbook is {size} bytes, below the {MINI_CUTOFF} that keep a stream out of the mini stream")
    if len(raw) % SECTOR != 0:
        found.append(f"file is {len(raw)} bytes, not a whole number of {SECTOR}-byte sectors")
    sectors_in_file = len(raw) // SECTOR - 1
    fat = list(ole.fat[:sectors_in_file])
    workbook = ole.root.kids[0]
    stream_chain = chain(ole.fat, workbook.isectStart)
    if len(stream_chain) != math.ceil(size / SECTOR):
        found.append(f"Workbook chain has {len(stream_chain)} sectors, its {size} bytes need {math.ceil(size / SECTOR)}")
    directory_chain = chain(ole.fat, ole.first_dir_sector)
    used = {
        "stream": len(stream_chain),
        "directory": len(directory_chain),
        "FAT": fat.count(FAT_SECTOR),
        "DIFAT": fat.count(DIFAT_SECTOR),
    }
    if used["FAT"] != ole.num_fat_sectors or used["DIFAT"] != ole.num_difat_sectors:
        found.append(f"FAT marks {used['FAT']} FAT and {used['DIFAT']} DIFAT sectors; the header counts"
                     f" {ole.num_fat_sectors} and {ole.num_difat_sectors}")
    free = [s for s in range(sectors_in_file) if fat[s] == FREE]
    if free and free != list(range(FRONT_FREE)):
        found.append(f"free sectors {free[:5]}... ({len(free)}), where only sectors 0 to {FRONT_FREE - 1}"
                     " may be, all together")
    if sum(used.values()) + len(free) != sectors_in_file:
        found.append(f"{sectors_in_file} sectors in the file, {used} of them in use, {len(free)} free")
    if any(entry != FREE for entry in ole.fat[sectors_in_file:]):
        found.append("FAT entries past the end of the file are not free")
    if (used["FAT"], used["DIFAT"]) != minimal_fat(used["stream"] + len(free), used["directory"]):
        found.append(f"{used['FAT']} FAT and {used['DIFAT']} DIFAT sectors where"
                     f" {minimal_fat(used['stream'] + len(free), used['directory'])} map the file")

    directory = b"".join(raw[SECTOR * (s + 1):SECTOR * (s + 2)] for s in directory_chain)
    empty = bytes(0x44) + b"\xff" * 12 + bytes(ENTRY - 0x50)
    for index in range(len(directory) // ENTRY):
        if index not in (0, workbook.sid) and directory[index * ENTRY:(index + 1) * ENTRY] != empty:
            found.append(f"directory entry {index} is not an unused entry")
    return found


def stream_mismatches(stream):
    """The Workbook stream as two adjacent substreams of records, then zero padding."""
    found, offset, sheet_offsets = [], 0, []
    for substream, kind in (("globals", 0x0005), ("worksheet", 0x0010)):
        start = offset
        if offset + 8 > len(stream):
            return found + [f"stream ends at {offset} before the {substream} BOF"]
        number, length = struct.unpack_from("<HH", stream, offset)
        version, bof_kind = struct.unpack_from("<HH", stream, offset + 4)
        if (number, version, bof_kind) != (BOF, 0x0600, kind):
            return found + [f"{substream} substream at {offset} starts with record 0x{number:04X}, version"
                            f" 0x{version:04X}, type 0x{bof_kind:04X}; expected BOF 0x0600 type 0x{kind:04X}"]
        while True:
            if offset + 4 > len(stream):
                return found + [f"{substream} substream from {start} has no EOF"]
            number, length = struct.unpack_from("<HH", stream, offset)
            if length > MAX_BODY:
                found.append(f"record 0x{number:04X} at {offset} has a {length}-byte body, over {MAX_BODY}")
            if number == BOUNDSHEET:
                sheet_offsets.append(struct.unpack_from("<I", stream, offset + 4)[0])
            offset += 4 + length
            if offset > len(stream):
                return found + [f"record 0x{number:04X} runs past the end of the stream"]
            if number == EOF:
                break
        if substream == "globals":
            sheet_start = offset
    if sheet_offsets != [sheet_start]:
        found.append(f"BOUNDSHEET offsets {sheet_offsets}, the worksheet BOF is at {sheet_start}")
    padding = stream[offset:]
    if any(padding):
        found.append(f"{len(padding)} bytes after the worksheet EOF at {offset} are not all zero")
    elif padding and len(stream) != MINI_CUTOFF:
        found.append(f"{len(padding)} zero bytes follow the records in a {len(stream)}-byte stream;"
                     f" padding only fills a stream up to {MINI_CUTOFF}")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    try:
        import olefile
    except ImportError as error:
        reader_missing(READER, f"{error} (Debian package python3-olefile)")
    if not olefile.isOleFile(path):
        fail(READER, f"{path} is not a compound file")
    with open(path, "rb") as stream:
        raw = stream.read()
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as error:  # olefile raises several kinds on a malformed file
        fail(READER, f"cannot open {path}: {error}")
    with ole:
        mismatches = container_mismatches(ole, raw)
        if not mismatches:
            stream = ole.openstream("Workbook").read()
            mismatches += stream_mismatches(stream)
        summary = (f"one stream, Workbook, {ole.get_size('Workbook')} bytes in a {os.path.getsize(path)}-byte"
                   f" file with {ole.num_fat_sectors} FAT and {ole.num_difat_sectors} DIFAT sectors: {path}")
    report_mismatches(READER, mismatches, summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
