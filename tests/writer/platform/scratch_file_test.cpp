// Scratch files of the platform's file layer, on the real file system.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "support/scratch_bytes.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

TEST(ScratchFile, ReadsBackWhatWasAppended) {
  TempFolder folder;
  ScratchResult opened = PlatformFileSystem()->OpenScratch(Utf8(folder / "out.xls"));
  ASSERT_EQ(opened.error, 0);
  ScratchFile& scratch = *opened.file;
  // Appends of several sizes, an empty one and one over a megabyte among them.
  Bytes all;
  for (const std::size_t size : {std::size_t{1}, std::size_t{0}, std::size_t{4095}, std::size_t{1} << 20, std::size_t{17}}) {
    const Bytes part = Pattern(size, static_cast<unsigned>(all.size()));
    ASSERT_EQ(scratch.Append(AsBytes(part)), 0);
    all.insert(all.end(), part.begin(), part.end());
  }
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } reads[] = {{0, all.size()}, {0, 1}, {1, 4095}, {4096, 8192}, {all.size() - 17, 17}, {all.size(), 0}, {12345, 0}};
  for (const auto& r : reads) {
    EXPECT_EQ(ReadBack(scratch, r.offset, r.size),
              Bytes(all.begin() + static_cast<std::ptrdiff_t>(r.offset),
                    all.begin() + static_cast<std::ptrdiff_t>(r.offset + r.size)));
  }
  // Bytes never appended are a fault of the caller, not of the disk.
  ReadBack(scratch, all.size() - 1, 2, error::kInternal);
  ReadBack(scratch, all.size() + 1, 0, error::kInternal);
  ReadBack(scratch, ~std::uint64_t{0}, 1, error::kInternal);
  // Appending after reading goes on at the end.
  ASSERT_EQ(scratch.Append(AsBytes(Bytes{7, 8})), 0);
  EXPECT_EQ(ReadBack(scratch, all.size() - 1, 3), (Bytes{all.back(), 7, 8}));
}

TEST(ScratchFile, AFolderThatCannotHoldItIsRefused) {
  TempFolder folder;
  WriteFile(folder / "plain.xls", Bytes{1});
  const struct {
    const char* what;
    std::string near_path;
    std::int16_t error;
  } cases[] = {
      {"missing folder", Utf8(folder / "missing" / "out.xls"), error::kPathNotFound},
      {"a file as the folder", Utf8(folder / "plain.xls" / "out.xls"), error::kPathNotFound},
      {"embedded NUL", Utf8(folder.path()) + std::string(1, '\0') + "x/out.xls", error::kBadFileNumber},
  };
  for (const auto& c : cases) {
    ScratchResult opened = PlatformFileSystem()->OpenScratch(c.near_path);
    EXPECT_EQ(opened.error, c.error) << c.what;
    EXPECT_EQ(opened.file, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace folharo::testing
