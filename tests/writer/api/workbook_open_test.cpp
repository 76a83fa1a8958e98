// folharo::Workbook's opening, releasing and file password: a second Open,
// scratch files that cannot be made, a file layer that throws where no status
// can be returned, and a workbook of several sheets enciphered with RC4.

#include <gtest/gtest.h>

#include <string>

#include "folharo/Workbook.hpp"
#include "folharo/errors.hpp"
#include "support/biff8_stream.hpp"
#include "support/rc4_deciphered.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

using Throws = MemoryFileSystem::Throws;
// Tests that make a single file use this path; the password test needs two and names both itself.
constexpr const char* kPath = "book.xls";

// Checks that refusing a second Open leaves the first workbook usable: a cell is written before
// the refused call and another after it, and both must be in the file that Close produces.
TEST(WorkbookOpen, ASecondOpenIsRefusedAndTheFirstFileKept) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("A");
  ASSERT_EQ(sheet.Text(0, 0, "kept"), Status::kOk);
  EXPECT_EQ(book.Open(*files, "other.xls"), Status::kAlreadyOpen);
  EXPECT_FALSE(files->Exists("other.xls"));
  EXPECT_EQ(sheet.Number(1, 0, 2), Status::kOk) << "the open workbook goes on";
  ASSERT_EQ(book.Close(), Status::kOk);
  const std::vector<biff8::Record> records = biff8::Records(biff8::WorkbookStream(files->Contents(kPath)));
  // Two cells are expected, the text at row 0 and the number written at row 1 after the refusal.
  EXPECT_EQ(biff8::ReadCells(records, biff8::ReadSst(records)).size(), 2u);
  // Once closed, the same object opens the next file.
  EXPECT_EQ(book.Open(*files, "next.xls"), Status::kOk);
}

// Each case lets OpenScratch fail in its own way and expects Open to turn that into a status,
// without letting an exception out and without keeping the output file or a handle.
TEST(WorkbookOpen, AScratchFileThatCannotBeMadeLeavesNoOutput) {
  const struct {
    const char* what;
    std::int16_t fails_with;  // 0: it throws instead
    Throws throws;
    Status status;
    std::int16_t file_error;
  } cases[] = {
      {"an error code", error::kPermissionDenied, Throws::kNothing, Status::kFileError, error::kPermissionDenied},
      {"a runtime_error", 0, Throws::kRuntimeError, Status::kFileError, error::kDeviceIo},
      {"bad_alloc", 0, Throws::kBadAlloc, Status::kOutOfMemory, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto files = std::make_shared<MemoryFileSystem>();
    // With 0 in fails_with no error code is set up, so the throw on the next line is what makes
    // the call fail.
    if (c.fails_with != 0) files->FailOpenScratch(c.fails_with);
    files->ThrowOnOpenScratch(c.throws);
    Workbook book;
    EXPECT_EQ(book.Open(*files, kPath), c.status);
    // A runtime_error carries no code of its own and is reported as kDeviceIo, while bad_alloc is
    // a memory failure and leaves file_error at 0.
    EXPECT_EQ(book.file_error(), c.file_error);
    EXPECT_FALSE(files->Exists(kPath)) << "no empty output is left";
    EXPECT_EQ(files->open_handles(), 0);
    // A failed Open leaves the object unopened, so AddSheet answers kNotOpen rather than repeating
    // the first failure.
    EXPECT_EQ(book.AddSheet("A").status, Status::kNotOpen);
  }
}

TEST(WorkbookFailures, FileErrorIsZeroUnlessTheFileLayerFailed) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("A");
  // The count is taken from the writes made so far, so the next write throws, whichever call
  // happens to cause it.
  files->ThrowFromWrite(files->writes() + 1, Throws::kBadAlloc);
  Status first = Status::kOk;
  // Cells need not reach the file layer at once, so distinct texts are added until a call reports
  // the failure; the row bound keeps the loop inside the sheet.
  for (std::uint32_t row = 0; row < 65536 && first == Status::kOk; ++row) first = sheet.Text(row, 0, std::to_string(row));
  EXPECT_EQ(first, Status::kOutOfMemory);
  EXPECT_EQ(book.file_error(), 0);
  // The failure sticks: Close returns the status of the call that failed first.
  EXPECT_EQ(book.Close(), Status::kOutOfMemory);
}

TEST(WorkbookRelease, AFileLayerThatThrowsWhileTheOutputIsDiscardedIsNotFatal) {
  for (const Throws throws : {Throws::kBadAlloc, Throws::kRuntimeError}) {
    auto files = std::make_shared<MemoryFileSystem>();
    {
      Workbook book;
      ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
      ASSERT_EQ(book.AddSheet("A").sheet.Number(0, 0, 1), Status::kOk);
      // Armed only after Open and the cell have succeeded, so the throw can come only while the
      // workbook is being released.
      files->ThrowOnIsOrdinaryFile(throws);
    }  // released without Close: the destructor throws nothing
    EXPECT_EQ(files->open_handles(), 0);
    EXPECT_EQ(files->open_scratch_files(), 0);
  }
}

// Three sheets, every kind of cell, out of order, enciphered.
void WriteSheets(Workbook& book) {
  // The style is made once, before the first sheet, and used by all three. The helper returns void
  // because ASSERT_EQ needs that; a failure leaves this function only, and the calling test goes
  // on.
  const StyleId bold = book.AddStyle({.font = {.bold = true}}).style;
  for (const char* name : {"First", "Second", "Third"}) {
    Sheet sheet = book.AddSheet(name).sheet;
    // The test comes before the decrement, so the unsigned row runs from 299 down to 0 and never
    // wraps inside the body.
    for (std::uint32_t row = 300; row-- > 0;) {
      ASSERT_EQ(sheet.Text(row, 0, std::string(name) + " " + std::to_string(row), bold), Status::kOk);
      ASSERT_EQ(sheet.Text(row, 1, "shared"), Status::kOk);
      ASSERT_EQ(sheet.Number(row, 2, row * 0.25), Status::kOk);
      ASSERT_EQ(sheet.Boolean(row, 3, row % 2 == 0), Status::kOk);
    }
    ASSERT_EQ(sheet.Merge(0, 5, 1, 6), Status::kOk);
  }
}

TEST(WorkbookPassword, SeveralSheetsAreEncipheredAndReadBackWithThePassword) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, "secret.xls"), Status::kOk);
  // Neither refusal uses up the single password a file may have: the valid one below is still
  // accepted.
  EXPECT_EQ(book.SetFilePassword(std::string(16, 'p')), Status::kInvalidText);
  EXPECT_EQ(book.SetFilePassword("\xC3"), Status::kInvalidText);
  ASSERT_EQ(book.SetFilePassword("s\xC3\xA9gredo"), Status::kOk);
  EXPECT_EQ(book.SetFilePassword("other"), Status::kInvalidArgument) << "one password a file";
  WriteSheets(book);
  ASSERT_EQ(book.Close(), Status::kOk);

  // The second workbook gets the same calls in the same order, so its records can be compared one
  // by one with the enciphered ones.
  Workbook plain;
  ASSERT_EQ(plain.Open(*files, "plain.xls"), Status::kOk);
  ASSERT_EQ(plain.SetFilePassword(""), Status::kOk) << "an empty password sets nothing";
  WriteSheets(plain);
  ASSERT_EQ(plain.Close(), Status::kOk);

  const Bytes stream = biff8::WorkbookStream(files->Contents("secret.xls"));
  // Four substreams are read, the globals and three sheets. The enciphered stream can be split
  // before it is deciphered because RC4 leaves the record heads in clear.
  const std::vector<biff8::Record> enciphered = biff8::Records(stream, nullptr, 4);
  const Bytes plain_stream = biff8::WorkbookStream(files->Contents("plain.xls"));
  const std::vector<biff8::Record> plain_records = biff8::Records(plain_stream, nullptr, 4);
  ASSERT_EQ(biff8::Count(plain_records, 0x002F), 0u);
  ASSERT_EQ(enciphered.size(), plain_records.size() + 1);
  EXPECT_EQ(enciphered[1].number, 0x002F) << "FILEPASS right after BOF";
  EXPECT_NE(biff8::Find(enciphered, 0x00FC)->body, biff8::Find(plain_records, 0x00FC)->body) << "the SST is enciphered";

  // A wrong password is no error to Deciphered; it still returns a stream of the full length.
  EXPECT_TRUE(biff8::Deciphered(stream, enciphered, "wrong").size() == stream.size());
  const std::vector<biff8::Record> deciphered = biff8::Records(biff8::Deciphered(stream, enciphered, "s\xC3\xA9gredo"), nullptr, 4);
  EXPECT_EQ(biff8::CheckStructure(deciphered), std::vector<std::string>{});
  // Every record after FILEPASS as in the plain file, but for the stream
  // offsets that FILEPASS moves: BOUNDSHEET's, EXTSST's, INDEX's and DBCELL's.
  for (std::size_t k = 2; k < deciphered.size(); ++k) {
    const std::uint16_t n = deciphered[k].number;
    ASSERT_EQ(n, plain_records[k - 1].number);
    // Only the body is skipped for these records; their number and place have already been
    // compared.
    if (n == 0x0085 || n == 0x00FF || n == 0x020B || n == 0x00D7) continue;
    ASSERT_EQ(deciphered[k].body, plain_records[k - 1].body) << "record " << k << ", number " << n;
  }
}

}  // namespace
}  // namespace folharo::testing
