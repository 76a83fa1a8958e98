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
  const std::vector<folharo::testing::SampleRecord> records = folharo::testing::BaseSampleRecords();
  ASSERT_EQ(records.size(), 56u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].body.size(), records[i].body_length) << "record " << i + 1;
  }
  EXPECT_EQ(folharo::testing::Frame(records).size(), 904u);
  EXPECT_EQ(folharo::testing::SampleRecords().size(), 66u);
  EXPECT_EQ(folharo::testing::SampleFile().size(), 982u);
}

// The written file is the base layout plus ten records, nothing moved: CODEPAGE
// after BOF and nine XF records, each right before the first cell of its set;
// the cells differ only in the XF index in bits 0-5 of their first attribute byte.
TEST(SampleFileFixture, DiffersFromTheBaseLayoutByCodePageAndXfRecordsOnly) {
  using folharo::testing::SampleRecord;
  std::vector<SampleRecord> expected = folharo::testing::BaseSampleRecords();
  const struct {
    std::size_t record;  // 1-based, in the base layout
    std::uint8_t xf_index;
  } cells[] = {{42, 0}, {43, 1}, {44, 2}, {45, 3}, {46, 4}, {47, 5}, {48, 6}, {49, 7}, {50, 8}, {51, 8}, {52, 8}, {53, 8}};
  for (const auto& cell : cells) {
    std::uint8_t& first_attribute_byte = expected[cell.record - 1].body[4];  // after row and column
    ASSERT_EQ(first_attribute_byte & 0x3F, 0) << cell.record;
    first_attribute_byte = static_cast<std::uint8_t>(first_attribute_byte | cell.xf_index);
  }
  const struct {
    std::size_t before;  // the base record it stands before, 1-based
    SampleRecord record;
  } added[] = {
      {2, {0x0042, 2, Hex("E4 04")}},         // CODEPAGE 1252, right after BOF
      {42, {0x0043, 4, Hex("03 00 00 01")}},  // XF 0: font 3, left ("Quarterly Report")
      {43, {0x0043, 4, Hex("01 00 00 01")}},  // XF 1: font 1, left
      {44, {0x0043, 4, Hex("00 00 03 01")}},  // XF 2: format 3 "#,##0", left (2000)
      {45, {0x0043, 4, Hex("01 00 04 C3")}},  // XF 3: font 1, format 4, right, bottom border, shaded
      {46, {0x0043, 4, Hex("02 00 00 01")}},  // XF 4: font 2, left
      {47, {0x0043, 4, Hex("03 40 40 01")}},  // XF 5: font 3, locked, left
      {48, {0x0043, 4, Hex("00 00 00 04")}},  // XF 6: fill ("F")
      {49, {0x0043, 4, Hex("00 80 80 02")}},  // XF 7: formula hidden, centred
      {50, {0x0043, 4, Hex("00 00 0C 02")}},  // XF 8: format 12 "dd/mm/yy", centred (the four dates)
  };
  for (auto it = std::rbegin(added); it != std::rend(added); ++it) {
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(it->before - 1), it->record);
  }

  const std::vector<SampleRecord> records = folharo::testing::SampleRecords();
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i], expected[i]) << "record " << i + 1;
  EXPECT_TRUE(SameBytes(folharo::testing::SampleFile(), folharo::testing::Frame(expected)));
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
  EXPECT_TRUE(SameBytes(file, folharo::testing::SampleFile()));

  // Landmarks, independent of the fixture.
  ASSERT_EQ(file.size(), 982u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 14), Hex("09 00 04 00 02 00 10 00 42 00 02 00 E4 04"));
  EXPECT_EQ(Bytes(file.begin() + 377, file.begin() + 383), Hex("2B 00 02 00 00 00"));
  EXPECT_EQ(Bytes(file.end() - 14, file.end()), Hex("1B 00 06 00 02 00 09 00 13 00 0A 00 00 00"));
  EXPECT_TRUE(Contains(file, Hex("43 00 04 00 00 00 03 01 02 00 09 00 05 00 00 00 02 03 01 D0 07")));
  EXPECT_TRUE(Contains(file, Hex("43 00 04 00 00 00 0C 02 03 00 0F 00 0E 00 00 00 08 0C 02 00 00 00 00 40 05 E2 40")));
}

TEST(RunExportCommand, ReplacesAnEarlierFileEachPress) {
  const TempFolder folder;
  const std::filesystem::path path = folder / "exemp_excel.xls";
  folharo::testing::WriteFile(path, Bytes(2000, 0x55));
  const Bytes expected = folharo::testing::SampleFile();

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
  EXPECT_EQ(ReadFile(path).size(), 982u);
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
  const std::array<std::string_view, 4> dates = {"15/01/2001", "31/12/1999", "31/02/2002", "21/10/1998"};
  // The same press once before counting: what the platform opens for itself on
  // the first use of this path (under Wine, descriptors of Wine's own) is then
  // in the count, and a handle that a press leaves open is still seen.
  {
    const TempFolder first;
    Press(Utf8(first.path()), dates);
  }
  const TempFolder folder;
  const std::filesystem::path path = folder / "exemp_excel.xls";
  const std::int16_t free_number = NextFreeFileNumber(folder);
  const std::ptrdiff_t descriptors = OpenDescriptorCount();

  // By the time the warning is up, the unfinished file is gone and its handle
  // and file number are free again.
  const ExportMessage message =
      Press(Utf8(folder.path()), dates, [&] {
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
