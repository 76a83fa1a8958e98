// folharo-convert ended by a signal half-way (Ctrl+C, SIGTERM, the SIGHUP of
// a closed terminal, SIGKILL, the SIGPIPE of a reader gone): the file it was
// writing has no name, so nothing is left of it, and an existing OUTPUT stays
// as it was.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "convert_run.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using testing::Names;
using testing::ReadText;
using testing::WriteText;

// Whether process `pid` holds a file in `folder` that has no name there:
// Linux shows it as "folder/#inode (deleted)".
bool HoldsAnUnnamedFileIn(pid_t pid, const std::filesystem::path& folder) {
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failure)) {
    const std::string led_to = std::filesystem::read_symlink(entry.path(), failure).string();
    if (!failure && led_to.starts_with(Utf8(folder) + "/#") && led_to.ends_with(" (deleted)")) return true;
  }
  return false;
}

void WriteRows(const std::filesystem::path& path, int rows) {
  std::ofstream csv(path, std::ios::binary);
  const std::string row = "123,4.5,2024-03-01,text,678,9.25,2001-01-15,more text\n";
  for (int k = 0; k < rows; ++k) csv << row;
}

TEST(Interrupt, LeavesNothingOfTheNewFileAndKeepsTheOutput) {
  ASSERT_TRUE(std::filesystem::exists(testing::ConverterProgram())) << "build the folharo-convert target";
  TempFolder folder;
  WriteRows(folder / "in.csv", 1'000'000);  // about a second of work
  const std::set<std::string> before{"in.csv", "out.xls"};
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    WriteText(folder / "out.xls", "precious");
    testing::Child child({"-q", "--split", Utf8(folder / "in.csv"), Utf8(folder / "out.xls")}, {});
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool named = false;  // a name appeared in the folder while the file was written
    while (!HoldsAnUnnamedFileIn(child.pid(), folder.path()) && std::chrono::steady_clock::now() < deadline) {
      named = named || Names(folder.path()) != before;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool seen = HoldsAnUnnamedFileIn(child.pid(), folder.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the middle of the conversion
    named = named || Names(folder.path()) != before;
    ::kill(child.pid(), signal_number);
    const int status = child.Wait();

    ASSERT_TRUE(seen) << "the conversion never held an unnamed file in the output's folder";
    EXPECT_FALSE(named) << "the new file had a name while it was written";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion ended before the signal; exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(Names(folder.path()), before) << strsignal(signal_number);
    EXPECT_EQ(ReadText(folder / "out.xls"), "precious");
  }
}

// --split names each part on standard error once it is in place: with
// nobody reading standard error, SIGPIPE ends the program right after the
// first part, while the later ones are still unnamed files.
TEST(Interrupt, SigpipeBetweenPartsLeavesNothingOfTheLaterOnes) {
  TempFolder folder;
  WriteRows(folder / "in.csv", 200'000);  // four BIFF8 parts
  testing::ChildOptions options;
  options.close_err = true;
  testing::Child child({"-q", "--split", Utf8(folder / "in.csv"), Utf8(folder / "out.xls")}, options);
  ASSERT_TRUE(child.started());
  const int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"in.csv", "out-1.xls"}));
}

}  // namespace
}  // namespace folharo::convert
