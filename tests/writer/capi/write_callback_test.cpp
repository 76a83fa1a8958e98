// The C interface's write callback: the bytes of the file a path gets, in
// order; a callback that fails or throws gives its code, which sticks, and
// the callback is never called once the close has returned.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "folharo/errors.hpp"
#include "folharo/folharo.h"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

// What the callback is given as its user pointer.
struct Sink {
  // Chunks append here in call order, so comparing it with a whole file checks the order of the
  // bytes as well as their values.
  Bytes received;
  // Counts the failing call too, which lets a test see whether any call came after it.
  int calls = 0;
  int failing_call = 0;  // 0: none fails
  enum class How { kTakesAllButOne, kTakesNothing, kThrowsRuntimeError, kThrowsBadAlloc } how = How::kTakesAllButOne;
};

// Returning `size` means the whole chunk was taken; any other count is a failure. Bytes are stored
// only on success, so a failing call adds nothing to `received`.
size_t Collect(void* user, const void* bytes, size_t size) {
  auto& sink = *static_cast<Sink*>(user);
  ++sink.calls;
  if (size == 0) return 1;  // never asked to take nothing: a count past it fails
  // `calls` is already raised, so numbering starts at 1: with `failing_call` 3, two chunks are
  // stored and the third call fails. The `>=` makes any later call fail as well, so a retry could
  // not succeed.
  if (sink.failing_call != 0 && sink.calls >= sink.failing_call) {
    if (sink.how == Sink::How::kThrowsRuntimeError) throw std::runtime_error("the socket is gone");
    if (sink.how == Sink::How::kThrowsBadAlloc) throw std::bad_alloc();
    return sink.how == Sink::How::kTakesNothing ? 0 : size - 1;
  }
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  sink.received.insert(sink.received.end(), first, first + size);
  return size;
}

// Two sheets of texts and numbers; the status of the close, and the file error.
std::pair<folharo_status, int16_t> WriteBook(folharo_workbook* book) {
  // The EXPECTs in this loop also run with a failing sink, so they require that a callback failure
  // stays out of these calls and shows first at the close.
  for (const char* name : {"First", "Second"}) {
    folharo_sheet* sheet = nullptr;
    EXPECT_EQ(folharo_workbook_add_sheet(book, name, &sheet), FOLHARO_OK);
    for (uint32_t r = 0; r < 2000; ++r) {
      // The remainder repeats the texts: 300 distinct strings, "t0" to "t299", over 2000 rows, so
      // row 300 has "t0" again.
      EXPECT_EQ(folharo_sheet_text(sheet, r, 0, ("t" + std::to_string(r % 300)).c_str(), FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
      EXPECT_EQ(folharo_sheet_number(sheet, r, 1, r / 4.0, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
    }
  }
  // Starts at a value no caller expects, so a close that leaves it unset is noticed.
  int16_t file_error = -1;
  const folharo_status closed = folharo_workbook_close(book, &file_error);
  return {closed, file_error};
}

TEST(WriteCallback, AWorkbookGivesTheBytesOfTheFile) {
  TempFolder folder;
  folharo_workbook* to_path = nullptr;
  ASSERT_EQ(folharo_workbook_open(Utf8(folder / "book.xls").c_str(), &to_path, nullptr), FOLHARO_OK);
  ASSERT_EQ(WriteBook(to_path).first, FOLHARO_OK);

  // Declared before the workbook is opened and alive past its close, since the callback writes
  // through this pointer.
  Sink sink;
  folharo_workbook* book = nullptr;
  int16_t file_error = -1;
  ASSERT_EQ(folharo_workbook_open_writer(Collect, &sink, &book, &file_error), FOLHARO_OK);
  EXPECT_EQ(file_error, 0);
  EXPECT_EQ(WriteBook(book), std::make_pair(folharo_status{FOLHARO_OK}, int16_t{0}));
  // More than one call is needed for the comparison below to say anything about the order of
  // chunks.
  EXPECT_GT(sink.calls, 1);
  EXPECT_EQ(sink.received, ReadFile(folder / "book.xls"));
}

TEST(WriteCallback, AFailingOrThrowingCallbackFailsTheClose) {
  struct Case {
    Sink::How how;
    folharo_status status;
    int16_t file_error;
  };
  for (const Case c : {Case{Sink::How::kTakesAllButOne, FOLHARO_FILE_ERROR, error::kDeviceIo},
                       Case{Sink::How::kTakesNothing, FOLHARO_FILE_ERROR, error::kDeviceIo},
                       Case{Sink::How::kThrowsRuntimeError, FOLHARO_FILE_ERROR, error::kDeviceIo},
                       Case{Sink::How::kThrowsBadAlloc, FOLHARO_FILE_ERROR, error::kOutOfMemory}}) {
    // 1 fails before any byte is taken, 3 after two chunks were accepted; the book must therefore
    // be large enough to need three calls.
    for (const int failing : {1, 3}) {
      // Tens give the way of failing, units the failing call: kThrowsBadAlloc at call 3 is traced
      // as 33.
      SCOPED_TRACE(static_cast<int>(c.how) * 10 + failing);
      Sink sink;
      sink.failing_call = failing;
      sink.how = c.how;
      folharo_workbook* book = nullptr;
      ASSERT_EQ(folharo_workbook_open_writer(Collect, &sink, &book, nullptr), FOLHARO_OK);
      const auto [status, file_error] = WriteBook(book);
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(file_error, c.file_error);
      EXPECT_EQ(sink.calls, failing) << "no call after the failing one";
    }
  }
}

TEST(WriteCallback, NullArgumentsAreRefused) {
  Sink sink;
  // A non-null start value that is never dereferenced; it shows that a refused open sets the
  // handle to null.
  folharo_workbook* book = reinterpret_cast<folharo_workbook*>(&sink);
  EXPECT_EQ(folharo_workbook_open_writer(nullptr, &sink, &book, nullptr), FOLHARO_NULL_ARGUMENT);
  EXPECT_EQ(book, nullptr);
  EXPECT_EQ(folharo_workbook_open_writer(Collect, &sink, nullptr, nullptr), FOLHARO_NULL_ARGUMENT);
  folharo_excel_file* file = folharo_excel_file_new(FOLHARO_FORMAT_BIFF8);
  EXPECT_EQ(folharo_excel_file_create_writer(file, nullptr, &sink), FOLHARO_ERROR_INVALID_CALL);
  EXPECT_EQ(folharo_excel_file_create_writer(nullptr, Collect, &sink), FOLHARO_ERROR_INVALID_CALL);
  folharo_excel_file_free(file);
}

// Stops at the first nonzero code and returns it, so the caller can tell a failure while filling
// from one at the close. Rows and columns count from 1 here.
int16_t FillExcelFile(folharo_excel_file* file) {
  for (int32_t r = 1; r <= 3000; ++r) {
    if (const int16_t e = folharo_excel_file_write_text(file, FOLHARO_CELL_TEXT, 0, 0, 0, r, 1, "row", 0)) return e;
    if (const int16_t e = folharo_excel_file_write_double(file, FOLHARO_CELL_NUMBER, 0, 0, 0, r, 2, r * 0.5, 0)) return e;
  }
  return 0;
}

// Both formats; a later create, to a path, lets the first callback go.
TEST(WriteCallback, AnExcelFileGivesTheBytesOfTheFileInBothFormats) {
  for (const int format : {FOLHARO_FORMAT_BIFF2, FOLHARO_FORMAT_BIFF8}) {
    SCOPED_TRACE(format);
    TempFolder folder;
    folharo_excel_file* file = folharo_excel_file_new(format);
    ASSERT_EQ(folharo_excel_file_create(file, Utf8(folder / "path.xls").c_str()), 0);
    ASSERT_EQ(FillExcelFile(file), 0);
    ASSERT_EQ(folharo_excel_file_close(file), 0);

    Sink sink;
    // The same handle is used again after its close, so both outputs come from one object and the
    // same cells.
    ASSERT_EQ(folharo_excel_file_create_writer(file, Collect, &sink), 0);
    ASSERT_EQ(FillExcelFile(file), 0);
    ASSERT_EQ(folharo_excel_file_close(file), 0);
    EXPECT_EQ(sink.received, ReadFile(folder / "path.xls"));

    Sink failing;
    failing.failing_call = 1;
    ASSERT_EQ(folharo_excel_file_create_writer(file, Collect, &failing), 0);
    // BIFF2 meets the failure at its first flush, which may come before the close.
    const int16_t filled = FillExcelFile(file);
    EXPECT_TRUE(filled == 0 || (format == FOLHARO_FORMAT_BIFF2 && filled == FOLHARO_ERROR_DEVICE_IO)) << filled;
    EXPECT_EQ(folharo_excel_file_close(file), FOLHARO_ERROR_DEVICE_IO);
    EXPECT_EQ(folharo_excel_file_close(file), FOLHARO_ERROR_DEVICE_IO) << "it sticks";
    // A new create clears the failure that stuck, and the close after it succeeds.
    ASSERT_EQ(folharo_excel_file_create(file, Utf8(folder / "again.xls").c_str()), 0);
    ASSERT_EQ(folharo_excel_file_close(file), 0);
    // Still 1 after two failed closes and a whole new file: none of them went back to the old
    // callback.
    EXPECT_EQ(failing.calls, 1);
    folharo_excel_file_free(file);
  }
}

}  // namespace
}  // namespace folharo::testing
