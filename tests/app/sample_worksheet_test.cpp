#include "sample_worksheet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes_match.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "sample_file_fixture.hpp"
#include "support/temp_folder.hpp"

namespace folharo::app {
namespace {

TEST(WriteSampleWorksheet, StopsBeforeTheCellOfAnUnreadableDate) {
  const folharo::testing::TempFolder folder;
  const std::string path = folharo::testing::Utf8(folder / "stopped.xls");
  clsExcelFile writer;
  ASSERT_EQ(writer.CreateFile(path), 0);

  const SampleOutcome outcome = WriteSampleWorksheet(writer, {"15/01/2001", "31/12/1999", "1/4/2002", "21/10/1998"});
  ASSERT_EQ(writer.CloseFile(), 0);

  EXPECT_TRUE(outcome.date_unreadable);
  EXPECT_EQ(outcome.unreadable_text, "1/4/2002");
  EXPECT_EQ(outcome.first_error, 0);
  // Records 1 to 61 (up to the second date cell), then what CloseFile adds:
  // no third or fourth date, no PROTECT.
  std::vector<folharo::testing::SampleRecord> expected = folharo::testing::SampleRecords();
  ASSERT_EQ(expected.size(), 66u);
  expected.erase(expected.begin() + 61, expected.end() - 2);
  EXPECT_TRUE(folharo::testing::SameBytes(folharo::testing::ReadFile(path), folharo::testing::Frame(expected)));
}

TEST(WriteSampleWorksheet, ReportsTheFirstFailedCall) {
  clsExcelFile writer;  // no file open: every call that writes fails

  const SampleOutcome outcome = WriteSampleWorksheet(writer);

  EXPECT_EQ(outcome.first_error, error::kBadFileNumber);
  EXPECT_FALSE(outcome.date_unreadable);
}

}  // namespace
}  // namespace folharo::app
