// Scratch files and output writes of the POSIX file layer, on the real file
// system.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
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

// The order of a directory listing is unspecified, so the callers compare with one name or with
// none.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// The open descriptors of this process that refer to something in `folder`.
int DescriptorsInto(const std::filesystem::path& folder) {
  int count = 0;
  // The closing slash keeps out the folder itself and neighbours whose names merely begin the same
  // way.
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    // Linux shows an unlinked file as its old path with " (deleted)" after it, so comparing the
    // beginning still finds a scratch file without a name. A link that cannot be read gives an
    // empty target and is not counted.
    if (target.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

TEST(PosixScratchFile, LeavesNoNameInTheFolderWhileOpenOrAfter) {
  TempFolder folder;
  WriteFile(folder / "keep.txt", Bytes{1});
  {
    ScratchResult opened = PlatformFileSystem()->OpenScratch(Utf8(folder / "out.xls"));
    ASSERT_EQ(opened.error, 0);
    ASSERT_NE(opened.file, nullptr);
    ASSERT_EQ(opened.file->Append(AsBytes(Pattern(300000, 1))), 0);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"keep.txt"}) << "the scratch file has a name";
    EXPECT_EQ(DescriptorsInto(folder.path()), 1) << "the scratch file is not in the output's folder";
  }
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(DescriptorsInto(folder.path()), 0) << "releasing the scratch file left its descriptor open";
}

TEST(PosixScratchFile, ABareNameMeansTheCurrentFolder) {
  TempFolder folder;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  {
    ScratchResult opened = PlatformFileSystem()->OpenScratch("out.xls");
    // EXPECT and not ASSERT, so that a failure still reaches the line that restores the current
    // folder.
    EXPECT_EQ(opened.error, 0);
    // /proc shows paths with symbolic links resolved, so the folder has to be made canonical
    // before the comparison.
    EXPECT_EQ(DescriptorsInto(std::filesystem::canonical(folder.path())), 1);
  }
  // The current folder belongs to the process; left as it is, it would vanish with the TempFolder
  // under later tests.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(Names(folder.path()).empty());
}

// The file size limit of the process makes the real file system refuse bytes
// past it (EFBIG), as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler, so SIGXFSZ is never at its default, which ends the
    // process, while the low limit holds.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
  bool set_ = false;
};

TEST(PosixScratchFile, AFullDiskFailsTheAppendWithDiskFull) {
  TempFolder folder;
  ScratchResult opened = PlatformFileSystem()->OpenScratch(Utf8(folder / "out.xls"));
  ASSERT_EQ(opened.error, 0);
  const FileSizeLimit limit(64 * 1024);
  ASSERT_TRUE(limit.set());
  EXPECT_EQ(opened.file->Append(AsBytes(Pattern(60 * 1024, 3))), 0);
  // 60 KiB are in the file and the limit is 64 KiB, so 4 of these 8 KiB have room and the rest is
  // refused.
  EXPECT_EQ(opened.file->Append(AsBytes(Pattern(8 * 1024, 4))), error::kDiskFull);
  EXPECT_EQ(ReadBack(*opened.file, 0, 60 * 1024), Pattern(60 * 1024, 3)) << "what fitted is kept";
}

TEST(PosixOutputFile, WriteFailuresCarryTheFileLayersNumbers) {
  {
    // /dev/full opens normally and fails each write with ENOSPC, which gives a full disk without
    // filling one.
    OpenResult full = PlatformFileSystem()->Open("/dev/full");
    ASSERT_EQ(full.error, 0);
    EXPECT_EQ(full.file->Write(AsBytes(Bytes{1})), error::kDiskFull);
  }
  TempFolder folder;
  const auto path = folder / "out.xls";
  OpenResult opened = PlatformFileSystem()->Open(Utf8(path));
  ASSERT_EQ(opened.error, 0);
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    EXPECT_EQ(opened.file->Write(AsBytes(Pattern(8192, 5))), error::kDiskFull) << "a write past the size limit";
  }
  EXPECT_EQ(opened.file->Close(), 0);
  // Of the 8192 bytes the first 4096 fit under the limit, and the failed write leaves them in the
  // file.
  EXPECT_EQ(ReadFile(path), Pattern(4096, 5)) << "what fitted is kept";
}

}  // namespace
}  // namespace folharo::testing
