#!/usr/bin/python3
"""Deciphers an RC4-encrypted workbook with msoffcrypto-tool, an independent
implementation of the method, and compares the result with the stream in the
clear. A wrong password must be refused.

Usage: msoffcrypto_check.py FILE.xls STREAM PASSWORD
"""
import io
import struct
import sys

import msoffcrypto
import olefile


def blank_file_pass(stream):
    """The stream as msoffcrypto gives it back: FILEPASS turned into zeros."""
    out = bytearray(stream)
    at = 0
    while at + 4 <= len(out):
        number, size = struct.unpack_from("<HH", out, at)
        if number == 0x002F:
            out[at:at + 4 + size] = b"\0\0" + struct.pack("<H", size) + bytes(size)
            return bytes(out)
        at += 4 + size
    raise SystemExit("the stream in the clear has no FILEPASS")


def main(path, stream_path, password):
    expected = blank_file_pass(open(stream_path, "rb").read())
    with open(path, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        if not office.is_encrypted():
            raise SystemExit("msoffcrypto sees no encryption")
        for wrong in ("", password + "x", password[:-1], password.upper() if password.upper() != password else "?"):
            try:
                office.load_key(password=wrong)
            except msoffcrypto.exceptions.InvalidKeyError:
                continue
            raise SystemExit(f"the wrong password {wrong!r} was taken")
        office.load_key(password=password)
        out = io.BytesIO()
        office.decrypt(out)
    out.seek(0)
    ole = olefile.OleFileIO(out)
    data = ole.openstream("Workbook").read()
    if data != expected:
        first = next((i for i in range(min(len(data), len(expected))) if data[i] != expected[i]), None)
        raise SystemExit(f"deciphered stream differs from byte {first} on ({len(data)} / {len(expected)} bytes)")
    print(f"msoffcrypto deciphered the {len(data)}-byte stream with the password and refused wrong ones")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3])
