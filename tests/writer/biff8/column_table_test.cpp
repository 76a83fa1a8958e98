// The COLINFO runs of both workbooks: neighbouring columns share a record only
// when they are alike in width and visibility, and nothing is written for
// columns never set.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "biff8/column_table.hpp"
#include "biff8/record_bytes.hpp"
#include "support/bytes.hpp"

namespace folharo::biff8 {
namespace {

using testing::Bytes;
using testing::Hex;

// One decoded COLINFO record. Both column bounds are zero-based and inclusive, and width counts
// 1/256 of a character, so the default of 8 characters is 2048.
struct ColumnRun {
  std::uint16_t first, last, width;
  bool hidden;
  bool operator==(const ColumnRun&) const = default;
};

// Reads little-endian without a bounds check, so the caller must ensure that at + 1 is inside b.
// The bytes 7D 00 give 0x007D.
std::uint16_t U16At(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// The COLINFO records after DEFCOLWIDTH, which must come first and say 8 characters.
std::vector<ColumnRun> RunsOf(const ColumnTable& columns) {
  RecordBytes r;
  columns.Add(r);
  const Bytes bytes = r.Take();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Hex("55 00 02 00 08 00"));
  std::vector<ColumnRun> runs;
  // A record takes 16 bytes, a 4-byte head and a 12-byte body. The bound keeps every U16At below
  // inside the buffer.
  for (std::size_t at = 6; at + 16 <= bytes.size(); at += 16) {
    EXPECT_EQ(U16At(bytes, at), 0x007D);
    EXPECT_EQ(U16At(bytes, at + 2), 12);
    EXPECT_EQ(U16At(bytes, at + 10), 15);  // the default cell XF
    // Offsets count from the record head, so the option flags are at 12, where bit 0 means hidden.
    runs.push_back({U16At(bytes, at + 4), U16At(bytes, at + 6), U16At(bytes, at + 8), (U16At(bytes, at + 12) & 1) != 0});
  }
  // The loop skips an incomplete trailing record without a word; this check makes it fail the
  // test.
  EXPECT_EQ((bytes.size() - 6) % 16, 0u);
  return runs;
}

TEST(ColumnTable, RunsOfAlikeNeighbours) {
  struct Case {
    const char* name;
    std::function<void(ColumnTable&)> calls;
    std::vector<ColumnRun> runs;
  };
  const Case cases[] = {
      {"nothing set", [](ColumnTable&) {}, {}},
      {"calls that meet make one run",
       [](ColumnTable& c) {
         c.SetWidth(0, 2, 3000);
         c.SetWidth(3, 3, 3000);
       },
       {{0, 3, 3000, false}}},
      {"a gap or another width splits",
       [](ColumnTable& c) {
         c.SetWidth(0, 1, 3000);
         // Column 2 is never set, so equal widths on both sides of it must not be joined.
         c.SetWidth(3, 3, 3000);
         c.SetWidth(4, 4, 1000);
       },
       {{0, 1, 3000, false}, {3, 3, 3000, false}, {4, 4, 1000, false}}},
      {"a hidden column keeps the default width and stands apart from a shown one of that width",
       [](ColumnTable& c) {
         c.Hide(10, 11, true);
         c.SetWidth(12, 12, 2048);
         c.SetWidth(13, 13, 2048);
         // Columns 12 and 13 now differ only in visibility, which alone must split them.
         c.Hide(13, 13, true);
       },
       {{10, 11, 2048, true}, {12, 12, 2048, false}, {13, 13, 2048, true}}},
      {"a column shown again is not written",
       [](ColumnTable& c) {
         c.Hide(5, 6, true);
         c.Hide(5, 6, false);
       },
       {}},
      {"a first column past the last sets nothing", [](ColumnTable& c) { c.SetWidth(7, 6, 500); }, {}},
      {"the last column", [](ColumnTable& c) { c.SetWidth(250, 255, 0); }, {{250, 255, 0, false}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh table for each case keeps settings from leaking into the next.
    ColumnTable columns;
    test.calls(columns);
    EXPECT_EQ(RunsOf(columns), test.runs);
  }
}

}  // namespace
}  // namespace folharo::biff8
