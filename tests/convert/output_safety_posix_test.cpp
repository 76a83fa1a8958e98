// What OUTPUT names on a real file system: the input by another name, a
// FIFO, a device, a symbolic link, a file with its own permissions; and the
// streams and signals of a real process.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "biff2_cells.hpp"
#include "biff8_cells.hpp"
#include "child_process.hpp"
#include "convert_run.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert {
namespace {

namespace fs = std::filesystem;
using folharo::testing::ReadFile;
using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using ::testing::HasSubstr;
using testing::Names;
using testing::ReadText;
using testing::RunConvert;
using testing::RunConvertOn;
using testing::WriteText;

// A header and two rows of two columns: six cells, the count that
// KeepsASymbolicLinkAndReplacesTheFileItLeadsTo expects.
constexpr const char* kCsv = "a,b\n1,x\n2,y\n";

// GoogleTest builds a new fixture for each test, so each starts in a folder of its own that holds
// in.csv and nothing else. That lets a test compare the whole listing with an exact set and so
// notice a stray file.
class OutputSafety : public ::testing::Test {
 protected:
  OutputSafety() { WriteText(folder_ / "in.csv", kCsv); }
  std::string Path(const std::string& name) const { return Utf8(folder_ / name); }
  std::set<std::string> Listing() const { return Names(folder_.path()); }
  // The cells of a BIFF8 file: what every way of writing it must give.
  std::map<std::pair<int, int>, std::variant<double, std::string>> Cells(const std::vector<std::uint8_t>& bytes) {
    // The check on the error is an EXPECT because an ASSERT returns without a value, which a
    // function that returns a map cannot do.
    const testing::Biff8Sheet sheet = testing::ReadBiff8(bytes);
    EXPECT_EQ(sheet.error, "");
    return sheet.cells;
  }

  TempFolder folder_;
};

TEST_F(OutputSafety, RefusesTheInputByAnyNameAndTouchesNothing) {
  fs::create_hard_link(folder_ / "in.csv", folder_ / "hard.xls");
  fs::create_symlink("in.csv", folder_ / "link.xls");
  // The folder must exist for sub/../in.csv to resolve: the system walks through sub before going
  // back up.
  fs::create_directory(folder_ / "sub");
  // The same file by its own name, by a roundabout path, by a hard link and by a symbolic link.
  // Comparing the names as text would catch only the first.
  const std::vector<std::string> outputs = {Path("in.csv"), Path("sub/../in.csv"), Path("hard.xls"),
                                            Path("link.xls")};
  for (const std::string& output : outputs) {
    const std::set<std::string> before = Listing();
    const testing::RunResult run = RunConvert({Path("in.csv"), output});
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_EQ(run.err, "folharo-convert: " + output + ": is the input: refusing to write over it (name another OUTPUT)\n");
    EXPECT_EQ(ReadText(folder_ / "in.csv"), kCsv) << output;
    EXPECT_EQ(Listing(), before) << output << ": nothing created, nothing removed";
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.xls"));
  }
  // Standard input read from the very file OUTPUT names.
  std::FILE* in = std::fopen(Path("in.csv").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::FILE* out = std::tmpfile();
  // With "-" as INPUT there is no input name to compare: only the open stream can show that
  // hard.xls is the file being read.
  const testing::RunResult piped = RunConvertOn({"-", Path("hard.xls")}, in, out);
  std::fclose(in);
  std::fclose(out);
  EXPECT_EQ(piped.status, 1);
  EXPECT_THAT(piped.err, HasSubstr("hard.xls: is the input"));
  EXPECT_EQ(ReadText(folder_ / "in.csv"), kCsv);
}

TEST_F(OutputSafety, WritesAFifoAsAStreamAndLeavesIt) {
  for (const char* format : {"--format=biff2", "--format=biff8"}) {
    // The same conversion to a plain file gives the reference for what comes through the FIFO.
    ASSERT_EQ(RunConvert({format, Path("in.csv"), Path("file.xls")}).status, 0);
    ASSERT_EQ(::mkfifo(Path("pipe.xls").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading waits for a writer, and opening it for writing waits for a
    // reader, so the two ends need separate threads. The reader gets end of file when the writing
    // end is closed; `received` is touched here again only after join().
    std::thread reader([&] {
      std::ifstream fifo(folder_ / "pipe.xls", std::ios::binary);
      received.assign(std::istreambuf_iterator<char>(fifo), std::istreambuf_iterator<char>());
    });
    const testing::RunResult run = RunConvert({format, Path("in.csv"), Path("pipe.xls")});
    reader.join();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // symlink_status looks at the name itself. A regular file here would mean that the FIFO had
    // been replaced instead of written to.
    EXPECT_EQ(fs::symlink_status(folder_ / "pipe.xls").type(), fs::file_type::fifo) << format;
    const std::vector<std::uint8_t> streamed(received.begin(), received.end());
    if (std::string_view(format) == "--format=biff2") {
      EXPECT_EQ(streamed, ReadFile(folder_ / "file.xls"));  // the same bytes as the file
    } else {
      EXPECT_EQ(Cells(streamed), Cells(ReadFile(folder_ / "file.xls")));  // the same cells, sectors in another order
    }
    EXPECT_EQ(Listing(), (std::set<std::string>{"in.csv", "file.xls", "pipe.xls"}));
    // The next round's mkfifo would fail on a name that is still taken.
    fs::remove(folder_ / "pipe.xls");
  }
  ::mkfifo(Path("pipe.xls").c_str(), 0600);
  const testing::RunResult split = RunConvert({"--split", Path("in.csv"), Path("pipe.xls")});
  // A usage error gives 2, while a conversion that is refused or fails gives 1 in the other tests
  // here.
  EXPECT_EQ(split.status, 2);
  EXPECT_THAT(split.err, HasSubstr("--split writes several files"));
}

// Character devices made with mknod in the test folder (which needs root): a
// null device takes the file, a full one says so; neither is replaced.
TEST_F(OutputSafety, WritesACharacterDeviceAndNeverReplacesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod of a device needs root";
  // On Linux the pair 1, 3 is the null device and 1, 7 the full one. Nodes made in the test folder
  // keep the system's own /dev out of danger if a conversion replaces what it should write to.
  ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  ASSERT_EQ(::mknod(Path("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  fs::create_symlink("null", folder_ / "to-null.xls");
  for (const char* format : {"--format=biff2", "--format=biff8"}) {
    const testing::RunResult null = RunConvert({format, Path("in.csv"), Path("null")});
    EXPECT_EQ(null.status, 0) << null.err;
    const testing::RunResult linked = RunConvert({format, Path("in.csv"), Path("to-null.xls")});
    EXPECT_EQ(linked.status, 0) << linked.err;
    // A full device opens normally and fails on writing with ENOSPC, so the error has to come from
    // the writes, not from the open.
    const testing::RunResult full = RunConvert({format, Path("in.csv"), Path("full")});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "folharo-convert: " + Path("full") + ": cannot write the file: No space left on device\n");
    for (const char* node : {"null", "full"}) {
      EXPECT_EQ(fs::symlink_status(folder_ / node).type(), fs::file_type::character) << node << " " << format;
    }
    EXPECT_TRUE(fs::is_symlink(folder_ / "to-null.xls"));
    EXPECT_EQ(Listing(), (std::set<std::string>{"in.csv", "null", "full", "to-null.xls"}));
  }
  // Unlike a character device, a block device stores what is written to it, so a spreadsheet would
  // overwrite its contents. It is refused by its type, and the node must still be there
  // afterwards.
  ASSERT_EQ(::mknod(Path("block").c_str(), S_IFBLK | 0600, ::makedev(7, 0)), 0);
  const testing::RunResult block = RunConvert({Path("in.csv"), Path("block")});
  EXPECT_EQ(block.status, 1);
  EXPECT_EQ(block.err, "folharo-convert: " + Path("block") +
                           ": is a block device: refusing to write a spreadsheet onto it\n");
  EXPECT_EQ(fs::symlink_status(folder_ / "block").type(), fs::file_type::block);
}

TEST_F(OutputSafety, StandardOutputOnAFullDeviceSaysSo) {
  for (const char* format : {"--format=biff2", "--format=biff8"}) {
    std::FILE* in = std::fopen(Path("in.csv").c_str(), "rb");
    // Opening /dev/full succeeds. A small spreadsheet may stay in the stream's buffer until it is
    // flushed, so the failure can appear as late as the flush; a converter that did not check it
    // would report success.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    const testing::RunResult run = RunConvertOn({format, "-", "-"}, in, full);
    std::fclose(in);
    std::fclose(full);
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_EQ(run.err, "folharo-convert: <stdout>: cannot write the file: No space left on device\n") << format;
  }
}

// /dev/stdout, /dev/fd/1: a link to the file standard output is open on
// writes to standard output, not over the link or the file by name.
TEST_F(OutputSafety, ALinkToStandardOutputWritesThere) {
  std::FILE* out = std::fopen(Path("captured").c_str(), "w+b");
  ASSERT_NE(out, nullptr);
  // If `out` has descriptor 5, the link leads to /proc/self/fd/5 and from there to the file
  // "captured".
  fs::create_symlink("/proc/self/fd/" + std::to_string(::fileno(out)), folder_ / "stdout.xls");
  std::FILE* in = std::fopen(Path("in.csv").c_str(), "rb");
  const testing::RunResult run = RunConvertOn({"--format=biff2", "-", Path("stdout.xls")}, in, out);
  std::fclose(in);
  std::fclose(out);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(folder_ / "stdout.xls"));
  // A conversion to a plain name gives the bytes to compare with. Equal bytes in "captured" show
  // that the output went through the open stream and was written there once.
  ASSERT_EQ(RunConvert({"--format=biff2", Path("in.csv"), Path("file.xls")}).status, 0);
  EXPECT_EQ(ReadFile(folder_ / "captured"), ReadFile(folder_ / "file.xls"));
}

// With the common umask 022 a new file would get 0644, which is none of the modes tried here, so a
// replacement that forgot to carry the old permissions over shows.
TEST_F(OutputSafety, KeepsThePermissionsOfTheFileItReplaces) {
  // Read-only, the file is replaced only by root (RefusesAFileThatMayNotBeWritten).
  std::vector<fs::perms> modes = {fs::perms(0600), fs::perms(0640), fs::perms(0755)};
  // Root may write a file whose mode allows nobody to, so 0444 can be tried only then.
  if (::geteuid() == 0) modes.push_back(fs::perms(0444));
  for (const fs::perms mode : modes) {
    WriteText(folder_ / "out.xls", "old");
    fs::permissions(folder_ / "out.xls", mode);
    const testing::RunResult run = RunConvert({Path("in.csv"), Path("out.xls")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::status(folder_ / "out.xls").permissions(), mode) << std::oct << static_cast<int>(mode);
    // Unchanged permissions prove nothing if the file was never replaced, hence the look at its
    // content.
    EXPECT_NE(ReadText(folder_ / "out.xls"), "old");
    fs::remove(folder_ / "out.xls");
  }
  // A new file gets what the umask leaves of rw-rw-rw-, as any program's.
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    // The umask belongs to the whole process. It is put back right after the run, before an ASSERT
    // can leave the test, or later files and tests would get the wrong permissions.
    const mode_t saved = ::umask(mask);
    const testing::RunResult run = RunConvert({Path("in.csv"), Path("new.xls")});
    ::umask(saved);
    ASSERT_EQ(run.status, 0) << run.err;
    // 0666 less the mask: 022 leaves 0644, 077 leaves 0600 and 002 leaves 0664.
    EXPECT_EQ(fs::status(folder_ / "new.xls").permissions(), fs::perms(0666 & ~mask)) << std::oct << mask;
    // If new.xls stayed, the next round would replace a file and keep its old permissions instead
    // of creating one under the new mask.
    fs::remove(folder_ / "new.xls");
  }
}

TEST_F(OutputSafety, AsRootKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  struct Case {
    uid_t owner;
    gid_t group;
    fs::perms mode;
  };
  // Both ids foreign, then only the group, then only the owner, so that a mix-up of the two or the
  // loss of one shows.
  for (const Case& c : {Case{1234, 5678, fs::perms(0640)}, Case{0, 4321, fs::perms(0664)}, Case{4321, 0, fs::perms(0600)}}) {
    WriteText(folder_ / "out.xls", "old");
    ASSERT_EQ(::chown(Path("out.xls").c_str(), c.owner, c.group), 0);
    fs::permissions(folder_ / "out.xls", c.mode);
    const testing::RunResult run = RunConvert({Path("in.csv"), Path("out.xls")});
    ASSERT_EQ(run.status, 0) << run.err;
    // std::filesystem offers no owner or group, so they are read with stat().
    struct stat written {};
    ASSERT_EQ(::stat(Path("out.xls").c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, c.owner);
    EXPECT_EQ(written.st_gid, c.group);
    EXPECT_EQ(fs::status(folder_ / "out.xls").permissions(), c.mode) << c.owner;
    EXPECT_NE(ReadText(folder_ / "out.xls"), "old");
    fs::remove(folder_ / "out.xls");
  }
  // A new file is the process's.
  ASSERT_EQ(RunConvert({Path("in.csv"), Path("new.xls")}).status, 0);
  struct stat created {};
  ASSERT_EQ(::stat(Path("new.xls").c_str(), &created), 0);
  EXPECT_EQ(created.st_uid, ::geteuid());
  EXPECT_EQ(created.st_gid, ::getegid());
}

// A symbolic link stays a link, as editors keep it: the file it leads to is
// replaced (keeping its permissions) or, when the link dangles, created. A
// link into a folder that does not exist fails and changes nothing.
TEST_F(OutputSafety, KeepsASymbolicLinkAndReplacesTheFileItLeadsTo) {
  WriteText(folder_ / "victim", "old");
  fs::permissions(folder_ / "victim", fs::perms(0600));
  // Relative targets are resolved from the folder of the link, not from the current one. chain.xls
  // reaches victim through planted.xls; to-missing.xls names a file that can be created,
  // dangling.xls one whose folders do not exist.
  fs::create_symlink("victim", folder_ / "planted.xls");
  fs::create_symlink("planted.xls", folder_ / "chain.xls");
  fs::create_symlink("missing", folder_ / "to-missing.xls");
  fs::create_symlink("nowhere/at/all", folder_ / "dangling.xls");
  struct Case {
    const char* link;
    const char* file;  // where the cells land
  };
  for (const Case c : {Case{"planted.xls", "victim"}, Case{"chain.xls", "victim"}, Case{"to-missing.xls", "missing"}}) {
    // Both targets are reset before each round, so that cells left by an earlier round cannot pass
    // for this one's. Removing a file that is not there is no error.
    fs::remove(folder_ / "missing");
    WriteText(folder_ / "victim", "old");
    const testing::RunResult run = RunConvert({Path("in.csv"), Path(c.link)});
    ASSERT_EQ(run.status, 0) << c.link << ": " << run.err;
    EXPECT_TRUE(fs::is_symlink(folder_ / c.link)) << c.link;
    // The text "old" is no workbook, so six cells can come only from this conversion.
    EXPECT_EQ(Cells(ReadFile(folder_ / c.file)).size(), 6u) << c.link;
  }
  // The mode set at the start has outlasted the replacements made through planted.xls and
  // chain.xls.
  EXPECT_EQ(fs::status(folder_ / "victim").permissions(), fs::perms(0600));
  const testing::RunResult run = RunConvert({Path("in.csv"), Path("dangling.xls")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("No such file or directory"));
  EXPECT_EQ(fs::read_symlink(folder_ / "dangling.xls"), "nowhere/at/all");
  // "missing" is listed because the conversion through to-missing.xls created it. Nothing else was
  // added, not even by the run that failed.
  EXPECT_EQ(Listing(), (std::set<std::string>{"in.csv", "victim", "planted.xls", "chain.xls", "to-missing.xls",
                                              "missing", "dangling.xls"}));
}

// A file that may not be written is refused and kept, as opening it would be,
// although replacing it needs only the folder's permission.
TEST_F(OutputSafety, RefusesAFileThatMayNotBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  WriteText(folder_ / "out.xls", "old");
  fs::permissions(folder_ / "out.xls", fs::perms(0444));
  const testing::RunResult run = RunConvert({Path("in.csv"), Path("out.xls")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ReadText(folder_ / "out.xls"), "old");
}

TEST_F(OutputSafety, RefusesAFolder) {
  fs::create_directory(folder_ / "dir.xls");
  const testing::RunResult run = RunConvert({Path("in.csv"), Path("dir.xls")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "folharo-convert: " + Path("dir.xls") + ": is a folder: name a file to write\n");
  // Neither the output nor a temporary file was put inside the folder.
  EXPECT_TRUE(fs::is_empty(folder_ / "dir.xls"));
}

// A CSV of `rows` rows, each about 200 bytes.
std::string WideRows(int rows) {
  // The header is not counted in `rows`: 16,000 rows make a sheet of 16,001.
  std::string csv = "first,second\n";
  const std::string text(96, 't');
  // 96 letters, the row number, a comma, 96 letters and a line feed: 195 bytes for row 0 and 199
  // for row 15,999. The number keeps the first column's texts distinct.
  for (int r = 0; r < rows; ++r) csv += text + std::to_string(r) + "," + text + "\n";
  return csv;
}

// A leftover is told by the ending of its name, so this must follow the ending that the converter
// gives its temporary files.
bool HasTemporaryFile(const fs::path& folder) {
  for (const std::string& name : Names(folder)) {
    if (name.ends_with(".tmp")) return true;
  }
  return false;
}

// `folharo-convert big.csv - | head -c 100`: the reader goes away. Killed by
// SIGPIPE, or with SIGPIPE ignored failing on EPIPE, the conversion leaves no
// file behind, in the temporary folder or anywhere.
TEST_F(OutputSafety, AReaderThatGoesAwayLeavesNothingBehind) {
  WriteText(folder_ / "big.csv", WideRows(60'000));
  fs::create_directory(folder_ / "tmp");
  for (const char* format : {"--format=biff8", "--format=biff2"}) {
    for (const bool ignore_sigpipe : {false, true}) {
      // A BIFF2 sheet ends at 16,384 rows, so it gets a shorter input than BIFF8. Both are far
      // larger than a pipe holds, which keeps the converter writing when the reader leaves.
      const std::string input = std::string_view(format) == "--format=biff2" ? Path("big2.csv") : Path("big.csv");
      if (!fs::exists(folder_ / "big2.csv")) WriteText(folder_ / "big2.csv", WideRows(16'000));
      // tmp is handed to the child as its temporary folder, so that whatever it leaves there can
      // be seen.
      testing::Child child({"-q", format, input, "-"}, {false, true, ignore_sigpipe, Path("tmp")});
      ASSERT_TRUE(child.started());
      // Having 100 bytes in hand shows that the output had begun before the pipe is closed.
      EXPECT_EQ(child.ReadOut(100).size(), 100u);
      child.CloseOut();
      const int status = child.Wait();
      if (ignore_sigpipe) {
        // An exit status may be read only from a process that exited, and a signal number only
        // from one that was killed, hence the ASSERT before each.
        ASSERT_TRUE(WIFEXITED(status)) << format;
        EXPECT_EQ(WEXITSTATUS(status), 1) << format;
        EXPECT_EQ(child.err(), "folharo-convert: <stdout>: cannot write the file: Broken pipe\n") << format;
      } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << format << ": " << child.err();
        EXPECT_EQ(WTERMSIG(status), SIGPIPE) << format;
      }
      // A process killed by SIGPIPE gets no chance to clean up, so a temporary file must already
      // have lost its name by the time the output starts.
      EXPECT_TRUE(fs::is_empty(folder_ / "tmp")) << format;
      EXPECT_FALSE(HasTemporaryFile(folder_.path())) << format;
    }
  }
}

// BIFF2 to standard output goes out while the input is still coming; BIFF8
// only once all of it is in.
TEST_F(OutputSafety, Biff2StreamsToStandardOutputBiff8WritesAtTheEnd) {
  const std::string csv = WideRows(16'000);  // 3.2 MB in, more than the writer's buffer out
  for (const char* format : {"--format=biff2", "--format=biff8"}) {
    testing::Child child({"-q", format, "-", "-"}, {true, true, false, ""});
    ASSERT_TRUE(child.started());
    // Written by this thread and read by the draining one, hence atomic. The two plain variables
    // below belong to the draining thread until join().
    std::atomic<std::size_t> fed{0};
    std::size_t fed_at_first_output = 0;
    std::string out;
    // Reading and feeding must go on at once. With one thread, a child that fills its output pipe
    // would stop reading its input, and Feed() would wait for it forever.
    std::thread drain([&] {
      char buffer[65536];
      // read() gives 0 at the end of the output and -1 on an error; either ends the loop.
      for (ssize_t n; (n = ::read(child.out(), buffer, sizeof buffer)) > 0;) {
        if (out.empty()) fed_at_first_output = fed.load();
        out.append(buffer, static_cast<std::size_t>(n));
      }
    });
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < csv.size(); at += kChunk) {
      if (!child.Feed(std::string_view(csv).substr(at, kChunk))) break;
      // Counted after the chunk has been handed over, so the figure may lag by one chunk but never
      // runs ahead. The last store comes before CloseIn(), and the child cannot know that its
      // input has ended before that, so a BIFF8 run must show the full size at its first output.
      fed = std::min(at + kChunk, csv.size());
    }
    // The child sees the end of its input only now. Joining first would hang: the drain waits for
    // the child to finish, and the child waits for more input.
    child.CloseIn();
    drain.join();
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << format << ": " << child.err();
    const std::vector<std::uint8_t> bytes(out.begin(), out.end());
    if (std::string_view(format) == "--format=biff2") {
      EXPECT_LT(fed_at_first_output, csv.size()) << "nothing came out before the end of the input";
      const testing::Biff2Sheet sheet = testing::ReadBiff2(bytes);
      EXPECT_TRUE(sheet.valid);
      EXPECT_EQ(sheet.max_row, 16'001);
    } else {
      EXPECT_EQ(fed_at_first_output, csv.size()) << "a BIFF8 file is made whole before it goes out";
      EXPECT_EQ(testing::ReadBiff8(bytes).max_row, 16'001);
    }
  }
}

}  // namespace
}  // namespace folharo::convert
