// CreateFile and CloseFile on the real file system of the platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// The 377-byte opening plus the 4-byte EOF record that CloseFile adds.
constexpr std::size_t kEmptyFileSize = 381;
constexpr std::size_t kOneCellFileSize = 377 + 8 + 13;  // the opening, XF and INTEGER, no closing records

// Writes one INTEGER cell and hands back the error number, so the tests also use it to probe
// whether a writer still accepts records.
std::int16_t WriteOneCell(clsExcelFile& writer) {
  return writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{7});
}

// Closing succeeds here because no file was ever asked for. Once CreateFile has been called,
// whether it worked or not, a close without an open file gives 52 instead.
TEST(Lifecycle, CloseFileOnANewWriterDoesNothing) {
  clsExcelFile writer;
  EXPECT_EQ(writer.CloseFile(), 0);
  EXPECT_EQ(writer.FileNumber(), 0);
}

TEST(Lifecycle, WritesBeforeCreateFileFailWith52) {
  clsExcelFile writer;
  EXPECT_EQ(WriteOneCell(writer), error::kBadFileNumber);
  EXPECT_EQ(writer.SetHeader("h"), error::kBadFileNumber);
  EXPECT_EQ(CodeOf(writer.SetDefaultRowHeight(10)), error::kBadFileNumber);
  EXPECT_EQ(writer.WriteValue(5, 0, 0, 0, 1, 1, 0), 0);  // writes nothing, so nothing fails
}

TEST(Lifecycle, CreateThenCloseAndCloseAgain) {
  TempFolder folder;
  const auto path = folder / "new.xls";
  clsExcelFile writer;
  ASSERT_EQ(writer.CreateFile(Utf8(path)), 0);
  EXPECT_GE(writer.FileNumber(), 1);
  EXPECT_EQ(writer.CloseFile(), 0);
  const Bytes file = ReadFile(path);
  EXPECT_EQ(file.size(), kEmptyFileSize);
  // The first record: type 9 and length 4, both low byte first, then its four body bytes.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Hex("09 00 04 00 02 00 10 00"));

  EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
  EXPECT_EQ(WriteOneCell(writer), error::kBadFileNumber);
  // The refused close and write must not have touched the finished file, so it is read again and
  // compared whole.
  EXPECT_EQ(ReadFile(path), file);
}

TEST(Lifecycle, AnExistingFileIsReplaced) {
  TempFolder folder;
  const auto path = folder / "old.xls";
  // The old content is longer than the new file, so a file overwritten in place without being cut
  // would show up both in its size and in leftover AB bytes.
  WriteFile(path, Bytes(5000, 0xAB));
  clsExcelFile writer;
  ASSERT_EQ(writer.CreateFile(Utf8(path)), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  const Bytes file = ReadFile(path);
  EXPECT_EQ(file.size(), kEmptyFileSize);
  EXPECT_EQ(std::count(file.begin(), file.end(), 0xAB), 0);
}

TEST(Lifecycle, AFolderOfThatNameIsNeitherDeletedNorWritten) {
  TempFolder folder;
  const auto path = folder / "taken.xls";
  std::filesystem::create_directory(path);
  clsExcelFile writer;
  EXPECT_NE(writer.CreateFile(Utf8(path)), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(WriteOneCell(writer), error::kBadFileNumber);
  // 52 rather than 0: a failed CreateFile also ends the state in which closing a new writer does
  // nothing.
  EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
}

TEST(Lifecycle, AMissingFolderIsReported) {
  TempFolder folder;
  clsExcelFile writer;
  EXPECT_EQ(writer.CreateFile(Utf8(folder / "no such folder" / "x.xls")), error::kPathNotFound);
  EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
}

TEST(Lifecycle, ANewFileOnTheSameWriterDropsOldPageBreaks) {
  TempFolder folder;
  clsExcelFile writer;
  ASSERT_EQ(writer.CreateFile(Utf8(folder / "a.xls")), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  // A break is accepted between two files, yet it doesn't carry over. The size check below
  // confirms that b.xls holds no page break record.
  ASSERT_EQ(writer.InsertHorizPageBreak(5), 0);
  ASSERT_EQ(writer.CreateFile(Utf8(folder / "b.xls")), 0);
  EXPECT_TRUE(writer.HeldPageBreaks().empty());
  ASSERT_EQ(writer.CloseFile(), 0);
  EXPECT_EQ(ReadFile(folder / "b.xls").size(), kEmptyFileSize);
}

TEST(Lifecycle, CreateFileWhileOpenReleasesTheOldFile) {
  TempFolder folder;
  clsExcelFile writer;
  ASSERT_EQ(writer.CreateFile(Utf8(folder / "first.xls")), 0);
  ASSERT_EQ(WriteOneCell(writer), 0);
  const std::int16_t first_number = writer.FileNumber();
  // No CloseFile comes before this call. CreateFile itself has to flush and release the first
  // file, and do so before it takes a number, or the second file could not get the same one.
  ASSERT_EQ(writer.CreateFile(Utf8(folder / "second.xls")), 0);
  // What was written reaches the first file, without closing records, and its number is free again.
  EXPECT_EQ(ReadFile(folder / "first.xls").size(), kOneCellFileSize);
  EXPECT_EQ(writer.FileNumber(), first_number);
  EXPECT_EQ(writer.CloseFile(), 0);
}

TEST(Lifecycle, DestroyingAWriterFlushesAndFreesItsNumber) {
  TempFolder folder;
  std::int16_t number = 0;
  {
    clsExcelFile writer;
    ASSERT_EQ(writer.CreateFile(Utf8(folder / "dropped.xls")), 0);
    ASSERT_EQ(WriteOneCell(writer), 0);
    number = writer.FileNumber();
  }
  EXPECT_EQ(ReadFile(folder / "dropped.xls").size(), kOneCellFileSize);
  clsExcelFile next;
  ASSERT_EQ(next.CreateFile(Utf8(folder / "next.xls")), 0);
  EXPECT_EQ(next.FileNumber(), number);
  EXPECT_EQ(next.CloseFile(), 0);
}

TEST(Lifecycle, LowestFreeNumbersAndTooManyFiles) {
  TempFolder folder;
  std::vector<std::unique_ptr<clsExcelFile>> writers;
  std::int16_t result = 0;
  // The vector keeps the writers alive and their files open, so numbers run out. The bound of 300
  // ends the loop should no error ever come. The expected count needs all 255 numbers free at the
  // start, so no other writer in the process may hold a file open here.
  while (result == 0 && writers.size() < 300) {
    writers.push_back(std::make_unique<clsExcelFile>());
    result = writers.back()->CreateFile(Utf8(folder / ("f" + std::to_string(writers.size()) + ".xls")));
  }
  EXPECT_EQ(result, error::kTooManyFiles);
  EXPECT_EQ(writers.size(), 256u);  // numbers 1..255, then none is free
  // Index 254 is the 255th writer and holds the last number. The 256th, at index 255, is the one
  // that failed.
  EXPECT_EQ(writers[254]->FileNumber(), 255);

  // With the other numbers still taken, 10 is the one that the next file can get.
  ASSERT_EQ(writers[9]->CloseFile(), 0);  // frees number 10
  clsExcelFile again;
  ASSERT_EQ(again.CreateFile(Utf8(folder / "again.xls")), 0);
  EXPECT_EQ(again.FileNumber(), 10);
}

TEST(Lifecycle, AReusedNumberIsNeverWrittenOrClosedByItsOldWriter) {
  TempFolder folder;
  clsExcelFile old_writer;
  ASSERT_EQ(old_writer.CreateFile(Utf8(folder / "old.xls")), 0);
  ASSERT_EQ(old_writer.CloseFile(), 0);
  clsExcelFile new_writer;
  ASSERT_EQ(new_writer.CreateFile(Utf8(folder / "new.xls")), 0);
  // A closed writer still answers with its former number, so two writers now show the same one.
  // The number alone therefore can't decide who may write to the file.
  ASSERT_EQ(new_writer.FileNumber(), old_writer.FileNumber());

  EXPECT_EQ(WriteOneCell(old_writer), error::kBadFileNumber);
  // No result is checked here. A record that strayed into new.xls would show in the size check at
  // the end.
  old_writer.ProtectSpreadsheet(-1);
  EXPECT_EQ(old_writer.CloseFile(), error::kBadFileNumber);

  ASSERT_EQ(new_writer.CloseFile(), 0);
  EXPECT_EQ(ReadFile(folder / "new.xls").size(), kEmptyFileSize);
}

// Each thread has its own writer and file, while file numbers come from a pool that the writers
// share. No writer is used by two threads.
TEST(Lifecycle, WritersOnTwoThreads) {
  TempFolder folder;
  auto work = [&](const std::string& name, std::int16_t* result) {
    clsExcelFile writer;
    std::int16_t r = writer.CreateFile(Utf8(folder / name));
    // The loop stops at the first error, so that error is what the thread reports, and CloseFile
    // is then skipped.
    for (std::int32_t row = 1; r == 0 && row <= 2000; ++row) r = writer.WriteValue(0, 0, 0, 0, row, 1, std::int16_t{1});
    if (r == 0) r = writer.CloseFile();
    *result = r;
  };
  // Both start at -1, so a thread that stored no result can't pass for a success. They may be read
  // only after the joins.
  std::int16_t a = -1, b = -1;
  std::thread ta(work, "a.xls", &a), tb(work, "b.xls", &b);
  ta.join();
  tb.join();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // The 2,000 cells share one 8-byte XF record and take 13 bytes each: 381 + 8 + 26000 = 26389.
  EXPECT_EQ(ReadFile(folder / "a.xls").size(), kEmptyFileSize + 8 + 2000 * 13);
  EXPECT_EQ(ReadFile(folder / "a.xls"), ReadFile(folder / "b.xls"));
}

}  // namespace
}  // namespace folharo::testing
