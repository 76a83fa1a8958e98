// A disk that fills up under a conversion, on a small tmpfs mounted for the
// test (which needs root, or the right to mount): the message names the
// output and gives the system's words, whichever writer ran out of room.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "convert_run.hpp"
#include "support/temp_folder.hpp"
#include "zip_builder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using testing::Names;
using testing::RunConvert;
using testing::Table;
using testing::WriteText;

// Mounts a 64 KiB tmpfs inside the test's temporary folder and converts inputs kept outside that
// mount into an output on it, so the input can be written whole and only the output runs short of
// room. Mounting needs the directory to exist first, and TearDown has to unmount while the members
// still live, because the mount point lies inside the temporary folder. Each test expects status
// 1, one exact message and an empty mount afterwards.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      // The skip returns from SetUp with mounted_ still false; the test body is not run, but
      // TearDown is, and it must not unmount what was never mounted.
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::generic_category().message(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount(disk_.c_str());
  }

  TempFolder folder_;
  // Members are initialized in declaration order, so this has to stay below folder_, whose path it
  // reads.
  std::filesystem::path disk_ = folder_.path() / "disk";
  bool mounted_ = false;
};

TEST_F(FullDisk, SaysSoInTheSystemsWordsAndLeavesNothing) {
  WriteText(folder_.path() / "in.csv", Table(20'000, 10));
  const std::string output = Utf8(disk_ / "out.xls");
  for (const char* format : {"--format=biff2", "--format=biff8"}) {
    const testing::RunResult run = RunConvert({format, Utf8(folder_.path() / "in.csv"), output});
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_EQ(run.err, "folharo-convert: " + output + ": cannot write the file: " +
                           std::generic_category().message(ENOSPC) + "\n")
        << format;
    EXPECT_TRUE(Names(disk_).empty()) << format;
  }
}

// The same for an .xlsx, whose cells the workbook writer keeps in scratch files.
TEST_F(FullDisk, AWorkbookInputSaysSoToo) {
  // The numbers differ from cell to cell: row 1 holds 10.5 to 19.5, row 20000 holds 200000.5 to
  // 200009.5.
  std::string rows;
  for (int r = 1; r <= 20'000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 0; c < 10; ++c) rows += "<c><v>" + std::to_string(r * 10 + c) + ".5</v></c>";
    rows += "</row>";
  }
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  testing::ZipBuilder zip;
  // Ids count within one .rels file, so both can use r1; the target sheet.xml is relative to xl/
  // and leads to xl/sheet.xml.
  zip.Add("[Content_Types].xml", "<Types/>")
      .Add("_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + relationships +
                              "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
      .Add("xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>")
      .Add("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + relationships +
                                             "/worksheet\" Target=\"sheet.xml\"/></Relationships>")
      .Add("xl/sheet.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");
  WriteText(folder_.path() / "in.xlsx", zip.Bytes());
  const std::string output = Utf8(disk_ / "out.xls");
  const testing::RunResult run = RunConvert({Utf8(folder_.path() / "in.xlsx"), output});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "folharo-convert: " + output + ": cannot write the file: " + std::generic_category().message(ENOSPC) + "\n");
  EXPECT_TRUE(Names(disk_).empty());
}

}  // namespace
}  // namespace folharo::convert
