"""Loads libfolharo.so with ctypes, as a Python binding would, writes a
workbook of two sheets through the C interface and checks every result and
the file's compound-file signature.

    python3 ctypes_check.py LIBFOLHARO_SO OUTPUT.xls
"""
import ctypes
import sys

lib_path, out_path = sys.argv[1], sys.argv[2]
lib = ctypes.CDLL(lib_path)

handle = ctypes.c_void_p
status = ctypes.c_int
style_id = ctypes.c_uint32
u32 = ctypes.c_uint32
signatures = {
    "folharo_version": ([], ctypes.c_char_p),
    "folharo_status_message": ([status], ctypes.c_char_p),
    "folharo_workbook_open": ([ctypes.c_char_p, ctypes.POINTER(handle), ctypes.POINTER(ctypes.c_int16)], status),
    "folharo_workbook_close": ([handle, ctypes.POINTER(ctypes.c_int16)], status),
    "folharo_workbook_add_sheet": ([handle, ctypes.c_char_p, ctypes.POINTER(handle)], status),
    "folharo_workbook_add_style": ([handle, handle, ctypes.POINTER(style_id)], status),
    "folharo_style_new": ([], handle),
    "folharo_style_free": ([handle], None),
    "folharo_style_set_bold": ([handle, ctypes.c_int], status),
    "folharo_sheet_text": ([handle, u32, u32, ctypes.c_char_p, style_id], status),
    "folharo_sheet_number": ([handle, u32, u32, ctypes.c_double, style_id], status),
}
for name, (arguments, result) in signatures.items():
    function = getattr(lib, name)
    function.argtypes, function.restype = arguments, result

failures = []


def expect(expected, got, what):
    if got != expected:
        failures.append(f"{what}: {got} ({lib.folharo_status_message(got).decode()}), not {expected}")


OK, DUPLICATE_SHEET_NAME, OUT_OF_RANGE, NULL_ARGUMENT = 0, 5, 7, 16
book = handle()
file_error = ctypes.c_int16(-1)
expect(OK, lib.folharo_workbook_open(out_path.encode(), ctypes.byref(book), ctypes.byref(file_error)), "open")
style = lib.folharo_style_new()
bold = style_id(0)
expect(OK, lib.folharo_style_set_bold(style, 1), "bold")
expect(OK, lib.folharo_workbook_add_style(book, style, ctypes.byref(bold)), "add_style")
lib.folharo_style_free(style)
if bold.value == 0:
    failures.append("the bold style got the default id")

first, second = handle(), handle()
expect(OK, lib.folharo_workbook_add_sheet(book, "Preços".encode(), ctypes.byref(first)), "first sheet")
expect(OK, lib.folharo_sheet_text(first, 0, 0, "Região".encode(), bold), "text")
expect(OK, lib.folharo_sheet_number(first, 1, 0, 2.5, 0), "number")
expect(OUT_OF_RANGE, lib.folharo_sheet_number(first, 65536, 0, 1.0, 0), "row past the sheet")
expect(NULL_ARGUMENT, lib.folharo_sheet_text(first, 0, 1, None, 0), "null text")
expect(DUPLICATE_SHEET_NAME, lib.folharo_workbook_add_sheet(book, "PREÇOS".encode(), ctypes.byref(second)),
       "duplicate sheet")
expect(OK, lib.folharo_workbook_add_sheet(book, b"Second", ctypes.byref(second)), "second sheet")
expect(OK, lib.folharo_sheet_number(second, 0, 0, -1.0, 0), "second sheet's number")
expect(OK, lib.folharo_workbook_close(book, ctypes.byref(file_error)), "close")
expect(0, file_error.value, "file error")

with open(out_path, "rb") as written:
    data = written.read()
if data[:8] != bytes.fromhex("d0cf11e0a1b11ae1") or b"Second" not in data:
    failures.append(f"{out_path} ({len(data)} bytes) is not the expected compound file")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"libfolharo {lib.folharo_version().decode()} through ctypes: wrote {out_path}")
