"""Where a workbook goes: a path (replaced only by a complete file), a
binary file object such as io.BytesIO, and pandas' handle on either, without
a temporary copy."""
import io
import os
import tempfile

import pandas as pd
import pytest
import xlrd

import folharo


def _two_sheets(book):
    for name in ("First", "Second"):
        sheet = book.add_sheet(name)
        sheet.write_row(0, 0, ["text", 1.5, 2])


def test_a_bytes_io_gets_the_bytes_a_path_gets(tmp_path):
    with folharo.Workbook(tmp_path / "book.xls") as book:
        _two_sheets(book)
    memory = io.BytesIO()
    with folharo.Workbook(memory) as book:
        assert book.path is None
        _two_sheets(book)
        assert memory.getvalue() == b"", "the file is written at close"
    assert memory.getvalue() == (tmp_path / "book.xls").read_bytes()
    read = xlrd.open_workbook(file_contents=memory.getvalue())
    assert read.sheet_names() == ["First", "Second"]
    assert read.sheet_by_index(1).row_values(0) == ["text", 1.5, 2.0]
    assert not memory.closed, "the caller's file object stays open"


def test_write_frame_to_a_file_object(tmp_path):
    frame = pd.DataFrame({"a": [1, 2], "b": ["x", "y"]})
    memory = io.BytesIO()
    folharo.write_frame(frame, memory, index=False)
    with open(tmp_path / "frame.xls", "wb") as opened:
        folharo.write_frame(frame, opened, index=False)
    assert memory.getvalue() == (tmp_path / "frame.xls").read_bytes()
    assert xlrd.open_workbook(file_contents=memory.getvalue()).sheet_by_index(0).col_values(1) == ["b", "x", "y"]


def test_the_pandas_engine_writes_a_file_object_without_a_temporary_file(tmp_path, monkeypatch, pandas_reads_xlrd):
    scratch = tmp_path / "scratch"
    scratch.mkdir()
    monkeypatch.setenv("TMPDIR", str(scratch))
    monkeypatch.setattr(tempfile, "tempdir", None)
    frame = pd.DataFrame({"n": range(5000), "t": [f"row {k}" for k in range(5000)]})
    memory = io.BytesIO()
    frame.to_excel(memory, engine="folharo", index=False)
    assert list(scratch.iterdir()) == [], "no copy of the output, and the scratch files leave no name"
    memory.seek(0)
    assert pd.read_excel(memory, engine="xlrd").equals(frame)


class _ShortWrites(io.RawIOBase):
    """A raw file that takes at most 1,000 bytes a call and says how many."""

    def __init__(self):
        self.taken = bytearray()

    def writable(self):
        return True

    def write(self, data):
        self.taken += bytes(data[:1000])
        return min(len(data), 1000)


def test_a_file_object_that_takes_part_of_each_write_gets_every_byte():
    short = _ShortWrites()
    memory = io.BytesIO()
    for target in (short, memory):
        with folharo.Workbook(target) as book:
            _two_sheets(book)
    assert bytes(short.taken) == memory.getvalue()


class _RaisingFile:
    """A file object whose write raises after `good` calls."""

    def __init__(self, good):
        self.good = good
        self.calls = 0

    def write(self, data):
        self.calls += 1
        if self.calls > self.good:
            raise OSError(28, "No space left on device")
        return len(data)


@pytest.mark.parametrize("good", [0, 2])
def test_a_write_that_raises_fails_the_close_with_that_cause(good):
    target = _RaisingFile(good)
    book = folharo.Workbook(target)
    _two_sheets(book)
    with pytest.raises(folharo.FileError) as raised:
        book.close()
    assert isinstance(raised.value.__cause__, OSError)
    assert raised.value.__cause__.errno == 28
    assert target.calls == good + 1, "no write after the one that raised"
    assert book.closed
    book.close()  # closed for good: nothing more happens
    assert target.calls == good + 1


def test_a_path_keeps_its_old_file_until_the_new_one_is_complete(tmp_path):
    path = tmp_path / "out.xls"
    path.write_bytes(b"old")
    with pytest.raises(RuntimeError):
        with folharo.Workbook(path) as book:
            _two_sheets(book)
            assert path.read_bytes() == b"old"
            assert os.listdir(tmp_path) == ["out.xls"], "the new file has no name while it is written"
            raise RuntimeError("abandoned")
    assert path.read_bytes() == b"old"
    with folharo.Workbook(path) as book:
        _two_sheets(book)
    assert xlrd.open_workbook(str(path)).sheet_names() == ["First", "Second"]


def test_a_symbolic_link_stays_and_its_file_is_replaced(tmp_path):
    (tmp_path / "real.xls").write_bytes(b"old")
    os.symlink("real.xls", tmp_path / "link.xls")
    with folharo.Workbook(tmp_path / "link.xls") as book:
        _two_sheets(book)
    assert os.path.islink(tmp_path / "link.xls")
    assert xlrd.open_workbook(str(tmp_path / "real.xls")).nsheets == 2
