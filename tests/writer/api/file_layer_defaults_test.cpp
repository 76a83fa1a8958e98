// The file layer's scratch files: what a file layer that predates them answers,
// and the test layer that other tests inject faults with.

#include <gtest/gtest.h>

#include <vector>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "support/bytes.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

std::span<const std::byte> AsBytes(const Bytes& bytes) { return std::as_bytes(std::span(bytes)); }

// A file layer written before scratch files existed: it opens outputs only.
class OutputOnlyFile final : public OutputFile {
 public:
  std::int16_t Write(std::span<const std::byte>) override { return 0; }
  std::int16_t Close() override { return 0; }
};
class OutputOnlyFileSystem final : public FileSystem {
 public:
  bool IsOrdinaryFile(const std::string&) override { return false; }
  std::int16_t Delete(const std::string&) override { return 0; }
  OpenResult Open(const std::string&) override { return {std::make_unique<OutputOnlyFile>(), 0}; }
};

TEST(FileLayerDefaults, AnOlderFileLayerRefusesScratchFilesWith75) {
  OutputOnlyFileSystem files;
  ScratchResult scratch = files.OpenScratch("a.xls");
  EXPECT_EQ(scratch.error, error::kPathFileAccess);
  EXPECT_EQ(scratch.file, nullptr);
}

TEST(MemoryFileSystem, ScratchFilesHaveNoNameAndCountTheirFaults) {
  const auto files = std::make_shared<MemoryFileSystem>();
  OpenResult output = files->Open("a.xls");
  {
    ScratchResult scratch = files->OpenScratch("a.xls");
    ASSERT_EQ(scratch.error, 0);
    EXPECT_EQ(files->open_scratch_files(), 1);
    EXPECT_EQ(files->last_scratch_near(), "a.xls");
    ASSERT_EQ(scratch.file->Append(AsBytes(Bytes{1, 2, 3})), 0);
    std::vector<std::byte> two(2);
    ASSERT_EQ(scratch.file->ReadAt(1, two), 0);
    EXPECT_EQ(two, (std::vector<std::byte>{std::byte{2}, std::byte{3}}));
    EXPECT_EQ(scratch.file->ReadAt(2, two), error::kInternal) << "a byte never appended";

    // Writes are counted over the output and the scratch file together.
    files->FailWrite(files->writes() + 2, error::kDiskFull);
    EXPECT_EQ(output.file->Write(AsBytes(Bytes{1})), 0);
    EXPECT_EQ(scratch.file->Append(AsBytes(Bytes{4})), error::kDiskFull);
    files->FailRead(files->reads() + 1, error::kDeviceIo);
    EXPECT_EQ(scratch.file->ReadAt(0, two), error::kDeviceIo);
    EXPECT_EQ(scratch.file->ReadAt(0, two), 0);
    EXPECT_EQ(files->largest_scratch(), 3u);
  }
  EXPECT_EQ(files->open_scratch_files(), 0);
  EXPECT_FALSE(files->Exists("")) << "a scratch file is no named file";
  files->FailOpenScratch(error::kPathNotFound);
  ScratchResult refused = files->OpenScratch("b.xls");
  EXPECT_EQ(refused.error, error::kPathNotFound);
  EXPECT_EQ(refused.file, nullptr);
}

}  // namespace
}  // namespace folharo::testing
