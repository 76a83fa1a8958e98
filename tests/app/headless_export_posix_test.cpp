// The folharo-export program, run as a user would: a copy of it in a folder
// of its own, so the file lands next to that copy.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes_match.hpp"
#include "folharo/errors.hpp"
#include "program_location.hpp"
#include "sample_file_fixture.hpp"
#include "support/biff8_stream.hpp"
#include "support/temp_folder.hpp"

namespace folharo::app {
namespace {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int descriptor) {
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(descriptor, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(descriptor);
  return text;
}

// Runs the program with its standard output and error on pipes. With
// `no_file_writes`, no byte may reach any file (a file size limit of 0, with
// SIGXFSZ ignored so that the write fails instead).
RunResult Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                bool no_file_writes) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::vector<std::string> words = {program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const int d : {out[0], out[1], err[0], err[1]}) ::close(d);
    if (no_file_writes) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  RunResult result;
  result.out = ReadAll(out[0]);  // the outputs are far below a pipe's capacity
  result.err = ReadAll(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class HeadlessExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // folharo-export is built into the same folder as this test program.
    const std::optional<std::string> here = ProgramFolder();
    ASSERT_TRUE(here.has_value());
    const std::filesystem::path built = std::filesystem::path(*here) / "folharo-export";
    ASSERT_TRUE(std::filesystem::exists(built)) << built << " is missing: build the folharo-export target";
    program_ = folder_.path() / "folharo-export";
    std::filesystem::copy_file(built, program_);
  }

  RunResult Run(const std::vector<std::string>& arguments = {}, bool no_file_writes = false) const {
    return Spawn(program_, arguments, no_file_writes);
  }

  std::filesystem::path OutputFile() const { return folder_.path() / "exemp_excel.xls"; }

  folharo::testing::TempFolder folder_;
  std::filesystem::path program_;
};

TEST_F(HeadlessExport, WritesTheFileNextToItselfAndPrintsTheMessage) {
  const RunResult result = Run();

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Excel Class\nExcel BIFF Spreadsheet created.\nFilename: " + OutputFile().string() + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(folharo::testing::SameBytes(folharo::testing::ReadFile(OutputFile()),
                                          folharo::testing::SampleFile()));
}

// --format biff8: the same sample as an Excel 97-2003 workbook, and no
// scratch file left in the folder.
TEST_F(HeadlessExport, WritesTheSampleAsAWorkbookWithFormatBiff8) {
  const RunResult result = Run({"--format", "biff8"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Excel Class\nExcel BIFF Spreadsheet created.\nFilename: " + OutputFile().string() + "\n");
  const folharo::testing::Bytes file = folharo::testing::ReadFile(OutputFile());
  ASSERT_GE(file.size(), 512u);
  EXPECT_EQ(folharo::testing::Bytes(file.begin(), file.begin() + 8), folharo::testing::Hex("d0 cf 11 e0 a1 b1 1a e1"));
  const std::vector<folharo::testing::biff8::Record> records =
      folharo::testing::biff8::Records(folharo::testing::biff8::WorkbookStream(file));
  EXPECT_EQ(folharo::testing::biff8::CheckStructure(records), std::vector<std::string>{});
  EXPECT_EQ(folharo::testing::biff8::ReadSst(records).strings.at(0), "Quarterly Report");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 2u);  // the program and its file
}

TEST_F(HeadlessExport, FailsWithTheErrorTextWhenTheFileCannotBeMade) {
  std::filesystem::create_directory(OutputFile());

  const RunResult result = Run();

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Excel Class\nExcel BIFF Spreadsheet not created.\nFilename: " + OutputFile().string() +
                            "\nError 75: Path/File access error\n");
}

// An option answers on standard output with exit 0; anything else is a usage
// error on standard error with exit 2. Neither exports.
TEST_F(HeadlessExport, FailsWhenTheFileCannotBeFinished) {
  // The records are buffered, so the failure surfaces when CloseFile writes them.
  const RunResult result = Run({}, /*no_file_writes=*/true);

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Excel Class\nExcel BIFF Spreadsheet not created.\nFilename: " + OutputFile().string() +
                            "\nError 61: " + std::string(error::Description(error::kDiskFull)) + "\n");
}

struct ArgumentCase {
  std::vector<std::string> arguments;
  int exit_code;
  std::string printed;  // what the answering stream holds, or starts with
  bool whole;           // printed is the whole of it
};

TEST_F(HeadlessExport, AnswersOptionsAndRefusesOtherArgumentsWithoutExporting) {
  const std::string usage = "Usage: folharo-export [--help | --version | --format biff2|biff8]\n";
  const std::vector<ArgumentCase> cases = {
      {{"--version"}, 0, "folharo-export 1.0.0\n", true},
      {{"--help"}, 0, usage, false},
      {{"--verbose"}, 2, "folharo-export: unexpected argument: --verbose\n" + usage, false},
      {{"out.xls"}, 2, "folharo-export: unexpected argument: out.xls\n" + usage, false},
      {{"--help", "extra"}, 2, "folharo-export: unexpected argument: extra\n" + usage, false},
      {{"--format", "biff5"}, 2, "folharo-export: unknown format: biff5\n" + usage, false},
      {{"--format"}, 2, "folharo-export: unexpected argument: --format\n" + usage, false},
      {{"--format", "biff8", "x"}, 2, "folharo-export: unexpected argument: biff8\n" + usage, false},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const RunResult result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    const std::string& answer = c.exit_code == 0 ? result.out : result.err;
    const std::string& other = c.exit_code == 0 ? result.err : result.out;
    if (c.whole) {
      EXPECT_EQ(answer, c.printed);
    } else {
      EXPECT_EQ(answer.rfind(c.printed, 0), 0u) << answer;
    }
    EXPECT_EQ(other, "");
    EXPECT_FALSE(std::filesystem::exists(OutputFile()));
  }
}

}  // namespace
}  // namespace folharo::app
