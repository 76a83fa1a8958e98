"""A workbook under a file password: readers need it to open the file."""

import io

import pytest
import xlrd

import folharo

# msoffcrypto-tool, an independent implementation of the RC4 method (Debian 12's python3-msoffcrypto-tool).
msoffcrypto = pytest.importorskip("msoffcrypto")


def write(target, password):
    with folharo.Workbook(target, password=password) as book:
        for name in ("First", "Second"):
            sheet = book.add_sheet(name)
            sheet.write_row(0, 0, [name, 1.5, True])


def decrypted(data, password):
    office = msoffcrypto.OfficeFile(io.BytesIO(data))
    office.load_key(password=password)
    plain = io.BytesIO()
    office.decrypt(plain)
    return plain.getvalue()


def test_a_workbook_of_several_sheets_opens_with_its_password_alone(tmp_path):
    path = tmp_path / "secret.xls"
    write(path, "s\u00e9gredo")
    data = path.read_bytes()
    assert msoffcrypto.OfficeFile(io.BytesIO(data)).is_encrypted()
    book = xlrd.open_workbook(file_contents=decrypted(data, "s\u00e9gredo"))
    assert book.sheet_names() == ["First", "Second"]
    assert book.sheet_by_index(1).row_values(0) == ["Second", 1.5, 1]
    with pytest.raises(Exception):
        decrypted(data, "segredo")


def test_write_frame_takes_a_password(tmp_path):
    pandas = pytest.importorskip("pandas")
    out = io.BytesIO()
    folharo.write_frame(pandas.DataFrame({"a": [1, 2]}), out, index=False, password="p")
    book = xlrd.open_workbook(file_contents=decrypted(out.getvalue(), "p"))
    assert book.sheet_by_index(0).col_values(0) == ["a", 1, 2]


def test_a_password_the_format_cannot_hold_is_refused_and_leaves_no_file(tmp_path):
    path = tmp_path / "long.xls"
    with pytest.raises(folharo.Error, match="password"):
        write(path, "sixteen chars...")
    assert not path.exists()
