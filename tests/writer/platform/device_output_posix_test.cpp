// A FIFO or a character device named as the output is written to and never
// unlinked, whatever becomes of the write: only ordinary files are removed.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

namespace fs = std::filesystem;

TEST(DeviceOutput, AnAbandonedWorkbookLeavesTheFifoInPlace) {
  TempFolder folder;
  const fs::path fifo = folder / "out.xls";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // The inner block ends the workbook's life before the FIFO is checked, so the check also
    // covers what the destructor does with an output that was never closed.
    Workbook book;
    ASSERT_EQ(book.Open(Utf8(fifo)), Status::kOk);
    auto [status, sheet] = book.AddSheet("Data");
    ASSERT_EQ(status, Status::kOk);
    ASSERT_EQ(sheet.Number(0, 0, 1.0), Status::kOk);
  }  // destroyed without Close
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A link to a device, as /dev/stdout is to a terminal or pipe, is never
// removed. BIFF8 writes through it; clsExcelFile's BIFF2, which removes an old
// file (or a link to one) and then opens the name without following a link,
// refuses it (75) and leaves it as it was.
TEST(DeviceOutput, ALinkToADeviceIsNeverRemoved) {
  TempFolder folder;
  const fs::path link = folder / "stdout.xls";
  fs::create_symlink("/dev/null", link);
  for (const auto& [format, created] : {std::pair{FileFormat::kBiff8, std::int16_t{0}},
                                        std::pair{FileFormat::kBiff2, error::kPathFileAccess}}) {
    clsExcelFile writer(format);
    ASSERT_EQ(writer.CreateFile(Utf8(link)), created);
    if (created == 0) {
      ASSERT_EQ(writer.WriteValue(1, 0, 0, 0, 1, 1, 2.5), 0);
      ASSERT_EQ(writer.CloseFile(), 0);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
  }
}

TEST(DeviceOutput, AFailedWriteToAFullDeviceLeavesTheNodeInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod of a device needs root";
  TempFolder folder;
  const fs::path full = folder / "full";
  // The node lies in the test's own folder, so a wrong unlink would hit this copy and not the
  // system's device.
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << "the kernel's full device";

  {
    Workbook book;
    ASSERT_EQ(book.Open(Utf8(full)), Status::kOk);
    auto [status, sheet] = book.AddSheet("Data");
    ASSERT_EQ(status, Status::kOk);
    // The text is accepted although the device takes no byte; the failure first shows in Close.
    ASSERT_EQ(sheet.Text(0, 0, "lost"), Status::kOk);
    EXPECT_EQ(book.Close(), Status::kFileError);
    // Close gives the general status, and file_error keeps the cause reported by the file layer.
    EXPECT_EQ(book.file_error(), error::kDiskFull);
  }
  EXPECT_TRUE(fs::is_character_file(full)) << "Workbook";

  // Both formats use the same node in turn. The check at the end of each pass matters for the next
  // one, which needs the device still there to fail again.
  for (const FileFormat format : {FileFormat::kBiff2, FileFormat::kBiff8}) {
    clsExcelFile writer(format);
    ASSERT_EQ(writer.CreateFile(Utf8(full)), 0);
    ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, "lost"), 0);
    EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
    EXPECT_TRUE(fs::is_character_file(full)) << "clsExcelFile, format " << static_cast<int>(format);
  }
}

}  // namespace
}  // namespace folharo::testing
