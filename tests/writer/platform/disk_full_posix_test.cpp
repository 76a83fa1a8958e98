// A full disk, made by the real file system: /dev/full takes no byte.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace folharo::testing
