// folharo-convert interrupted half-way (Ctrl+C): its temporary file goes with
// it, and an existing OUTPUT stays as it was.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "convert_run.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using testing::Names;
using testing::ReadText;
using testing::WriteText;

bool HasTemporaryFile(const std::filesystem::path& folder) {
  for (const std::string& name : Names(folder)) {
    if (name.ends_with(".tmp")) return true;
  }
  return false;
}

TEST(Interrupt, RemovesTheTemporaryFileAndKeepsTheOutput) {
  // folharo-convert is built into the same folder as this test program.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "folharo-convert";
  ASSERT_TRUE(std::filesystem::exists(program)) << program << " is missing: build the folharo-convert target";

  TempFolder folder;
  {
    std::ofstream csv(folder / "in.csv", std::ios::binary);
    const std::string row = "123,4.5,2024-03-01,text,678,9.25,2001-01-15,more text\n";
    for (int k = 0; k < 1'000'000; ++k) csv << row;  // about a second of work
  }
  WriteText(folder / "out.xls", "precious");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string in = Utf8(folder / "in.csv"), out = Utf8(folder / "out.xls"), path = program.string();
    ::execl(path.c_str(), path.c_str(), "-q", "--split", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!HasTemporaryFile(folder.path()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool seen = HasTemporaryFile(folder.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the middle of the conversion
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  ASSERT_TRUE(seen) << "no temporary file appeared";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion ended before the interrupt; exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"in.csv", "out.xls"}));
  EXPECT_EQ(ReadText(folder / "out.xls"), "precious");
}

}  // namespace
}  // namespace folharo::convert
