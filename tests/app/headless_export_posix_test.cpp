// The folharo-export program, run as a user would: a copy of it in a folder
// of its own, so the file lands next to that copy.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bytes_match.hpp"
#include "program_location.hpp"
#include "sample_file_fixture.hpp"
#include "support/temp_folder.hpp"

namespace folharo::app {
namespace {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

  RunResult Run(const std::string& arguments) const {
    const std::filesystem::path out = folder_.path() / "stdout.txt";
    const std::filesystem::path err = folder_.path() / "stderr.txt";
    const std::string command =
        "'" + program_.string() + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    RunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(out);
    result.err = ReadText(err);
    return result;
  }

  std::filesystem::path OutputFile() const { return folder_.path() / "exemp_excel.xls"; }

  folharo::testing::TempFolder folder_;
  std::filesystem::path program_;
};

TEST_F(HeadlessExport, WritesTheFileNextToItselfAndPrintsTheMessage) {
  const RunResult result = Run("");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Excel Class\nExcel BIFF Spreadsheet created.\nFilename: " + OutputFile().string() + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(folharo::testing::SameBytes(folharo::testing::ReadFile(OutputFile()),
                                          folharo::testing::Frame(folharo::testing::SampleRecords())));
}

TEST_F(HeadlessExport, FailsWithTheErrorTextWhenTheFileCannotBeMade) {
  std::filesystem::create_directory(OutputFile());

  const RunResult result = Run("");

  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Excel Class\nExcel BIFF Spreadsheet not created.\nFilename: " + OutputFile().string() +
                            "\nError 75: Path/File access error\n");
}

// An option answers on standard output with exit 0; anything else is a usage
// error on standard error with exit 2. Neither exports.
struct ArgumentCase {
  std::string arguments;
  int exit_code;
  std::string printed;  // what the answering stream holds, or starts with
  bool whole;           // printed is the whole of it
};

TEST_F(HeadlessExport, AnswersOptionsAndRefusesOtherArgumentsWithoutExporting) {
  const std::string usage = "Usage: folharo-export [--help | --version]\n";
  const std::vector<ArgumentCase> cases = {
      {"--version", 0, "folharo-export 1.0.0\n", true},
      {"--help", 0, usage, false},
      {"--verbose", 2, "folharo-export: unexpected argument: --verbose\n" + usage, false},
      {"out.xls", 2, "folharo-export: unexpected argument: out.xls\n" + usage, false},
      {"--help extra", 2, "folharo-export: unexpected argument: extra\n" + usage, false},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.arguments);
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
