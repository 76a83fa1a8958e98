// Write failures injected through the file layer: none is ever lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// A file of about 9.4 MB, which flushes the 1 MiB write buffer nine times.
// Every third cell is a long text, so that few calls fill it.
constexpr std::int32_t kRows = 16384;  // the last row of a BIFF2 sheet
constexpr std::int32_t kColumns = 7;
const std::string kLongText(200, 't');

// Writes the file; returns every result code in call order.
std::vector<std::int16_t> WriteSheet(clsExcelFile& writer) {
  std::vector<std::int16_t> results;
  results.push_back(writer.CreateFile("sheet.xls"));
  writer.PrintGridLines(0);
  results.push_back(writer.SetHeader("header"));
  EXPECT_EQ(writer.InsertHorizPageBreak(3), 0);  // touches no file
  for (std::int32_t row = 1; row <= kRows; ++row) {
    for (std::int32_t column = 1; column <= kColumns; ++column) {
      const std::int32_t value_type = (row + column) % 3;
      results.push_back(value_type == 2 ? writer.WriteValue(2, 0, 0, 0, row, column, kLongText)
                                        : writer.WriteValue(value_type, 0, 0, 0, row, column, std::int16_t{5}));
    }
  }
  writer.ProtectSpreadsheet(-1);
  results.push_back(writer.CloseFile());
  return results;
}

// The ways a caller's file layer can fail a write, and the result each gives.
struct Fault {
  const char* what;
  std::int16_t code;  // the error the layer returns; ignored when it throws
  MemoryFileSystem::Throws throws;
  std::int16_t reported;
};
constexpr Fault kFaults[] = {
    {"an error number", error::kDeviceIo, MemoryFileSystem::Throws::kNothing, error::kDeviceIo},
    {"std::bad_alloc thrown", 0, MemoryFileSystem::Throws::kBadAlloc, error::kOutOfMemory},
    {"another exception thrown", 0, MemoryFileSystem::Throws::kRuntimeError, error::kDeviceIo},
};

void InjectWriteFault(MemoryFileSystem& files, int n, const Fault& fault) {
  if (fault.throws == MemoryFileSystem::Throws::kNothing) {
    files.FailWrite(n, fault.code);
  } else {
    files.ThrowOnWrite(n, fault.throws);
  }
}

TEST(WriteFailure, EverySuccessiveWriteFailingIsReported) {
  auto healthy = std::make_shared<MemoryFileSystem>();
  clsExcelFile reference(healthy, {});
  const std::vector<std::int16_t> ok = WriteSheet(reference);
  ASSERT_TRUE(std::all_of(ok.begin(), ok.end(), [](std::int16_t r) { return r == 0; }));
  const Bytes whole = healthy->Contents("sheet.xls");
  const int total_writes = healthy->writes();
  ASSERT_GE(total_writes, 9) << "the file must flush the buffer many times";

  for (const Fault& fault : kFaults) {
    for (int failing = 1; failing <= total_writes; ++failing) {
      auto files = std::make_shared<MemoryFileSystem>();
      InjectWriteFault(*files, failing, fault);
      clsExcelFile writer(files, {});
      const std::vector<std::int16_t> results = WriteSheet(writer);

      EXPECT_EQ(results.back(), fault.reported) << fault.what << ": CloseFile after failing write " << failing;
      // Once the failure has surfaced, no later writing call reports success.
      const auto first = std::find(results.begin(), results.end(), fault.reported);
      EXPECT_TRUE(std::all_of(first, results.end(), [&](std::int16_t r) { return r == fault.reported; }))
          << fault.what << ": failing write " << failing;
      // Nothing is written after the failed write: the file is a prefix of the healthy one.
      const Bytes& got = files->Contents("sheet.xls");
      EXPECT_LT(got.size(), whole.size()) << fault.what << ": " << failing;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << fault.what << ": " << failing;
      EXPECT_EQ(files->open_handles(), 1) << "the failed file stays open until the writer goes";
    }
  }
}

// A writer released with a file open flushes it; whatever that flush does, the
// handle and the file number are freed and nothing escapes.
TEST(WriteFailure, ReleasingAnOpenFileSurvivesAFailingFlush) {
  for (const Fault& fault : kFaults) {
    auto files = std::make_shared<MemoryFileSystem>();
    std::int16_t number = 0;
    {
      clsExcelFile writer(files, {});
      ASSERT_EQ(writer.CreateFile("dropped.xls"), 0);
      ASSERT_EQ(writer.SetHeader("still in the buffer"), 0);
      ASSERT_EQ(files->writes(), 0) << "the opening must still be buffered for this test";
      number = writer.FileNumber();
      InjectWriteFault(*files, 1, fault);
    }  // the destructor's flush fails
    EXPECT_EQ(files->open_handles(), 0) << fault.what;
    EXPECT_TRUE(files->Contents("dropped.xls").empty()) << fault.what;
    clsExcelFile next(files, {});
    ASSERT_EQ(next.CreateFile("next.xls"), 0) << fault.what;
    EXPECT_EQ(next.FileNumber(), number) << fault.what << ": the number was freed";
    EXPECT_EQ(next.CloseFile(), 0);
  }
}

TEST(WriteFailure, CreateFileReleasesAnOpenFileWhoseFlushFails) {
  for (const Fault& fault : kFaults) {
    auto files = std::make_shared<MemoryFileSystem>();
    clsExcelFile writer(files, {});
    ASSERT_EQ(writer.CreateFile("first.xls"), 0);
    const std::int16_t number = writer.FileNumber();
    InjectWriteFault(*files, 1, fault);  // the flush of first.xls as CreateFile releases it

    EXPECT_EQ(writer.CreateFile("second.xls"), 0) << fault.what;
    EXPECT_EQ(writer.FileNumber(), number) << fault.what;
    EXPECT_EQ(files->open_handles(), 1) << fault.what << ": only the new file is open";
    EXPECT_EQ(writer.CloseFile(), 0) << fault.what << ": the old file's failure is not the new one's";
    EXPECT_EQ(files->Contents("second.xls").size(), kOpeningSize + kEof.size()) << fault.what;
    EXPECT_EQ(files->open_handles(), 0) << fault.what;
  }
}

TEST(WriteFailure, AThrowingCloseIsReportedAndTheHandleReleased) {
  const struct {
    MemoryFileSystem::Throws throws;
    std::int16_t reported;
  } cases[] = {{MemoryFileSystem::Throws::kBadAlloc, error::kOutOfMemory},
               {MemoryFileSystem::Throws::kRuntimeError, error::kDeviceIo}};
  for (const auto& c : cases) {
    auto files = std::make_shared<MemoryFileSystem>();
    files->ThrowOnClose(c.throws);
    clsExcelFile writer(files, {});
    ASSERT_EQ(writer.CreateFile("sheet.xls"), 0);
    EXPECT_EQ(writer.CloseFile(), c.reported);
    EXPECT_EQ(files->open_handles(), 0);
    EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
    EXPECT_EQ(writer.SetHeader("late"), error::kBadFileNumber);
  }
}

TEST(WriteFailure, AFailureInsideTheFormatTableReachesCloseFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->FailWrite(1, error::kDiskFull);
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("sheet.xls"), 0);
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
    EXPECT_EQ(files->Contents("sheet.xls"), Bytes(10, 1));
    EXPECT_EQ(writer.FileNumber(), 0);
    EXPECT_EQ(writer.CloseFile(), 0);  // a new writer whose deletion failed has nothing to close
  }
}

TEST(WriteFailure, ARefusedCallLeavesNothingInTheBuffer) {
  const Outcome out = RunOnNewFile([](clsExcelFile& w) {
    EXPECT_EQ(w.SetFont(std::string(256, 'a'), 10, 0), error::kOverflow);
    EXPECT_EQ(w.WriteValue(2, 0, 0, 300, 1, 1, "text"), error::kOverflow);
    return w.SetHeader("ok");
  });
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.added, Concat({Hex("14 00 03 00 02"), Ascii("ok")}));
}

}  // namespace
}  // namespace folharo::testing
