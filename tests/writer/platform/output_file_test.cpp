// The platform's output files read back what was written and take a new size,
// as the BIFF8 workbook's direct cell table needs: on Linux and, built with
// mingw-w64, under Wine.

#include <gtest/gtest.h>

#include <vector>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "support/bytes.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

std::span<const std::byte> AsBytes(const Bytes& bytes) { return std::as_bytes(std::span(bytes)); }

Bytes ReadBack(OutputFile& file, std::uint64_t offset, std::size_t size) {
  Bytes out(size);
  EXPECT_EQ(file.ReadAt(offset, std::as_writable_bytes(std::span(out))), 0);
  return out;
}

TEST(PlatformOutputFile, ReadsBackAndSetsItsSize) {
  TempFolder folder;
  const std::string path = Utf8(folder / "out.xls");
  OpenResult opened = PlatformFileSystem()->Open(path);
  ASSERT_EQ(opened.error, 0);
  OutputFile& file = *opened.file;
  // Nothing to read and the size it has: what a writer tries first.
  EXPECT_EQ(file.ReadAt(0, {}), 0);
  EXPECT_EQ(file.Truncate(0), 0);

  ASSERT_EQ(file.WriteAt(4, AsBytes(Hex("01 02 03"))), 0);
  ASSERT_EQ(file.Write(AsBytes(Hex("04 05"))), 0);
  EXPECT_EQ(ReadBack(file, 0, 9), Hex("00 00 00 00 01 02 03 04 05"));
  // A read moves nothing: Write goes on at the end.
  ASSERT_EQ(file.Write(AsBytes(Hex("06"))), 0);
  EXPECT_EQ(ReadBack(file, 8, 2), Hex("05 06"));
  Bytes past(1);
  EXPECT_NE(file.ReadAt(10, std::as_writable_bytes(std::span(past))), 0);  // never written

  // Shorter: Write goes on from the new end; longer: zeros up to it.
  ASSERT_EQ(file.Truncate(5), 0);
  ASSERT_EQ(file.Write(AsBytes(Hex("aa"))), 0);
  ASSERT_EQ(file.Truncate(8), 0);
  ASSERT_EQ(file.Write(AsBytes(Hex("bb"))), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadFile(folder / "out.xls"), Hex("00 00 00 00 01 aa 00 00 bb"));
}

}  // namespace
}  // namespace folharo::testing
