// An exception out of a caller's file layer is a failure of the file like a
// returned error number: it is reported as 7 (std::bad_alloc) or 57 (anything
// else) in both formats, and it sticks to the file.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

struct Case {
  FileFormat format;
  MemoryFileSystem::Throws throws;
  std::int16_t reported;
};

class ThrownFailure : public ::testing::TestWithParam<Case> {};

// 1,000 x 200 numbers, column by column, with the layer's 2nd write throwing once:
// in BIFF2 a flush of the record buffer, in BIFF8 a scratch file's append.
TEST_P(ThrownFailure, IsReportedAndSticksToTheFile) {
  const Case c = GetParam();
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, LocaleRules{}, c.format);
  ASSERT_EQ(writer.CreateFile("thrown.xls"), 0);
  files->ThrowOnWrite(2, c.throws);

  std::vector<std::int16_t> results;
  for (std::int32_t column = 1; column <= 200; ++column) {
    for (std::int32_t row = 1; row <= 1000; ++row) {
      results.push_back(writer.WriteValue(1, 0, 0, 0, row, column, row * 0.5 + column));
    }
  }
  results.push_back(writer.CloseFile());
  ASSERT_GE(files->writes(), 2) << "the fault was never reached";

  // Once the failure surfaced, every later call reports it, the close included.
  const auto first = std::find_if(results.begin(), results.end(), [](std::int16_t r) { return r != 0; });
  ASSERT_NE(first, results.end()) << "the thrown failure was never reported";
  for (auto r = first; r != results.end(); ++r) EXPECT_EQ(*r, c.reported);
  EXPECT_EQ(writer.CloseFile(), c.reported) << "a second close must not report a broken file as written";
  EXPECT_EQ(writer.SetHeader("h"), c.reported);
  // A new file starts healthy.
  ASSERT_EQ(writer.CreateFile("next.xls"), 0);
  EXPECT_EQ(writer.WriteValue(1, 0, 0, 0, 1, 1, 2.5), 0);
  EXPECT_EQ(writer.CloseFile(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothFormats, ThrownFailure,
    ::testing::Values(Case{FileFormat::kBiff2, MemoryFileSystem::Throws::kBadAlloc, error::kOutOfMemory},
                      Case{FileFormat::kBiff2, MemoryFileSystem::Throws::kRuntimeError, error::kDeviceIo},
                      Case{FileFormat::kBiff8, MemoryFileSystem::Throws::kBadAlloc, error::kOutOfMemory},
                      Case{FileFormat::kBiff8, MemoryFileSystem::Throws::kRuntimeError, error::kDeviceIo}));

// With no open file every call of a BIFF8 writer gives 52, the empty password
// (which an open workbook takes as "no protection") included.
TEST(NoOpenFile, EveryBiff8CallGives52) {
  clsExcelFile writer(std::make_shared<MemoryFileSystem>(), LocaleRules{}, FileFormat::kBiff8);
  EXPECT_EQ(writer.SetFilePassword(""), error::kBadFileNumber);
  EXPECT_EQ(writer.SetFilePassword("secret"), error::kBadFileNumber);
  EXPECT_EQ(writer.SetFont("Arial", 10, 0), error::kBadFileNumber);
  EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, "x"), error::kBadFileNumber);
}

}  // namespace
}  // namespace folharo::testing
