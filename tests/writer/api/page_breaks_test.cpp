// Horizontal page breaks: held until CloseFile, then written sorted ahead of EOF.

#include <gtest/gtest.h>

#include <vector>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// The bytes that CloseFile writes ahead of EOF for breaks at these rows.
Outcome CloseWithBreaks(const std::vector<std::int32_t>& rows) {
  // The first refused row ends the lambda and becomes the outcome's result, so later rows are not
  // tried.
  return RunOnNewFile([&](clsExcelFile& w) {
    for (std::int32_t row : rows) {
      if (const std::int16_t e = w.InsertHorizPageBreak(row)) return e;
    }
    // The type is spelled out because a plain 0 is an int, and a lambda without a declared return
    // type needs its returns to agree.
    return std::int16_t{0};
  });
}

TEST(PageBreaks, WrittenSortedAheadOfEof) {
  // Rows are stored from zero behind a count. For 20 then 10 the body is count 2, then 9 and 19
  // (13 hex), so its length is 2 + 2 * 2 = 6. Without breaks no record is written at all.
  const struct {
    const char* what;
    std::vector<std::int32_t> rows;
    Bytes record;
  } cases[] = {
      {"none", {}, {}},
      {"20 then 10", {20, 10}, Hex("1B 00 06 00 02 00 09 00 13 00")},
      {"a duplicate stands twice", {7, 7}, Hex("1B 00 06 00 02 00 06 00 06 00")},
      {"row 1 is stored as 0", {1}, Hex("1B 00 04 00 01 00 00 00")},
      {"the last row of the sheet", {16384, 8000, 1}, Hex("1B 00 08 00 03 00 00 00 3F 1F FF 3F")},
  };
  for (const auto& c : cases) {
    const Outcome out = CloseWithBreaks(c.rows);
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(out.added, c.record) << c.what;
  }
}

TEST(PageBreaks, RowsOutsideTheSheetAreRefused) {
  clsExcelFile writer(std::make_shared<MemoryFileSystem>(), {});
  // The large rows catch a check made after cutting to 16 bits: 65537 would then pass as row 1.
  for (std::int32_t row : {0, -1, 16385, 65536, 65537, 98304}) {
    EXPECT_EQ(writer.InsertHorizPageBreak(row), error::kOverflow) << row;
  }
  EXPECT_TRUE(writer.HeldPageBreaks().empty());
}

TEST(PageBreaks, HeldInEveryStateAndDroppedByCreateFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  // Breaks may be added with no file open, but CreateFile empties the list, so those meant for a
  // file must follow it.
  EXPECT_EQ(writer.InsertHorizPageBreak(3), 0);  // before any file
  ASSERT_EQ(writer.HeldPageBreaks().size(), 1u);
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  EXPECT_TRUE(writer.HeldPageBreaks().empty());
}

TEST(PageBreaks, LargestRecordAndOneBreakTooMany) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  // Rows go in from 16382 down to 1, so the ascending order checked below has to come from the
  // sort at close.
  for (std::int32_t i = 0; i < 16382; ++i) ASSERT_EQ(writer.InsertHorizPageBreak(16382 - i), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  const Bytes& file = files->Contents("s.xls");
  const std::size_t at = kOpeningSize;
  ASSERT_EQ(file.size(), kOpeningSize + 6 + 2 * 16382 + 4);
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 6), Hex("1B 00 FE 7F FE 3F"));  // body 32766, count 16382
  EXPECT_EQ(Bytes(file.begin() + at + 6, file.begin() + at + 10), Hex("00 00 01 00"));  // rows 1 and 2, sorted
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), kEof);

  ASSERT_EQ(writer.CreateFile("t.xls"), 0);
  // One break more makes the body 2 + 2 * 16383 = 32768 bytes, past the largest signed 16-bit
  // length. Inserting still succeeds and the error appears at CloseFile. Only 100 different rows
  // are used, since duplicates count in full.
  for (std::int32_t i = 0; i < 16383; ++i) ASSERT_EQ(writer.InsertHorizPageBreak(1 + i % 100), 0);
  EXPECT_EQ(writer.CloseFile(), error::kOverflow);
  EXPECT_EQ(writer.CloseFile(), error::kOverflow) << "the file stays open; a repeat runs the same steps";
  EXPECT_EQ(files->open_handles(), 1);
}

TEST(PageBreaks, AFullListRefusesOneMore) {
  clsExcelFile writer(std::make_shared<MemoryFileSystem>(), {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  // The list holds 32767 breaks, about twice what one record can carry, so this limit is separate
  // from the one at close.
  for (std::int32_t i = 0; i < 32767; ++i) ASSERT_EQ(writer.InsertHorizPageBreak(5), 0);
  EXPECT_EQ(writer.InsertHorizPageBreak(6), error::kOverflow);
  ASSERT_EQ(writer.HeldPageBreaks().size(), 32767u);
  // Row 5 is held as 4. A 5 here would mean that the refused row 6 had been stored after all.
  EXPECT_EQ(writer.HeldPageBreaks().back(), 4);
}

}  // namespace
}  // namespace folharo::testing
