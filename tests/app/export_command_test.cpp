#include "export_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bytes_match.hpp"
#include "folharo/clsExcelFile.hpp"
#include "sample_file_fixture.hpp"
#include "sample_worksheet.hpp"
#include "temp_folder.hpp"

namespace folharo::app {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::SameBytes;
using test::TempFolder;

// Runs one press with the given folder and date texts and returns the message
// it handed over; fails the test unless exactly one message was shown.
ExportMessage Press(const std::optional<std::string>& folder,
                    const std::array<std::string_view, 4>& dates = kSampleDateTexts) {
  std::vector<ExportMessage> shown;
  RunExportCommand([&shown](const ExportMessage& message) { shown.push_back(message); }, folder, dates);
  EXPECT_EQ(shown.size(), 1u);
  return shown.empty() ? ExportMessage{} : shown.front();
}

std::string NotCreatedText(const std::string& file_name, int number, std::string_view description) {
  return "Excel BIFF Spreadsheet not created.\r\nFilename: " + file_name + "\r\nError " + std::to_string(number) +
         ": " + std::string(description);
}

int OpenDescriptorCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// The file number a new writer gets: the lowest one free in the process.
std::int16_t NextFreeFileNumber(const TempFolder& folder) {
  clsExcelFile probe;
  EXPECT_EQ(probe.CreateFile((folder.path() / "probe.xls").string()), 0);
  const std::int16_t number = probe.FileNumber();
  EXPECT_EQ(probe.CloseFile(), 0);
  return number;
}

TEST(SampleFileFixture, MatchesTheRecordLayout) {
  const std::vector<test::SampleRecord> records = test::SampleRecords();
  ASSERT_EQ(records.size(), 56u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].body.size(), records[i].body_length) << "record " << i + 1;
  }
  EXPECT_EQ(test::Frame(records).size(), 904u);
}

TEST(RunExportCommand, WritesTheSampleFileAndConfirms) {
  const TempFolder folder;
  const std::string path = folder.str() + "/exemp_excel.xls";

  const ExportMessage message = Press(folder.str());

  EXPECT_EQ(message.icon, ExportMessage::Icon::Information);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, "Excel BIFF Spreadsheet created.\r\nFilename: " + path);
  EXPECT_TRUE(message.created);
  EXPECT_EQ(message.path, path);

  const Bytes file = ReadBytes(path);
  EXPECT_TRUE(SameBytes(file, test::Frame(test::SampleRecords())));

  // Landmarks, independent of the record table above.
  ASSERT_EQ(file.size(), 904u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}));
  EXPECT_EQ(Bytes(file.begin() + 371, file.begin() + 377), (Bytes{0x2B, 0x00, 0x02, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Bytes(file.end() - 14, file.end()),
            (Bytes{0x1B, 0x00, 0x06, 0x00, 0x02, 0x00, 0x09, 0x00, 0x13, 0x00, 0x0A, 0x00, 0x00, 0x00}));
  const Bytes integer_2000 = {0x02, 0x00, 0x09, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0xD0, 0x07};
  EXPECT_NE(std::search(file.begin(), file.end(), integer_2000.begin(), integer_2000.end()), file.end());
  const Bytes first_date = {0x03, 0x00, 0x0F, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x0C,
                            0x02, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0xE2, 0x40};
  EXPECT_NE(std::search(file.begin(), file.end(), first_date.begin(), first_date.end()), file.end());
}

TEST(RunExportCommand, ReplacesAnEarlierFileEachPress) {
  const TempFolder folder;
  const std::filesystem::path path = folder.path() / "exemp_excel.xls";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(2000, 'x');
  }
  const Bytes expected = test::Frame(test::SampleRecords());

  EXPECT_TRUE(Press(folder.str()).created);
  EXPECT_TRUE(SameBytes(ReadBytes(path), expected));
  EXPECT_TRUE(Press(folder.str()).created);
  EXPECT_TRUE(SameBytes(ReadBytes(path), expected));
}

TEST(RunExportCommand, KeepsATrailingSeparatorOfTheFolder) {
  const TempFolder folder;
  const std::string path = folder.str() + "//exemp_excel.xls";

  const ExportMessage message = Press(folder.str() + "/");

  EXPECT_EQ(message.text, "Excel BIFF Spreadsheet created.\r\nFilename: " + path);
  EXPECT_EQ(message.path, path);
  EXPECT_EQ(ReadBytes(path).size(), 904u);
}

TEST(RunExportCommand, WarnsWhenTheFileCannotBeMade) {
  const TempFolder folder;
  const std::filesystem::path path = folder.path() / "exemp_excel.xls";
  std::filesystem::create_directory(path);

  const ExportMessage message = Press(folder.str());

  EXPECT_EQ(message.icon, ExportMessage::Icon::Warning);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, NotCreatedText(path.string(), 75, "Path/File access error"));
  EXPECT_FALSE(message.created);
  EXPECT_TRUE(std::filesystem::is_directory(path));  // the folder of that name is left alone
}

TEST(RunExportCommand, AnUnreadableDateLeavesNoFileAndNoOpenHandle) {
  const TempFolder folder;
  const std::filesystem::path path = folder.path() / "exemp_excel.xls";
  const std::int16_t free_number = NextFreeFileNumber(folder);
  const int descriptors = OpenDescriptorCount();

  const ExportMessage message = Press(folder.str(), {"15/01/2001", "31/12/1999", "31/02/2002", "21/10/1998"});

  EXPECT_EQ(message.icon, ExportMessage::Icon::Warning);
  EXPECT_EQ(message.title, "Excel Class");
  EXPECT_EQ(message.text, NotCreatedText(path.string(), 13, "Type mismatch"));
  EXPECT_FALSE(message.created);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(NextFreeFileNumber(folder), free_number);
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
