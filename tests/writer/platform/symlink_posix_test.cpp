// A symbolic link at the output's name is replaced by the new file in both
// formats; nothing is ever written through it, whether its target exists or not.

#include <gtest/gtest.h>

#include <filesystem>

#include "folharo/clsExcelFile.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

namespace fs = std::filesystem;

class SymlinkOutput : public ::testing::TestWithParam<FileFormat> {};

TEST_P(SymlinkOutput, TheLinkIsReplacedAndItsTargetLeftAsItWas) {
  struct Case {
    const char* what;
    bool target_exists;
  };
  for (const Case c : {Case{"dangling link", false}, Case{"link to a file", true}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const fs::path target = folder.path() / "target.txt";
    const fs::path link = folder.path() / "out.xls";
    const Bytes kept = {'k', 'e', 'e', 'p'};
    if (c.target_exists) WriteFile(target, kept);
    fs::create_symlink(target, link);

    clsExcelFile writer(GetParam());
    ASSERT_EQ(writer.CreateFile(Utf8(link)), 0);
    ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, "through no link"), 0);
    ASSERT_EQ(writer.CloseFile(), 0);

    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(link));
    EXPECT_GT(fs::file_size(link), 0u);
    if (c.target_exists) {
      EXPECT_EQ(ReadFile(target), kept);
    } else {
      EXPECT_FALSE(fs::exists(target)) << "the writer created the link's target";
    }
  }
}

// A link to a folder is not a file the writer may replace.
TEST_P(SymlinkOutput, ALinkToAFolderIsRefused) {
  TempFolder folder;
  fs::create_directory(folder.path() / "sub");
  const fs::path link = folder.path() / "out.xls";
  fs::create_directory_symlink(folder.path() / "sub", link);
  clsExcelFile writer(GetParam());
  EXPECT_NE(writer.CreateFile(Utf8(link)), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_empty(folder.path() / "sub"));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SymlinkOutput, ::testing::Values(FileFormat::kBiff2, FileFormat::kBiff8));

}  // namespace
}  // namespace folharo::testing
