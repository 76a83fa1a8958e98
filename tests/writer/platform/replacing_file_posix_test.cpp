// A file replaced safely on a real POSIX file system, by the three writers
// that replace files (Workbook, clsExcelFile's BIFF8, a pending file): the new
// file has no name until it is complete, an old file stays until then, a
// symbolic link stays a link, and a FIFO or a device is written directly.
// clsExcelFile's BIFF2 keeps writing its file in place, record by record.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "folharo/FileSystem.hpp"
#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/biff8_file_check.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kCompoundFile[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool IsCompoundFile(const Bytes& bytes) {
  return bytes.size() >= 512 && std::equal(std::begin(kCompoundFile), std::end(kCompoundFile), bytes.begin());
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Everything until the end of the stream `fd` reads.
Bytes ReadAll(int fd) {
  Bytes received;
  std::uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) received.insert(received.end(), chunk, chunk + n);
  return received;
}

enum class Kind { kWorkbook, kExcelFileBiff8 };

// Opens `path` with a writer of `kind`, writes one text cell, runs `between`
// while the writer is open, then closes it when `close`; 0 or the first failure.
int Write(Kind kind, const std::string& path, bool close, const std::function<void()>& between = [] {}) {
  if (kind == Kind::kWorkbook) {
    Workbook book;
    if (const Status s = book.Open(path); s != Status::kOk) return static_cast<int>(s);
    auto [added, sheet] = book.AddSheet("Data");
    if (added != Status::kOk || sheet.Text(0, 0, "new") != Status::kOk) return -1;
    between();
    return close ? static_cast<int>(book.Close()) : 0;
  }
  clsExcelFile writer(FileFormat::kBiff8);
  if (const std::int16_t e = writer.CreateFile(path)) return e;
  if (writer.WriteValue(2, 0, 0, 0, 1, 1, "new") != 0) return -1;
  between();
  return close ? writer.CloseFile() : 0;
}

class Replacing : public ::testing::TestWithParam<Kind> {
 protected:
  std::string Path(const std::string& name) const { return Utf8(folder_ / name); }
  TempFolder folder_;
};

// Until a successful close, the old file is as it was and no new name is in
// the folder; the writer holds the new file without a name.
TEST_P(Replacing, TheOldFileStaysUntilTheNewOneIsComplete) {
  const Bytes old = Ascii("old contents");
  for (const bool exists : {true, false}) {
    for (const bool close : {true, false}) {
      SCOPED_TRACE(std::string(exists ? "an old file" : "no file") + (close ? ", closed" : ", released"));
      fs::remove(folder_ / "out.xls");
      if (exists) WriteFile(folder_ / "out.xls", old);
      const std::set<std::string> before = Names(folder_.path());
      bool unnamed = false;
      ASSERT_EQ(Write(GetParam(), Path("out.xls"), close, [&] {
                  EXPECT_EQ(Names(folder_.path()), before) << "a name appeared while the file was written";
                  if (exists) {
                    EXPECT_EQ(ReadFile(folder_ / "out.xls"), old);
                  }
                  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
                    std::error_code failure;
                    const std::string led_to = fs::read_symlink(fd.path(), failure).string();
                    unnamed = unnamed || led_to.starts_with(Utf8(folder_.path()) + "/#");
                  }
                }),
                0);
      EXPECT_TRUE(unnamed) << "the new file is not an unnamed file in the output's folder";
      if (close) {
        EXPECT_TRUE(IsCompoundFile(ReadFile(folder_ / "out.xls")));
      } else if (exists) {
        EXPECT_EQ(ReadFile(folder_ / "out.xls"), old);
      } else {
        EXPECT_FALSE(fs::exists(folder_ / "out.xls"));
      }
      EXPECT_EQ(Names(folder_.path()), exists || close ? std::set<std::string>{"out.xls"} : std::set<std::string>{});
    }
  }
}

// The rule for a symbolic link at the output, the same for every writer that
// replaces files: the link stays, the file it leads to (through a chain of
// links too) is replaced, or created when the link dangles; a link to a
// folder, or into a folder that does not exist, is refused.
TEST_P(Replacing, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
  fs::create_directory(folder_ / "sub");
  WriteFile(folder_ / "sub" / "target.xls", Ascii("old"));
  fs::permissions(folder_ / "sub" / "target.xls", fs::perms(0640));
  fs::create_symlink("sub/target.xls", folder_ / "link.xls");
  fs::create_symlink("link.xls", folder_ / "chain.xls");
  fs::create_symlink("sub/new.xls", folder_ / "dangling.xls");
  fs::create_symlink("sub", folder_ / "to-folder.xls");
  fs::create_symlink("missing/x.xls", folder_ / "nowhere.xls");
  struct Case {
    const char* link;
    const char* written;  // the file that gets the workbook; null: refused
  };
  for (const Case c : {Case{"link.xls", "sub/target.xls"}, Case{"chain.xls", "sub/target.xls"},
                       Case{"dangling.xls", "sub/new.xls"}, Case{"to-folder.xls", nullptr},
                       Case{"nowhere.xls", nullptr}}) {
    SCOPED_TRACE(c.link);
    WriteFile(folder_ / "sub" / "target.xls", Ascii("old"));
    const int result = Write(GetParam(), Path(c.link), true);
    EXPECT_TRUE(fs::is_symlink(folder_ / c.link));
    if (c.written != nullptr) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(IsCompoundFile(ReadFile(folder_ / c.written)));
    } else {
      EXPECT_NE(result, 0);
      EXPECT_EQ(ReadFile(folder_ / "sub" / "target.xls"), Ascii("old"));
    }
  }
  EXPECT_EQ(fs::status(folder_ / "sub" / "target.xls").permissions(), fs::perms(0640)) << "the replaced file's mode";
  EXPECT_EQ(Names(folder_ / "sub"), (std::set<std::string>{"target.xls", "new.xls"}));
}

// A FIFO is written where it is, and stays a FIFO.
TEST_P(Replacing, AFifoIsWrittenDirectly) {
  ASSERT_EQ(::mkfifo(Path("pipe.xls").c_str(), 0600), 0);
  // The reading end first, so that the writer's bytes have a reader.
  const int reading = ::open(Path("pipe.xls").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reading, 0);
  ASSERT_EQ(::fcntl(reading, F_SETFL, 0), 0);
  // And a writing end of the test's own until the writer is done: a read finds
  // the end of the FIFO only when no writer has it open, which would
  // otherwise be so before the writer opens it.
  const int holding = ::open(Path("pipe.xls").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(holding, 0);
  Bytes received;
  std::thread reader([&] { received = ReadAll(reading); });
  EXPECT_EQ(Write(GetParam(), Path("pipe.xls"), true), 0);
  ::close(holding);
  reader.join();
  ::close(reading);
  EXPECT_TRUE(IsCompoundFile(received));
  EXPECT_EQ(fs::symlink_status(folder_ / "pipe.xls").type(), fs::file_type::fifo);
  EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"pipe.xls"});
}

// /dev/stdout, a link to the process's standard output, here a pipe.
TEST_P(Replacing, DevStdoutIsWrittenDirectly) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::_exit(Write(GetParam(), "/dev/stdout", true) == 0 ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  const Bytes received = ReadAll(pipe_ends[0]);
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(IsCompoundFile(received));
  EXPECT_EQ(biff8_check::CheckBiff8File(received), "");
}

// Replacing needs only the folder's permission; a file that may not be
// written is refused all the same, with 70, and kept. (Run as another user
// when the tests run as root, who may write any file.)
TEST_P(Replacing, AFileThatMayNotBeWrittenIsRefusedAndKept) {
  fs::permissions(folder_.path(), fs::perms::all);
  WriteFile(folder_ / "kept.xls", Ascii("old"));
  fs::permissions(folder_ / "kept.xls", fs::perms(0444));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
    ::_exit(Write(GetParam(), Path("kept.xls"), true) == (GetParam() == Kind::kWorkbook
                                                                ? static_cast<int>(Status::kFileError)
                                                                : error::kPermissionDenied)
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(ReadFile(folder_ / "kept.xls"), Ascii("old"));
  EXPECT_EQ(Names(folder_.path()), std::set<std::string>{"kept.xls"});
}

INSTANTIATE_TEST_SUITE_P(Writers, Replacing, ::testing::Values(Kind::kWorkbook, Kind::kExcelFileBiff8),
                         [](const auto& info) { return info.param == Kind::kWorkbook ? "Workbook" : "ExcelFileBiff8"; });

// BIFF2 is written record by record into the file itself: an old file goes
// at CreateFile, and a symbolic link there is replaced, never written through.
TEST(Biff2Output, DeletesTheOldFileAndReplacesASymbolicLink) {
  TempFolder folder;
  WriteFile(folder / "target.txt", Ascii("keep"));
  fs::create_symlink(folder / "target.txt", folder / "link.xls");
  WriteFile(folder / "old.xls", Ascii("old"));
  for (const char* name : {"link.xls", "old.xls"}) {
    SCOPED_TRACE(name);
    clsExcelFile writer;
    ASSERT_EQ(writer.CreateFile(Utf8(folder / name)), 0);
    EXPECT_FALSE(fs::is_symlink(folder / name));
    EXPECT_NE(ReadFile(folder / name), Ascii("old")) << "emptied at CreateFile";
    ASSERT_EQ(writer.CloseFile(), 0);
  }
  EXPECT_EQ(ReadFile(folder / "target.txt"), Ascii("keep"));
}

// A process killed while it writes a pending file leaves nothing of it.
TEST(PendingFile, AKilledProcessLeavesNothing) {
  TempFolder folder;
  WriteFile(folder / "out.xls", Ascii("old"));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PendingResult pending = OpenPendingFile(Utf8(folder / "out.xls"));
    const std::byte data[4096]{};
    const bool wrote = pending.error == 0 && pending.file->Write(data) == 0;
    const char told = wrote ? 'y' : 'n';
    [[maybe_unused]] const ssize_t sent = ::write(ready[1], &told, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(told, 'y');
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(Names(folder.path()), std::set<std::string>{"out.xls"});
  EXPECT_EQ(ReadFile(folder / "out.xls"), Ascii("old"));
}

// Commit puts the file under the name it is given, in the folder it was
// opened in; a folder or a device there is refused, and the file is gone.
TEST(PendingFile, CommitsUnderTheNameGivenAndRefusesAFolder) {
  TempFolder folder;
  fs::create_directory(folder / "dir");
  const std::byte data[3] = {std::byte{'a'}, std::byte{'b'}, std::byte{'c'}};
  {
    PendingResult pending = OpenPendingFile(Utf8(folder / "first.xls"));
    ASSERT_EQ(pending.error, 0);
    ASSERT_EQ(pending.file->Write(data), 0);
    EXPECT_EQ(pending.file->Commit(Utf8(folder / "part-1.xls")), 0);
    EXPECT_EQ(pending.file->Commit(Utf8(folder / "part-2.xls")), error::kBadFileNumber) << "committed once";
  }
  EXPECT_EQ(ReadFile(folder / "part-1.xls"), Ascii("abc"));
  {
    PendingResult pending = OpenPendingFile(Utf8(folder / "x.xls"));
    ASSERT_EQ(pending.error, 0);
    EXPECT_EQ(pending.file->Commit(Utf8(folder / "dir")), error::kPathFileAccess);
    EXPECT_EQ(pending.file->Write(data), error::kBadFileNumber) << "a failed Commit drops the file";
  }
  EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"dir", "part-1.xls"}));
  EXPECT_TRUE(fs::is_empty(folder / "dir"));
}

}  // namespace
}  // namespace folharo::testing
