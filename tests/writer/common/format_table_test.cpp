// The opening of every file: BOF, FORMATCOUNT and the 24 built-in formats.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// Creates and closes a file with no call in between, so the result holds just what the writer adds
// itself. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
Bytes NewEmptyFile() {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  EXPECT_EQ(writer.CreateFile("empty.xls"), 0);
  EXPECT_EQ(writer.CloseFile(), 0);
  return files->Contents("empty.xls");
}

TEST(Opening, EmptyFileIsBofFormatTableAndEof) {
  const std::vector<std::string> formats = {
      "General", "0", "0.00", "#,##0", "#,##0.00", R"(#,##0 "$";-#,##0 "$")", R"(#,##0 "$";[Red]-#,##0 "$")",
      R"(#,##0.00 "$";-#,##0.00 "$")", R"(#,##0.00 "$";[Red]-#,##0.00 "$")", "0%", "0.00%", "0.00E+00",
      "dd/mm/yy", "dd/ mmm yy", "dd/ mmm", "mmm yy", "h:mm AM/PM", "h:mm:ss AM/PM", "hh:mm", "hh:mm:ss",
      "dd/mm/yy hh:mm", "##0.0E+0", "mm:ss", "@"};
  // BOF takes 8 bytes, CODEPAGE 6 with 0x04E4 = 1252, and the format count 6. The count reads 0x17
  // = 23, one less than the 24 formats listed.
  Bytes expected = Hex("09 00 04 00 02 00 10 00  42 00 02 00 E4 04  1F 00 02 00 17 00");
  for (const std::string& f : formats) {
    const auto n = static_cast<std::uint8_t>(f.size());
    // The record length covers the count byte and the text: "General" has n = 7 and a length of 8.
    // The longest format has 31 characters, so the high length byte stays 0.
    expected.insert(expected.end(), {0x1E, 0x00, static_cast<std::uint8_t>(n + 1), 0x00, n});
    expected.insert(expected.end(), f.begin(), f.end());
  }
  expected.insert(expected.end(), kEof.begin(), kEof.end());

  const Bytes file = NewEmptyFile();
  // 20 bytes of opening records, 24 * 5 bytes of format headers, 237 characters and 4 bytes of EOF
  // make 381.
  EXPECT_EQ(file.size(), 381u);
  EXPECT_EQ(file, expected);
}

TEST(Opening, WorkedExamplesOfTheFormatRecords) {
  const Bytes file = NewEmptyFile();
  const struct {
    const char* what;
    Bytes record;
  } cases[] = {
      {"position 0", Hex("1E 00 08 00 07 47 65 6E 65 72 61 6C")},
      {"position 23", Hex("1E 00 02 00 01 40")},
      {"position 5", Hex("1E 00 15 00 14 23 2C 23 23 30 20 22 24 22 3B 2D 23 2C 23 23 30 20 22 24 22")},
      {"position 8", Concat({Hex("1E 00 20 00 1F"), Ascii(R"(#,##0.00 "$";[Red]-#,##0.00 "$")")})},
      {"position 13", Hex("1E 00 0B 00 0A 64 64 2F 20 6D 6D 6D 20 79 79")},
  };
  for (const auto& c : cases) {
    // The search accepts the record anywhere in the file; the order is covered by the
    // byte-for-byte comparison in the test above.
    EXPECT_NE(std::search(file.begin(), file.end(), c.record.begin(), c.record.end()), file.end()) << c.what;
  }
  // The first caller record starts 363 bytes after BOF (8 bytes) and CODEPAGE (6).
  EXPECT_EQ(Bytes(file.begin() + 377, file.end()), kEof);
}

}  // namespace
}  // namespace folharo::testing
