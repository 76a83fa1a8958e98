// XF and IXFE records: one XF per distinct set of cell attributes, written just
// before the first cell that uses it; the cell names it in bits 0-5 of its first
// attribute byte, or through IXFE from the 64th set on.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// Numbers as Records yields them, with the two head bytes joined low byte first: 43 00 reads as
// 0x0043.
constexpr std::uint16_t kXf = 0x0043;
constexpr std::uint16_t kIxfe = 0x0044;
constexpr std::uint16_t kInteger = 0x0002;

// One parsed record. The length isn't kept, because Records checks it against the data and the
// size of body repeats it.
struct Record {
  std::uint16_t number;
  Bytes body;
  bool operator==(const Record&) const = default;
};

// Walks the stream from head to head, four bytes each, and reports any framing fault as a test
// failure while still returning what it could read.
std::vector<Record> Records(const Bytes& bytes) {
  std::vector<Record> out;
  std::size_t at = 0;
  // A full head must remain. One to three stray bytes end the loop and are caught by the check
  // after it.
  while (at + 4 <= bytes.size()) {
    const auto number = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    const std::size_t length = bytes[at + 2] | bytes[at + 3] << 8;
    EXPECT_LE(at + 4 + length, bytes.size());
    // The length check above doesn't stop the function, so the end is clamped to keep a record
    // that announces too much from reading outside the vector.
    out.push_back({number, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 4 + length, bytes.size())))});
    // Advances by the announced length, not the clamped one, so an overlong last record leaves the
    // position past the end and fails the final check as well.
    at += 4 + length;
  }
  EXPECT_EQ(at, bytes.size());
  return out;
}

Record Xf(std::string_view body) { return {kXf, Hex(body)}; }
// The index takes two bytes, low byte first: 3999 is 0x0F9F and becomes 9F 0F.
Record Ixfe(std::uint16_t index) { return {kIxfe, {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)}}; }
// INTEGER 0 at row 1, column `column`, with these attribute bytes as written.
Record IntegerCell(std::uint8_t column, std::uint8_t first, std::uint8_t second, std::uint8_t third) {
  // Nine body bytes: row and column from 0 in two bytes each, three attribute bytes, and the value
  // 0. The caller passes the first attribute byte with the XF index already merged in.
  return {kInteger, {0, 0, static_cast<std::uint8_t>(column - 1), 0, first, second, third, 0, 0}};
}

// The sets below are brace-initialized in this order, which differs from the argument order of
// WriteValue; WriteCell does the reordering.
struct Attributes {
  std::int32_t hidden_locked, font, format, alignment;
};

std::int16_t WriteCell(clsExcelFile& w, std::int32_t column, Attributes a) {
  return w.WriteValue(0, a.font, a.alignment, a.hidden_locked, 1, column, std::int16_t{0}, a.format);
}

// The sets come in the order a, b, a, c, b. Sets a and b return after a different one was written,
// so remembering just the latest set would not pass.
TEST(XfRecords, EachNewSetIsWrittenOnceBeforeItsFirstCell) {
  // Set b shows the packing. Its XF is 128 >> 6 = 2, then 0x40, then 0x40 | 3 = 0x43, then
  // alignment 1. Its cell has 0x40 | index 1 = 0x41, then font and format as 0x80 | 3 = 0x83, then
  // alignment 1.
  const Attributes a{0, 0, 0, 0}, b{64, 128, 3, 1}, c{128, 192, 12, 0xC3};
  const Outcome out = RunOnNewFile([&](clsExcelFile& w) {
    std::int16_t r = 0;
    for (const auto& [column, set] : std::vector<std::pair<int, Attributes>>{{1, a}, {2, b}, {3, a}, {4, c}, {5, b}}) {
      // The first error is kept and the cells after it are skipped.
      if (r == 0) r = WriteCell(w, column, set);
    }
    return r;
  });
  ASSERT_EQ(out.result, 0);
  const std::vector<Record> expected = {
      Xf("00 00 00 00"), IntegerCell(1, 0x00, 0x00, 0x00),
      Xf("02 40 43 01"), IntegerCell(2, 0x41, 0x83, 0x01),
      IntegerCell(3, 0x00, 0x00, 0x00),
      Xf("03 80 8C C3"), IntegerCell(4, 0x82, 0xCC, 0xC3),
      IntegerCell(5, 0x41, 0x83, 0x01),
  };
  EXPECT_EQ(Records(out.added), expected);
}

// The low six bits of the first attribute byte carry the XF index, so bits passed in by the caller
// must be dropped, both when sets are compared and when the cell is written.
TEST(XfRecords, BitsZeroToFiveOfHiddenLockedAreIgnored) {
  const Outcome out = RunOnNewFile([&](clsExcelFile& w) {
    std::int16_t r = WriteCell(w, 1, {0x3F, 0, 0, 0});  // the same set as HiddenLocked 0
    if (r == 0) r = WriteCell(w, 2, {0, 0, 0, 0});
    if (r == 0) r = WriteCell(w, 3, {0x7F, 0, 0, 0});  // locked, a second set
    if (r == 0) r = WriteCell(w, 4, {0x41, 0, 0, 0});
    return r;
  });
  ASSERT_EQ(out.result, 0);
  // 0x7F reduces to 0x40, and index 1 makes the cell byte 0x41. The last cell's 0x41 arises the
  // same way and merely happens to equal its argument.
  const std::vector<Record> expected = {
      Xf("00 00 00 00"), IntegerCell(1, 0x00, 0, 0), IntegerCell(2, 0x00, 0, 0),
      Xf("00 40 40 00"), IntegerCell(3, 0x41, 0, 0), IntegerCell(4, 0x41, 0, 0),
  };
  EXPECT_EQ(Records(out.added), expected);
}

// Set k (from 0): format k % 64, alignment k / 64, so every set is distinct.
Attributes NthSet(int k) { return {0, 0, k % 64, k / 64}; }

TEST(XfRecords, FromThe64thSetTheIndexGoesIntoIxfe) {
  const Outcome out = RunOnNewFile([&](clsExcelFile& w) {
    std::int16_t r = 0;
    // Sets 0 to 65 get indices 0 to 65. Indices up to 62 fit the cell byte; 63 there means that
    // the index is in the IXFE record just before, so set 63 itself already needs one.
    for (int k = 0; k < 66 && r == 0; ++k) r = WriteCell(w, 1, NthSet(k));
    if (r == 0) r = WriteCell(w, 2, NthSet(62));  // the last index the cell byte holds
    if (r == 0) r = WriteCell(w, 3, NthSet(64));  // a known set past it: IXFE, no new XF
    if (r == 0) r = WriteCell(w, 4, {0xC0, 0, 63, 0});  // set 63 but locked and hidden: a new set, index 66
    return r;
  });
  ASSERT_EQ(out.result, 0);
  const std::vector<Record> records = Records(out.added);
  // 63 pairs of XF and cell, three triples with IXFE, one lone cell for set 62, IXFE and cell for
  // set 64, and a triple for the new set: 141 records. The check is fatal because the code below
  // indexes into them.
  ASSERT_EQ(records.size(), 2u * 63 + 3u * 3 + 1 + 2 + 3);
  for (int k = 0; k < 63; ++k) {
    EXPECT_EQ(records[2 * k].number, kXf) << k;
    EXPECT_EQ(records[2 * k + 1], IntegerCell(1, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k % 64), 0)) << k;
  }
  // Starts at record 126, the XF of set 63, where IXFE first appears.
  const std::vector<Record> tail(records.begin() + 2 * 63, records.end());
  // The cell byte stays at 63 whatever the real index. The last one is 0xFF because locked and
  // hidden, 0xC0, are merged with it.
  const std::vector<Record> expected = {
      Xf("00 00 3F 00"), Ixfe(63), IntegerCell(1, 63, 63, 0),
      Xf("00 00 00 01"), Ixfe(64), IntegerCell(1, 63, 0, 1),
      Xf("00 00 01 01"), Ixfe(65), IntegerCell(1, 63, 1, 1),
      IntegerCell(2, 62, 62, 0),
      Ixfe(64), IntegerCell(3, 63, 0, 1),
      Xf("00 C0 FF 00"), Ixfe(66), IntegerCell(4, 0xFF, 63, 0),
  };
  EXPECT_EQ(tail, expected);
}

// A file takes 4000 distinct sets, indices 0 to 3999. One file with exactly those is the yardstick
// for a second that also gets refused cells.
TEST(XfRecords, ASetBeyondTheLastIsRefusedAndWritesNothing) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  for (int k = 0; k < 4000; ++k) ASSERT_EQ(WriteCell(writer, 1, NthSet(k)), 0) << k;
  ASSERT_EQ(writer.CloseFile(), 0);
  const std::size_t full_size = files->Contents("s.xls").size();

  ASSERT_EQ(writer.CreateFile("t.xls"), 0);
  for (int k = 0; k < 4000; ++k) ASSERT_EQ(WriteCell(writer, 1, NthSet(k)), 0) << k;
  EXPECT_EQ(WriteCell(writer, 2, NthSet(4000)), error::kOverflow);
  // Alignment 255 can't match a known set: NthSet reaches 3999 / 64 = 62 at most.
  EXPECT_EQ(writer.WriteValue(2, 0, 255, 0, 1, 2, "x", 40), error::kOverflow) << "another new set, as text";
  ASSERT_EQ(writer.CloseFile(), 0);
  EXPECT_EQ(files->Contents("t.xls"), files->Contents("s.xls")) << "the refused cells wrote nothing";

  // A known set is still written, with IXFE and no XF; a new file starts afresh.
  ASSERT_EQ(writer.CreateFile("u.xls"), 0);
  for (int k = 0; k < 4000; ++k) ASSERT_EQ(WriteCell(writer, 1, NthSet(k)), 0) << k;
  EXPECT_EQ(WriteCell(writer, 2, NthSet(3999)), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  const Bytes& u = files->Contents("u.xls");
  // The known set costs 6 bytes of IXFE and 13 of INTEGER; an XF would add 8 more.
  ASSERT_EQ(u.size(), full_size + 6 + 13);
  // Skips the four bytes that close the file and takes the 19 before them. Set 3999 has format 31
  // (1F) and alignment 62 (3E), since 62 * 64 + 31 = 3999.
  EXPECT_EQ(Bytes(u.end() - 4 - 19, u.end() - 4), Concat({Hex("44 00 02 00 9F 0F"), Hex("02 00 09 00 00 00 01 00 3F 1F 3E 00 00")}));

  ASSERT_EQ(writer.CreateFile("v.xls"), 0);
  // The set refused above is accepted as the first of a new file. Its index is 0, so the size has
  // room for XF, cell and closing bytes but no IXFE.
  EXPECT_EQ(WriteCell(writer, 1, NthSet(4000)), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  EXPECT_EQ(files->Contents("v.xls").size(), kOpeningSize + 8 + 13 + 4);
}

// A refused cell (or one with no file to go to) counts no set: the first cell
// written with those attributes still gets the XF record.
TEST(XfRecords, ARefusedCellAddsNoSet) {
  const Attributes set{64, 64, 4, 2};
  // Three refusals with different causes, all carrying the same set: text for a numeric type,
  // 40000 for a 16-bit integer, and a text of 256 characters.
  const Outcome out = RunOnNewFile([&](clsExcelFile& w) {
    EXPECT_EQ(w.WriteValue(1, set.font, set.alignment, set.hidden_locked, 1, 1, "not a number", set.format),
              error::kTypeMismatch);
    EXPECT_EQ(w.WriteValue(0, set.font, set.alignment, set.hidden_locked, 1, 1, 40000.0, set.format), error::kOverflow);
    EXPECT_EQ(w.WriteValue(2, set.font, set.alignment, set.hidden_locked, 1, 1, std::string(256, 'x'), set.format),
              error::kOverflow);
    return WriteCell(w, 1, set);
  });
  ASSERT_EQ(out.result, 0);
  // Had a refused cell registered the set, this XF would be missing and the cell would name a
  // record that isn't in the file.
  EXPECT_EQ(Records(out.added), (std::vector<Record>{Xf("01 40 44 02"), IntegerCell(1, 0x40, 0x44, 0x02)}));

  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  // The same rule across files: the failed write must not make the next file believe that its XF
  // is already there.
  EXPECT_EQ(WriteCell(writer, 1, set), error::kBadFileNumber);
  ASSERT_EQ(writer.CreateFile("t.xls"), 0);
  ASSERT_EQ(WriteCell(writer, 1, set), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  EXPECT_EQ(files->Contents("t.xls").size(), kOpeningSize + 8 + 13 + 4);
}

TEST(XfRecords, AnXfAfterAPasswordIsObfuscatedLikeAnyBody) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  ASSERT_EQ(writer.SetFilePassword("secret"), 0);
  ASSERT_EQ(WriteCell(writer, 1, {0, 192, 23, 0xFF}), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  const Bytes& file = files->Contents("s.xls");
  const std::size_t at = kOpeningSize + 8;  // after FILEPASS
  // Fatal, because the iterators below would otherwise run past the end of a short file.
  ASSERT_GE(file.size(), at + 8);
  // The head stays readable, so records can still be walked without the password; just the body is
  // changed. Unchanged it would be 03 00 17 FF, from font 192 >> 6 = 3 and format 23.
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 4), Hex("43 00 04 00"));
  EXPECT_NE(Bytes(file.begin() + at + 4, file.begin() + at + 8), Hex("03 00 17 FF"));
}

// Cells, row heights and page breaks share the limit of 16384 rows; columns end at 256, whose
// stored index 255 still fits one byte. A row too far gives kOverflow even when the value type is
// unknown.
TEST(RowAndColumnLimits, TheLastRowAndColumnAreAcceptedAndThoseBeyondRefused) {
  const struct {
    const char* what;
    std::function<std::int16_t(clsExcelFile&)> operation;
    std::int16_t result;
  } cases[] = {
      {"cell in row 16384", [](clsExcelFile& w) { return w.WriteValue(1, 0, 0, 0, 16384, 1, 1.0); }, 0},
      {"cell in row 16385", [](clsExcelFile& w) { return w.WriteValue(1, 0, 0, 0, 16385, 1, 1.0); }, error::kOverflow},
      {"cell in column 256", [](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 256, "x"); }, 0},
      {"cell in column 257", [](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 257, "x"); }, error::kOverflow},
      {"unknown value type, row 16385", [](clsExcelFile& w) { return w.WriteValue(7, 0, 0, 0, 16385, 1, 1.0); },
       error::kOverflow},
      {"row height of row 16384", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(16384, 12)); }, 0},
      {"row height of row 16385", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(16385, 12)); }, error::kOverflow},
      {"page break at row 16384", [](clsExcelFile& w) { return w.InsertHorizPageBreak(16384); }, 0},
      {"page break at row 16385", [](clsExcelFile& w) { return w.InsertHorizPageBreak(16385); }, error::kOverflow},
  };
  for (const auto& c : cases) {
    const Outcome out = RunOnNewFile(c.operation);
    EXPECT_EQ(out.result, c.result) << c.what;
    // One comparison checks both directions: a success must add bytes and a refusal must add none.
    EXPECT_EQ(out.added.empty(), c.result != 0) << c.what;
  }
}

}  // namespace
}  // namespace folharo::testing
