#!/usr/bin/python3
"""Checks the compound file around an Excel 97-2003 workbook with olefile.

The file must hold one stream, "Workbook", and nothing else: no other storage or stream, no mini
stream, unused directory entries empty. Its sizes must agree: the file is the header and whole
512-byte sectors, each one used by the stream, the FAT, the DIFAT or the directory (no more FAT
sectors than the sectors need), none of them free; the stream's chain is as long as its declared
size; and the stream
is the globals substream, then at once the worksheet substream, then only zero bytes up to the
4096 bytes below which a stream would belong in the mini stream (or up to three more, so that
the zeros are whole four-byte record heads).

The shared strings as common writers leave them: the SST's counts exact (its unique count the
strings it holds, its total the LABELSST cells), every string referred to by a cell and every
cell's index in the table; the first string starting inside the SST record, or, when the table
holds none, no CONTINUE record after it; no string's character count and flags split from it; and
EXTSST right after the table, with at least 8 strings per bucket, at most 128 buckets and each
bucket's offsets those of its first string (not in an enciphered file). The pass line counts the strings that end exactly at the end
of a record, the boundary a writer must handle.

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
SST, CONTINUE, EXTSST, LABELSST, FILEPASS = 0x00FC, 0x003C, 0x00FF, 0x00FD, 0x002F
BUCKETS = 128
MAX_BODY = 8224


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
    if free:
        found.append(f"free sectors {free[:5]}... ({len(free)}), where a file should have none")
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
    """The Workbook stream as two adjacent substreams of records, then zero padding; and its
    shared strings (sst_mismatches). Also returns the account of the shared strings."""
    found, offset, sheet_offsets = [], 0, []
    records = {"globals": [], "worksheet": []}  # (number, offset, body)
    for substream, kind in (("globals", 0x0005), ("worksheet", 0x0010)):
        start = offset
        if offset + 8 > len(stream):
            return found + [f"stream ends at {offset} before the {substream} BOF"], ""
        number, length = struct.unpack_from("<HH", stream, offset)
        version, bof_kind = struct.unpack_from("<HH", stream, offset + 4)
        if (number, version, bof_kind) != (BOF, 0x0600, kind):
            return found + [f"{substream} substream at {offset} starts with record 0x{number:04X}, version"
                            f" 0x{version:04X}, type 0x{bof_kind:04X}; expected BOF 0x0600 type 0x{kind:04X}"], ""
        while True:
            if offset + 4 > len(stream):
                return found + [f"{substream} substream from {start} has no EOF"], ""
            number, length = struct.unpack_from("<HH", stream, offset)
            if length > MAX_BODY:
                found.append(f"record 0x{number:04X} at {offset} has a {length}-byte body, over {MAX_BODY}")
            if number == BOUNDSHEET:
                sheet_offsets.append(struct.unpack_from("<I", stream, offset + 4)[0])
            records[substream].append((number, offset, stream[offset + 4:offset + 4 + length]))
            offset += 4 + length
            if offset > len(stream):
                return found + [f"record 0x{number:04X} runs past the end of the stream"], ""
            if number == EOF:
                break
        if substream == "globals":
            sheet_start = offset
    if sheet_offsets != [sheet_start]:
        found.append(f"BOUNDSHEET offsets {sheet_offsets}, the worksheet BOF is at {sheet_start}")
    padding = stream[offset:]
    if any(padding):
        found.append(f"{len(padding)} bytes after the worksheet EOF at {offset} are not all zero")
    elif padding and not (len(padding) % 4 == 0 and MINI_CUTOFF <= len(stream) < MINI_CUTOFF + 4):
        found.append(f"{len(padding)} zero bytes follow the records in a {len(stream)}-byte stream;"
                     f" padding only fills a stream up to {MINI_CUTOFF} bytes, in whole four-byte record heads")
    strings_found, account = sst_mismatches(records["globals"], records["worksheet"])
    return found + strings_found, account


class SstReader:
    """Reads the shared strings from the SST record and its CONTINUE records."""

    def __init__(self, pieces):
        self.pieces = pieces  # (offset of the record in the stream, body)
        self.piece, self.at = 0, 8  # after the two counts
        self.ending_at_boundary = 0

    def next_piece(self):
        self.piece, self.at = self.piece + 1, 0
        if self.piece >= len(self.pieces):
            raise ValueError("the table ends inside a string")

    def body(self):
        return self.pieces[self.piece][1]

    def string(self):
        """(text, offset of its character count in the stream, that offset in its record with the head)."""
        if self.at == len(self.body()):
            self.next_piece()
        body = self.body()
        if self.at + 3 > len(body):
            raise ValueError(f"a string's character count and flags are split at the end of record {self.piece}")
        where = (self.pieces[self.piece][0] + 4 + self.at, 4 + self.at)
        count, flags = struct.unpack_from("<HB", body, self.at)
        self.at += 3
        runs = extension = 0
        if flags & 0x08:
            (runs,) = struct.unpack_from("<H", body, self.at)
            self.at += 2
        if flags & 0x04:
            (extension,) = struct.unpack_from("<I", body, self.at)
            self.at += 4
        parts, wide, left = [], flags & 0x01, count
        while left:
            if self.at == len(self.body()):
                self.next_piece()
                wide = self.body()[0] & 0x01  # a CONTINUE record goes on with a flags byte of its own
                self.at = 1
            body, width = self.body(), 2 if wide else 1
            take = min(left, (len(body) - self.at) // width)
            if take == 0:
                raise ValueError(f"half a UTF-16 character at the end of record {self.piece}")
            raw = body[self.at:self.at + take * width]
            parts.append(raw.decode("utf-16-le" if wide else "latin-1", errors="surrogatepass"))
            self.at += take * width
            left -= take
        for _ in range(4 * runs + extension):
            if self.at == len(self.body()):
                self.next_piece()
            self.at += 1
        if self.at == len(self.body()) and self.piece + 1 < len(self.pieces):
            self.ending_at_boundary += 1
        return "".join(parts), where


def sst_mismatches(globals_records, sheet_records):
    """The shared strings against the cells that refer to them, and EXTSST; with their account."""
    numbers = [number for number, _, _ in globals_records]
    if FILEPASS in numbers:
        return [], "the records after FILEPASS enciphered: shared strings not checked"
    if SST not in numbers:
        return ["the globals substream has no SST record"], ""
    first = numbers.index(SST)
    last = first + 1
    while last < len(numbers) and numbers[last] == CONTINUE:
        last += 1
    pieces = [(offset, body) for _, offset, body in globals_records[first:last]]
    total, unique = struct.unpack_from("<II", pieces[0][1])
    found = []
    reader, strings = SstReader(pieces), []
    try:
        for _ in range(unique):
            strings.append(reader.string())
        if (reader.piece, reader.at) != (len(pieces) - 1, len(pieces[-1][1])):
            found.append(f"the SST holds more than its {unique} strings (record {reader.piece}, byte {reader.at})")
    except (ValueError, struct.error) as error:
        found.append(f"SST string {len(strings)} of {unique}: {error}")
    if unique == 0 and len(pieces) > 1:
        found.append(f"the SST holds no string, yet {len(pieces) - 1} CONTINUE records follow it")
    if unique > 0 and len(pieces[0][1]) < 8 + 3:
        found.append("the SST record holds no string: the first string starts in a CONTINUE record")

    indices = [struct.unpack_from("<I", body, 6)[0] for number, _, body in sheet_records if number == LABELSST]
    if total != len(indices):
        found.append(f"the SST counts {total} references, the worksheet has {len(indices)} LABELSST cells")
    if unique > total:
        found.append(f"the SST holds {unique} strings, more than its {total} references")
    unreferenced = sorted(set(range(len(strings))) - set(indices))
    if unreferenced:
        found.append(f"{len(unreferenced)} SST strings no cell refers to, the first {unreferenced[0]}:"
                     f" {strings[unreferenced[0]][0][:40]!r}")
    beyond = [index for index in indices if index >= unique]
    if beyond:
        found.append(f"{len(beyond)} LABELSST cells refer past the {unique} strings, the first to {beyond[0]}")

    if last >= len(numbers) or numbers[last] != EXTSST:
        found.append("no EXTSST right after the SST and its CONTINUE records")
    elif len(strings) == unique:
        body = globals_records[last][2]
        (per_bucket,) = struct.unpack_from("<H", body)
        buckets = [struct.unpack_from("<IH", body, 2 + 8 * i) for i in range((len(body) - 2) // 8)]
        if per_bucket < 8 or math.ceil(unique / per_bucket) > BUCKETS:
            found.append(f"EXTSST has {per_bucket} strings per bucket: for {unique} strings it takes at least"
                         f" max(8, ceil({unique} / {BUCKETS})) = {max(8, math.ceil(unique / BUCKETS))}")
        else:
            wanted = [strings[i][1] for i in range(0, unique, per_bucket)]
            if buckets != wanted:
                wrong = next((i for i, (got, want) in enumerate(zip(buckets, wanted)) if got != want),
                             min(len(buckets), len(wanted)))
                found.append(f"EXTSST has {len(buckets)} buckets of {per_bucket} strings, expected {len(wanted)};"
                             f" bucket {wrong} is {buckets[wrong] if wrong < len(buckets) else None},"
                             f" expected {wanted[wrong] if wrong < len(wanted) else None}")
    account = (f"SST of {unique} strings for {total} references in {len(pieces)} records,"
               f" {reader.ending_at_boundary} strings ending at the end of a record")
    return found, account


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
        account = ""
        if not mismatches:
            stream = ole.openstream("Workbook").read()
            stream_found, account = stream_mismatches(stream)
            mismatches += stream_found
        summary = (f"one stream, Workbook, {ole.get_size('Workbook')} bytes in a {os.path.getsize(path)}-byte"
                   f" file with {ole.num_fat_sectors} FAT and {ole.num_difat_sectors} DIFAT sectors, {account}: {path}")
    report_mismatches(READER, mismatches, summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
