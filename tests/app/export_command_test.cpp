#include "export_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bytes_match.hpp"
#include "folharo/clsExcelFile.hpp"
#include "program_location.hpp"
#include "sample_file_fixture.hpp"
#include "sample_worksheet.hpp"
#include "support/bytes.hpp"
#include "support/temp_folder.hpp"

namespace folharo::app {
namespace {

using folharo::testing::Bytes;
using folharo::testing::Hex;
using folharo::testing::ReadFile;
using folharo::testing::SameBytes;
using folharo::testing::TempFolder;
using folharo::testing::Utf8;

// Runs one press with the given folder and date texts and returns the message
// it handed over; fails the test unless exactly one message was shown.
// `while_shown` runs while the message is up.
ExportMessage Press(const std::optional<std::string>& folder,
                    const std::array<std::string_view, 4>& dates = kSampleDateTexts,
                    const std::function<void()>& while_shown = [] {}) {
  std::vector<ExportMessage> shown;
  RunExportCommand(
      [&](const ExportMessage& message) {
        shown.push_back(message);
        while_shown();
      },
      folder, dates);
  EXPECT_EQ(shown.size(), 1u);
  return shown.empty() ? ExportMessage{} : shown.front();
}

std::string NotCreatedText(const std::string& file_name, int number, std::string_view description) {
  return "Excel BIFF Spreadsheet not created.\r\nFilename: " + file_name + "\r\nError " + std::to_string(number) +
         ": " + std::string(description);
}

bool Contains(const Bytes& file, const Bytes& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

std::ptrdiff_t OpenDescriptorCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

// The file number a new writer gets: the lowest one free in the process.
std::int16_t NextFreeFileNumber(const TempFolder& folder) {
  clsExcelFile probe;
  EXPECT_EQ(probe.CreateFile(Utf8(folder / "probe.xls")), 0);
  const std::int16_t number = probe.FileNumber();
  EXPECT_EQ(probe.CloseFile(), 0);
  return number;
}

TEST(SampleFileFixture, MatchesTheRecordLayout) {
  const std::vector<folharo::testing::SampleRecord> records = folharo::testing::SampleRecords();
  ASSERT_EQ(records.size(), 56u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].body.size(), records[i].body_length) << "record " << i + 1;
  }
  EXPECT_EQ(folharo::testing::Frame(records).size(), 904u);
}

TEST(RunExportCommand, WritesTheSampleFileAndConfirms) {
  const TempFolder folder;
  const std::string path = Utf8(folder.path()) + std::string(folharo::app::PathSeparator()) + "exemp_excel.xls";

  const ExportMessage message = Press(Utf8(folder.path()));

  EXPECT_EQ(message.icon, ExportMessage::Icon::Information);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, "Excel BIFF Spreadsheet created.\r\nFilename: " + path);
  EXPECT_TRUE(message.created);
  EXPECT_EQ(message.path, path);

  const Bytes file = ReadFile(path);
  EXPECT_TRUE(SameBytes(file, folharo::testing::Frame(folharo::testing::SampleRecords())));

  // Landmarks, independent of the record table.
  ASSERT_EQ(file.size(), 904u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), Hex("09 00 04 00 02 00 10 00"));
  EXPECT_EQ(Bytes(file.begin() + 371, file.begin() + 377), Hex("2B 00 02 00 00 00"));
  EXPECT_EQ(Bytes(file.end() - 14, file.end()), Hex("1B 00 06 00 02 00 09 00 13 00 0A 00 00 00"));
  EXPECT_TRUE(Contains(file, Hex("02 00 09 00 05 00 00 00 00 03 01 D0 07")));
  EXPECT_TRUE(Contains(file, Hex("03 00 0F 00 0E 00 00 00 00 0C 02 00 00 00 00 40 05 E2 40")));
}

TEST(RunExportCommand, ReplacesAnEarlierFileEachPress) {
  const TempFolder folder;
  const std::filesystem::path path = folder / "exemp_excel.xls";
  folharo::testing::WriteFile(path, Bytes(2000, 0x55));
  const Bytes expected = folharo::testing::Frame(folharo::testing::SampleRecords());

  EXPECT_TRUE(Press(Utf8(folder.path())).created);
  EXPECT_TRUE(SameBytes(ReadFile(path), expected));
  EXPECT_TRUE(Press(Utf8(folder.path())).created);
  EXPECT_TRUE(SameBytes(ReadFile(path), expected));
}

TEST(RunExportCommand, KeepsATrailingSeparatorOfTheFolder) {
  const TempFolder folder;
  const std::string separator(folharo::app::PathSeparator());
  const std::string path = Utf8(folder.path()) + separator + separator + "exemp_excel.xls";

  const ExportMessage message = Press(Utf8(folder.path()) + separator);

  EXPECT_EQ(message.text, "Excel BIFF Spreadsheet created.\r\nFilename: " + path);
  EXPECT_EQ(message.path, path);
  EXPECT_EQ(ReadFile(path).size(), 904u);
}

TEST(RunExportCommand, WarnsWhenTheFileCannotBeMade) {
  const TempFolder folder;
  const std::filesystem::path path = folder / "exemp_excel.xls";
  std::filesystem::create_directory(path);

  const ExportMessage message = Press(Utf8(folder.path()));

  EXPECT_EQ(message.icon, ExportMessage::Icon::Warning);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, NotCreatedText(Utf8(path), 75, "Path/File access error"));
  EXPECT_FALSE(message.created);
  EXPECT_TRUE(std::filesystem::is_directory(path));  // the folder of that name is left alone
}

TEST(RunExportCommand, AnUnreadableDateLeavesNoFileAndNoOpenHandle) {
  const TempFolder folder;
  const std::filesystem::path path = folder / "exemp_excel.xls";
  const std::int16_t free_number = NextFreeFileNumber(folder);
  const std::ptrdiff_t descriptors = OpenDescriptorCount();

  // By the time the warning is up, the unfinished file is gone and its handle
  // and file number are free again.
  const ExportMessage message =
      Press(Utf8(folder.path()), {"15/01/2001", "31/12/1999", "31/02/2002", "21/10/1998"}, [&] {
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        EXPECT_EQ(NextFreeFileNumber(folder), free_number);
      });

  EXPECT_EQ(message.icon, ExportMessage::Icon::Warning);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, NotCreatedText(Utf8(path), 13, "Type mismatch"));
  EXPECT_FALSE(message.created);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RunExportCommand, NamesTheFirstFailureWhenSeveralHappen) {
  const TempFolder folder;
  const std::filesystem::path path = folder / "exemp_excel.xls";
  std::filesystem::create_directory(path);

  // CreateFile fails first, then the third date does not convert.
  const ExportMessage message = Press(Utf8(folder.path()), {"15/01/2001", "31/12/1999", "31/02/2002", "21/10/1998"});

  EXPECT_EQ(message.text, NotCreatedText(Utf8(path), 75, "Path/File access error"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(RunExportCommand, WarnsWhenTheProgramFolderIsUnknown) {
  const ExportMessage message = Press(std::nullopt);

  EXPECT_EQ(message.icon, ExportMessage::Icon::Warning);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, NotCreatedText("exemp_excel.xls", 76, "Path not found"));
  EXPECT_FALSE(message.created);
  EXPECT_EQ(message.path, "");
}

}  // namespace
}  // namespace folharo::app
