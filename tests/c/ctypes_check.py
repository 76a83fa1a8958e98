"""Loads libfolharo.so with ctypes, as a Python binding would, writes a
workbook of two sheets through the C interface and checks every result and
the file's compound-file signature; then writes it again through a Python
write callback, which must give the same bytes, and through one that raises,
which ctypes turns into a count of 0 and so a failed write.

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
write_function = ctypes.CFUNCTYPE(ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
signatures = {
    "folharo_workbook_open_writer": ([write_function, ctypes.c_void_p, ctypes.POINTER(handle),
                                      ctypes.POINTER(ctypes.c_int16)], status),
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


OK, DUPLICATE_SHEET_NAME, OUT_OF_RANGE, FILE_ERROR, NULL_ARGUMENT = 0, 5, 7, 14, 16


def write_book(book, what):
    """The two sheets, every call's result checked; the close's status and file error."""
    style = lib.folharo_style_new()
    bold = style_id(0)
    expect(OK, lib.folharo_style_set_bold(style, 1), f"{what}: bold")
    expect(OK, lib.folharo_workbook_add_style(book, style, ctypes.byref(bold)), f"{what}: add_style")
    lib.folharo_style_free(style)
    if bold.value == 0:
        failures.append(f"{what}: the bold style got the default id")
    first, second = handle(), handle()
    expect(OK, lib.folharo_workbook_add_sheet(book, "Preços".encode(), ctypes.byref(first)), f"{what}: first sheet")
    expect(OK, lib.folharo_sheet_text(first, 0, 0, "Região".encode(), bold), f"{what}: text")
    expect(OK, lib.folharo_sheet_number(first, 1, 0, 2.5, 0), f"{what}: number")
    expect(OUT_OF_RANGE, lib.folharo_sheet_number(first, 65536, 0, 1.0, 0), f"{what}: row past the sheet")
    expect(NULL_ARGUMENT, lib.folharo_sheet_text(first, 0, 1, None, 0), f"{what}: null text")
    expect(DUPLICATE_SHEET_NAME, lib.folharo_workbook_add_sheet(book, "PREÇOS".encode(), ctypes.byref(second)),
           f"{what}: duplicate sheet")
    expect(OK, lib.folharo_workbook_add_sheet(book, b"Second", ctypes.byref(second)), f"{what}: second sheet")
    expect(OK, lib.folharo_sheet_number(second, 0, 0, -1.0, 0), f"{what}: second sheet's number")
    file_error = ctypes.c_int16(-1)
    closed = lib.folharo_workbook_close(book, ctypes.byref(file_error))
    return closed, file_error.value


book = handle()
file_error = ctypes.c_int16(-1)
expect(OK, lib.folharo_workbook_open(out_path.encode(), ctypes.byref(book), ctypes.byref(file_error)), "open")
closed, error_number = write_book(book, "to the path")
expect(OK, closed, "close")
expect(0, error_number, "file error")

with open(out_path, "rb") as written:
    data = written.read()
if data[:8] != bytes.fromhex("d0cf11e0a1b11ae1") or b"Second" not in data:
    failures.append(f"{out_path} ({len(data)} bytes) is not the expected compound file")

received = bytearray()


@write_function
def collect(_user, bytes_, size):
    received.extend(ctypes.string_at(bytes_, size))
    return size


@write_function
def raising(_user, _bytes, _size):
    raise OSError("the connection is gone")


for callback, what in ((collect, "to a callback"), (raising, "to a callback that raises")):
    book = handle()
    expect(OK, lib.folharo_workbook_open_writer(callback, None, ctypes.byref(book), None), f"{what}: open")
    closed, error_number = write_book(book, what)
    if callback is collect:
        expect(OK, closed, f"{what}: close")
        if bytes(received) != data:
            failures.append(f"{what}: {len(received)} bytes, not the {len(data)} of the path's file")
    else:
        expect(FILE_ERROR, closed, f"{what}: close")
        if error_number != 57:
            failures.append(f"{what}: file error {error_number}, not 57")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"libfolharo {lib.folharo_version().decode()} through ctypes: wrote {out_path}")
