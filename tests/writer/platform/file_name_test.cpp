// A file name with an embedded NUL is refused by the writer itself, whatever
// file layer it was given: no layer call is made, so none can act on the name
// cut at the NUL.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

using namespace std::string_literals;

TEST(FileName, AnEmbeddedNulIsRefusedBeforeTheFileLayerIsAsked) {
  const MemoryFileSystem::Bytes report = {1, 2, 3, 4};
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"NUL before an extension", "report.xls\0.bak"s},
      {"NUL at the end", "report.xls\0"s},
      {"NUL first", "\0report.xls"s},
      {"only a NUL", "\0"s},
  };
  for (const FileFormat format : {FileFormat::kBiff2, FileFormat::kBiff8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      auto files = std::make_shared<MemoryFileSystem>();
      files->Put("report.xls", report);
      // A layer that keeps whole names would find this one: the writer must not ask.
      files->Put(c.name, report);
      clsExcelFile writer(files, {}, format);
      EXPECT_EQ(writer.CreateFile(c.name), error::kBadFileNumber);
      EXPECT_EQ(files->Contents("report.xls"), report);
      EXPECT_EQ(files->Contents(c.name), report) << "the existence test ran and deleted it";
      EXPECT_EQ(files->open_handles(), 0);
      EXPECT_EQ(files->writes(), 0);
      EXPECT_EQ(writer.FileNumber(), 0);
      EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kBadFileNumber);
      EXPECT_EQ(writer.CloseFile(), 0);
    }
  }
}

TEST(FileName, ARefusedNameStillReleasesTheOpenFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("first.xls"), 0);
  ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), 0);

  EXPECT_EQ(writer.CreateFile("first.xls\0.bak"s), error::kBadFileNumber);
  EXPECT_EQ(files->open_handles(), 0) << "the old file is released, as by any CreateFile";
  const std::size_t written = files->Contents("first.xls").size();
  EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 2, 1, std::int16_t{2}), error::kBadFileNumber);
  EXPECT_EQ(files->Contents("first.xls").size(), written) << "nothing more reached the old file";
}

}  // namespace
}  // namespace folharo::testing
