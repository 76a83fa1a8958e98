// Write failures injected through the file layer: none is ever lost.

#include <gtest/gtest.h>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

constexpr std::int32_t kRows = 30000;  // about 450 KB: several flushes of the write buffer

// Writes a file big enough for several flushes; returns every result code in call order.
std::vector<std::int16_t> WriteSheet(clsExcelFile& writer) {
  // Holds the codes of CreateFile, SetHeader, each row and CloseFile, 30,003 in all; a failure
  // during one of the other calls can show only in a later entry.
  std::vector<std::int16_t> results;
  results.push_back(writer.CreateFile("sheet.xls"));
  writer.PrintGridLines(0);
  results.push_back(writer.SetHeader("header"));
  EXPECT_EQ(writer.InsertHorizPageBreak(3), 0);  // touches no file
  for (std::int32_t row = 1; row <= kRows; ++row) {
    // The value type cycles with the row: rows 1, 2 and 3 ask for a number, a text and an integer.
    results.push_back(writer.WriteValue(row % 3, 0, 0, 0, row, 1, std::int16_t{5}));
  }
  writer.ProtectSpreadsheet(-1);
  results.push_back(writer.CloseFile());
  return results;
}

TEST(WriteFailure, EverySuccessiveWriteFailingIsReported) {
  auto healthy = std::make_shared<MemoryFileSystem>();
  clsExcelFile reference(healthy, {});
  const std::vector<std::int16_t> ok = WriteSheet(reference);
  ASSERT_TRUE(std::all_of(ok.begin(), ok.end(), [](std::int16_t r) { return r == 0; }));
  const Bytes whole = healthy->Contents("sheet.xls");
  // The healthy run's count bounds the loop below, so each write of the same call sequence gets
  // its turn to fail, the last one included.
  const int total_writes = healthy->writes();
  ASSERT_GT(total_writes, 3);

  for (int failing = 1; failing <= total_writes; ++failing) {
    // A new file layer each round starts with an empty file and its own write count.
    auto files = std::make_shared<MemoryFileSystem>();
    files->FailWrite(failing, error::kDeviceIo);
    clsExcelFile writer(files, {});
    const std::vector<std::int16_t> results = WriteSheet(writer);

    EXPECT_EQ(results.back(), error::kDeviceIo) << "CloseFile after failing write " << failing;
    // Once the failure has surfaced, no later writing call reports success.
    const auto first = std::find(results.begin(), results.end(), error::kDeviceIo);
    // With no kDeviceIo in results, first would be the end and this check would pass on an empty
    // range; the check on results.back() rules that out.
    EXPECT_TRUE(std::all_of(first, results.end(), [](std::int16_t r) { return r == error::kDeviceIo; }))
        << "failing write " << failing;
    // Nothing is written after the failed write: the file is a prefix of the healthy one.
    const Bytes& got = files->Contents("sheet.xls");
    // Strictly shorter, because the failed write's bytes must be missing; std::equal then reads
    // only got.size() bytes of whole.
    EXPECT_LT(got.size(), whole.size()) << failing;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << failing;
    EXPECT_EQ(files->open_handles(), 1) << "the failed file stays open until the writer goes";
  }
}

TEST(WriteFailure, AFailureInsideTheFormatTableReachesCloseFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->FailWrite(1, error::kDiskFull);
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("sheet.xls"), 0);
  // The first file write is set to fail, yet this call still returns 0, so CloseFile is the
  // caller's only sign of the loss.
  EXPECT_EQ(writer.WriteDefaultFormats(), 0);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
}

TEST(WriteFailure, AFailedCloseIsReportedAndTheHandleReleased) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->FailClose(error::kDeviceIo);
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("sheet.xls"), 0);
  EXPECT_EQ(writer.CloseFile(), error::kDeviceIo);
  EXPECT_EQ(files->open_handles(), 0);
  // A failed close still ends the file: the second call finds none open, unlike after a failed
  // write, where the handle stays held.
  EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
}

TEST(WriteFailure, OpenAndDeleteFailuresPassThrough) {
  {
    auto files = std::make_shared<MemoryFileSystem>();
    files->FailOpen(error::kPermissionDenied);
    clsExcelFile writer(files, {});
    EXPECT_EQ(writer.CreateFile("sheet.xls"), error::kPermissionDenied);
    EXPECT_EQ(writer.SetHeader("x"), error::kBadFileNumber);
    EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
  }
  {
    auto files = std::make_shared<MemoryFileSystem>();
    files->Put("sheet.xls", Bytes(10, 1));
    files->FailDelete(error::kPathFileAccess);
    clsExcelFile writer(files, {});
    EXPECT_EQ(writer.CreateFile("sheet.xls"), error::kPathFileAccess);
    // The old ten bytes survive, so CreateFile must stop at the failed deletion and not go on to
    // Open, which would empty the file.
    EXPECT_EQ(files->Contents("sheet.xls"), Bytes(10, 1));
    EXPECT_EQ(writer.FileNumber(), 0);
    EXPECT_EQ(writer.CloseFile(), 0);  // a new writer whose deletion failed has nothing to close
  }
}

TEST(WriteFailure, ARefusedCallLeavesNothingInTheBuffer) {
  const Outcome out = RunOnNewFile([](clsExcelFile& w) {
    // 256 characters is one past the 255 that a font name may have.
    EXPECT_EQ(w.SetFont(std::string(256, 'a'), 10, 0), error::kOverflow);
    EXPECT_EQ(w.WriteValue(2, 0, 0, 300, 1, 1, "text"), error::kOverflow);
    return w.SetHeader("ok");
  });
  EXPECT_EQ(out.result, 0);
  // Only the header's record may appear: its body length of 3 is the count byte 02 plus the two
  // letters, with no bytes of the refused calls before it.
  EXPECT_EQ(out.added, Concat({Hex("14 00 03 00 02"), Ascii("ok")}));
}

}  // namespace
}  // namespace folharo::testing
