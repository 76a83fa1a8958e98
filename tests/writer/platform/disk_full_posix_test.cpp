// A full disk, made by the real file system: /dev/full takes no byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"

namespace folharo::testing {
namespace {

TEST(DiskFull, NoCallReportsSuccessForLostBytes) {
  clsExcelFile writer;
  // /dev/full is a character device, not an ordinary file, so it is opened, not deleted.
  ASSERT_EQ(writer.CreateFile("/dev/full"), 0);  // the opening is still in the buffer
  std::int16_t result = 0;
  for (std::int32_t cell = 0; result == 0 && cell < 16384 * 256; ++cell) {
    result = writer.WriteValue(1, 0, 0, 0, cell / 256 + 1, cell % 256 + 1, 1.0);
  }
  EXPECT_EQ(result, error::kDiskFull) << "the failure surfaces when the buffer is flushed";
  EXPECT_EQ(writer.SetFont("Arial", 10, 0), error::kDiskFull);
  writer.PrintGridLines(-1);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
}

TEST(DiskFull, ASmallFileFailsAtClose) {
  clsExcelFile writer;
  ASSERT_EQ(writer.CreateFile("/dev/full"), 0);
  writer.ProtectSpreadsheet(0);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
}

// A workbook and a BIFF8 file write all at the close: it fails with the
// disk's number, which sticks. (/dev/full is written directly, never replaced.)
TEST(DiskFull, AWorkbookAndABiff8FileFailAtCloseForGood) {
  Workbook book;
  ASSERT_EQ(book.Open("/dev/full"), Status::kOk);
  ASSERT_EQ(book.AddSheet("Full").sheet.Text(0, 0, "lost"), Status::kOk);
  EXPECT_EQ(book.Close(), Status::kFileError);
  EXPECT_EQ(book.file_error(), error::kDiskFull);
  EXPECT_EQ(book.Close(), Status::kFileError);
  clsExcelFile writer(FileFormat::kBiff8);
  ASSERT_EQ(writer.CreateFile("/dev/full"), 0);
  ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, "lost"), 0);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace folharo::testing
