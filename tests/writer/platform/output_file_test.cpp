// The platform's output files take the bytes in order, each Write after the
// last: on Linux and, built with mingw-w64, under Wine.

#include <gtest/gtest.h>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "support/scratch_bytes.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

TEST(PlatformOutputFile, AppendsEveryWriteToTheEmptiedFile) {
  TempFolder folder;
  const auto path = folder / "out.xls";
  WriteFile(path, Bytes(5000, 0xEE));  // longer than what is written: Open empties it
  OpenResult opened = PlatformFileSystem()->Open(Utf8(path));
  ASSERT_EQ(opened.error, 0);
  OutputFile& file = *opened.file;
  // Writes of several sizes, an empty one among them.
  Bytes all;
  for (const Bytes& part : {Hex("01 02 03"), Bytes{}, Pattern(4099, 7), Hex("ff")}) {
    ASSERT_EQ(file.Write(AsBytes(part)), 0);
    all.insert(all.end(), part.begin(), part.end());
  }
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadFile(path), all);
  // A closed file takes nothing more.
  EXPECT_EQ(file.Write(AsBytes(Hex("aa"))), error::kBadFileNumber);
  EXPECT_EQ(file.Close(), error::kBadFileNumber);
  EXPECT_EQ(ReadFile(path), all);
}

}  // namespace
}  // namespace folharo::testing
