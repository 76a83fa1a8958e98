#!/usr/bin/python3
"""Copies an Excel 97-2003 workbook with one fault put in, for checking that a reader check notices.

Each fault changes bytes in place (the file keeps its size): inside a record of the Workbook stream,
found by walking the records and mapped to the file through the stream's FAT chain, or in the
compound file's own structures.

Usage: break_workbook.py FILE.xls OUT.xls FAULT
  xf-font-swap       the first two cell XFs exchange their font index
  xf-protection-swap the first cell XF that is locked or hidden has the two bits exchanged
  font-height-swap   the two bytes of the fourth FONT's height exchanged
  row-flag           the first ROW loses its height-set-by-hand flag
  page-break-row     the first page break one row lower
  header-char        one character of the first HEADER text that is not empty changed
  gridlines-on       PRINTGRID set
  number-byte        one mantissa byte of the first NUMBER changed
  sst-char           one character of the first shared string changed
  font-bold-off      the first FONT after the four built-in ones that is bold becomes regular
  xf-border-swap     the first cell XF whose left and right line styles differ has them exchanged
  merge-moved        the first merged range one column to the right
  sheet-name         one letter of the first sheet's name changed in case
  pane-moved         the first sheet's frozen panes one row lower
  column-width       the first COLINFO one character wider
  setup-portrait     the first SETUP that prints landscape prints portrait
  protect-off        the first PROTECT that is on turned off
  sst-references     the SST's count of references one below its count of strings, as in a table
                     that holds a string no cell refers to
  fat-entry          the FAT entry of the stream's second sector points one sector further
  difat-entry        the first FAT sector number in the DIFAT sector points one sector further
  trailing-byte      a non-zero byte after the worksheet's EOF: in the zeros that fill a short
                     stream up to 4096 bytes, or one byte more that the directory declares
  stream-size        the directory declares the stream 512 bytes longer than it is
"""

import shutil
import struct
import sys

XF, FONT, ROW, HORIZONTALPAGEBREAKS, HEADER, PRINTGRID, NUMBER, SST, EOF = (
    0x00E0, 0x0031, 0x0208, 0x001B, 0x0014, 0x002B, 0x0203, 0x00FC, 0x000A)
BOUNDSHEET, MERGECELLS, PANE, COLINFO, SETUP, PROTECT = 0x0085, 0x00E5, 0x0041, 0x007D, 0x00A1, 0x0012
PORTRAIT = 0x02  # in SETUP's option flags
BUILT_IN_FONTS = 4
BOLD, REGULAR = 700, 400
FIRST_CELL_XF = 16
SECTOR = 512
END_OF_CHAIN, FREE, FAT_SECTOR = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


class Workbook:
    def __init__(self, raw):
        self.raw = raw
        (fat_count,) = struct.unpack_from("<I", raw, 0x2C)
        (self.first_directory,) = struct.unpack_from("<I", raw, 0x30)
        (difat,) = struct.unpack_from("<I", raw, 0x44)
        fat_sectors = list(struct.unpack_from(f"<{min(fat_count, 109)}I", raw, 0x4C))
        self.difat_sectors = []
        while len(fat_sectors) < fat_count:  # 127 more in each DIFAT sector, then the next one
            self.difat_sectors.append(difat)
            *more, difat = struct.unpack_from("<128I", raw, self.sector_offset(difat))
            fat_sectors += more[:fat_count - len(fat_sectors)]
        self.fat = [entry for sector in fat_sectors
                    for entry in struct.unpack_from("<128I", raw, self.sector_offset(sector))]
        directory = self.sector_offset(self.first_directory)
        self.size_field = directory + 128 + 0x78  # the Workbook entry follows the Root Entry
        start, self.size = struct.unpack_from("<II", raw, directory + 128 + 0x74)
        self.chain = []
        while start not in (END_OF_CHAIN, FREE):
            self.chain.append(start)
            start = self.fat[start]
        self.records = []
        offset, ends, sheets = 0, 0, 0
        while ends < 1 + sheets and offset + 4 <= self.size:  # the globals' EOF, then each sheet's
            number, length = struct.unpack_from("<HH", self.stream(offset, 4))
            self.records.append((offset, number, length))
            ends += number == EOF
            sheets += number == BOUNDSHEET
            offset += 4 + length

    @staticmethod
    def sector_offset(sector):
        return SECTOR * (sector + 1)

    def file_offset(self, position):
        return self.sector_offset(self.chain[position // SECTOR]) + position % SECTOR

    def stream(self, position, length):
        return bytes(self.raw[self.file_offset(p)] for p in range(position, position + length))

    def body(self, number, index=0):
        """Stream offset of the body of the index-th record with this number."""
        return [offset + 4 for offset, n, _ in self.records if n == number][index]

    def byte(self, position):
        return self.raw[self.file_offset(position)]

    def set(self, position, value):
        self.raw[self.file_offset(position)] = value

    def set32(self, position, value):
        for index, byte in enumerate(struct.pack("<I", value)):
            self.set(position + index, byte)

    def get16(self, position):
        return self.byte(position) | self.byte(position + 1) << 8

    def set16(self, position, value):
        self.set(position, value & 0xFF)
        self.set(position + 1, value >> 8)

    def swap(self, a, b):
        first, second = self.byte(a), self.byte(b)
        self.set(a, second)
        self.set(b, first)


def put_fault(book, fault):
    if fault == "xf-font-swap":
        book.swap(book.body(XF, FIRST_CELL_XF), book.body(XF, FIRST_CELL_XF + 1))
    elif fault == "xf-protection-swap":
        for index in range(FIRST_CELL_XF, sum(n == XF for _, n, _ in book.records)):
            flags = book.body(XF, index) + 4
            bits = book.byte(flags) & 3
            if bits in (1, 2):
                book.set(flags, book.byte(flags) ^ 3)
                return
        raise SystemExit("no cell XF is locked or hidden without the other")
    elif fault == "font-height-swap":
        height = book.body(FONT, 3)
        book.swap(height, height + 1)
    elif fault == "row-flag":
        flags = book.body(ROW) + 12
        book.set(flags, book.byte(flags) & ~0x40)
    elif fault == "page-break-row":
        row = book.body(HORIZONTALPAGEBREAKS) + 2
        book.set(row, book.byte(row) + 1)
    elif fault == "header-char":
        header = next(offset + 4 for offset, n, length in book.records if n == HEADER and length > 0)
        character = header + 3
        book.set(character, book.byte(character) ^ 0x20)
    elif fault == "gridlines-on":
        book.set(book.body(PRINTGRID), 1)
    elif fault == "number-byte":
        mantissa = book.body(NUMBER) + 6
        book.set(mantissa, book.byte(mantissa) ^ 0x01)
    elif fault == "sst-char":
        character = book.body(SST) + 8 + 3  # past the two counts and the string's count and option byte
        book.set(character, book.byte(character) ^ 0x20)
    elif fault == "font-bold-off":
        fonts = [offset + 4 for offset, n, _ in book.records if n == FONT][BUILT_IN_FONTS:]
        weight = next((body + 6 for body in fonts if book.get16(body + 6) == BOLD), None)
        if weight is None:
            raise SystemExit("no FONT past the built-in ones is bold")
        book.set16(weight, REGULAR)
    elif fault == "xf-border-swap":
        for index in range(FIRST_CELL_XF, sum(n == XF for _, n, _ in book.records)):
            lines = book.body(XF, index) + 10  # left in the low four bits, right in the next four
            if book.byte(lines) & 0x0F != book.byte(lines) >> 4:
                book.set(lines, (book.byte(lines) & 0x0F) << 4 | book.byte(lines) >> 4)
                return
        raise SystemExit("no cell XF has different left and right lines")
    elif fault == "merge-moved":
        first_range = book.body(MERGECELLS) + 2
        for column in (first_range + 4, first_range + 6):
            book.set16(column, book.get16(column) + 1)
    elif fault == "sheet-name":
        book.set(book.body(BOUNDSHEET) + 8, book.byte(book.body(BOUNDSHEET) + 8) ^ 0x20)
    elif fault == "pane-moved":
        rows_above = book.body(PANE) + 2
        book.set16(rows_above, book.get16(rows_above) + 1)
        book.set16(rows_above + 2, book.get16(rows_above + 2) + 1)  # the first row shown below them
    elif fault == "column-width":
        width = book.body(COLINFO) + 4
        book.set16(width, book.get16(width) + 256)
    elif fault == "setup-portrait":
        flags = next((offset + 4 + 10 for offset, n, _ in book.records if n == SETUP
                      and not book.byte(offset + 4 + 10) & PORTRAIT), None)
        if flags is None:
            raise SystemExit("no SETUP prints landscape")
        book.set(flags, book.byte(flags) | PORTRAIT)
    elif fault == "protect-off":
        protect = next((offset + 4 for offset, n, _ in book.records if n == PROTECT and book.byte(offset + 4)), None)
        if protect is None:
            raise SystemExit("no PROTECT is on")
        book.set(protect, 0)
    elif fault == "sst-references":
        (unique,) = struct.unpack("<I", book.stream(book.body(SST) + 4, 4))
        book.set32(book.body(SST), unique - 1)
    elif fault == "fat-entry":
        entry = book.sector_offset(book.fat.index(FAT_SECTOR)) + 4 * book.chain[1]
        (next_sector,) = struct.unpack_from("<I", book.raw, entry)
        struct.pack_into("<I", book.raw, entry, next_sector + 1)
    elif fault == "difat-entry":
        if not book.difat_sectors:
            raise SystemExit("the file has no DIFAT sector")
        entry = book.sector_offset(book.difat_sectors[0])
        (fat_sector,) = struct.unpack_from("<I", book.raw, entry)
        struct.pack_into("<I", book.raw, entry, fat_sector + 1)
    elif fault == "trailing-byte":
        offset, _, length = book.records[-1]
        end = offset + 4 + length
        if end < book.size:  # zeros after the EOF, up to the smallest stream outside the mini stream
            book.set(end, 0x55)
        elif book.size % SECTOR != 0:
            book.set(book.size, 0x55)
            struct.pack_into("<I", book.raw, book.size_field, book.size + 1)
        else:
            raise SystemExit("the stream ends at its EOF with its last sector: no byte to add")
    elif fault == "stream-size":
        struct.pack_into("<I", book.raw, book.size_field, book.size + SECTOR)
    else:
        raise SystemExit(f"unknown fault {fault!r}\n{__doc__}")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, target, fault = sys.argv[1:]
    shutil.copyfile(source, target)
    with open(target, "r+b") as stream:
        book = Workbook(bytearray(stream.read()))
        before = bytes(book.raw)
        put_fault(book, fault)
        if bytes(book.raw) == before:
            raise SystemExit(f"{fault} changed nothing in {source}")
        stream.seek(0)
        stream.write(book.raw)
    return 0


if __name__ == "__main__":
    sys.exit(main())
