// File names with an embedded NUL on the real POSIX file system: stat, unlink
// and open would see only the part before the NUL, so neither the writer nor
// the file layer may hand such a name on.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "folharo/FileSystem.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

using namespace std::string_literals;

// Makes `folder` the working folder for one test, so that names can be
// relative, as a caller would write them.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

ino_t Inode(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

struct ExistingReport {
  TempFolder folder;
  std::filesystem::path path = folder / "report.xls";
  Bytes content = Bytes(700, 0x5C);
  ino_t inode = 0;

  ExistingReport() {
    WriteFile(path, content);
    inode = Inode(path);
  }
  // Still there, as the same file (not deleted and created again), with its content, and alone.
  void ExpectUntouched() const {
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(Inode(path), inode);
    EXPECT_EQ(Names(folder.path()), std::set<std::string>{"report.xls"});
  }
};

TEST(FileNamePosix, CreateFileRefusesAnEmbeddedNulAndLeavesTheFileItWouldHit) {
  ExistingReport report;
  const WorkingFolder here(report.folder.path());
  const std::string absolute = Utf8(report.path);
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"relative", std::string("report.xls\0.bak", 15)},
      {"absolute", absolute + "\0.bak"s},
      {"NUL at the end", absolute + "\0"s},
      {"NUL in the folder part", Utf8(report.folder.path()) + "\0/report.xls"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clsExcelFile writer;
    EXPECT_EQ(writer.CreateFile(c.name), error::kBadFileNumber);
    EXPECT_EQ(writer.FileNumber(), 0);
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kBadFileNumber);
    EXPECT_EQ(writer.CloseFile(), 0);
    report.ExpectUntouched();
  }
}

TEST(FileNamePosix, TheFileLayerRefusesAnEmbeddedNul) {
  ExistingReport report;
  const auto files = PlatformFileSystem();
  const std::string name = Utf8(report.path) + "\0.bak"s;

  EXPECT_FALSE(files->IsOrdinaryFile(name)) << "the name cut at the NUL is another file's";
  EXPECT_EQ(files->Delete(name), error::kBadFileNumber);
  report.ExpectUntouched();
  OpenResult opened = files->Open(name);
  EXPECT_EQ(opened.error, error::kBadFileNumber);
  EXPECT_EQ(opened.file, nullptr);
  report.ExpectUntouched();

  // The same name without the NUL part is the file itself.
  EXPECT_TRUE(files->IsOrdinaryFile(Utf8(report.path)));
}

}  // namespace
}  // namespace folharo::testing
