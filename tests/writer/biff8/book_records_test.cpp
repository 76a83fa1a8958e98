// Byte fixtures of the records folharo::Workbook adds to the BIFF8 layouts,
// the XF a style makes, and the palette a colour maps to.

#include <gtest/gtest.h>

#include <array>

#include "biff8/palette.hpp"
#include "biff8/records.hpp"
#include "biff8/style_table.hpp"
#include "support/bytes.hpp"

namespace folharo::biff8 {
namespace {

using testing::Bytes;
using testing::Hex;

template <typename Record>
Bytes Framed(const Record& record) {
  Bytes out(FramedSize(record));
  EXPECT_EQ(Frame(record, out.data()), out.data() + out.size());
  return out;
}

TEST(BookRecords, FontWithColourAndDoubleUnderline) {
  // Arial 12, italic, double underline, red (palette 10).
  EXPECT_EQ(Framed(biff8::Font{240, 0x06, AsciiString("Arial"), 10, 2}),
            Hex("31 00 15 00 f0 00 06 00 0a 00 90 01 00 00 02 00 00 00 05 00 41 72 69 61 6c"));
}

TEST(BookRecords, CustomFormat) {
  EXPECT_EQ(Framed(Format{164, AsciiString("0.0%")}), Hex("1e 04 09 00 a4 00 04 00 00 30 2e 30 25"));
}

TEST(BookRecords, CellsWithoutNumbers) {
  EXPECT_EQ(Framed(BoolErr{{5, 1, 15}, 1, false}), Hex("05 02 08 00 05 00 01 00 0f 00 01 00"));
  EXPECT_EQ(Framed(BoolErr{{5, 1, 15}, 0x2A, true}), Hex("05 02 08 00 05 00 01 00 0f 00 2a 01"));  // #N/A
  EXPECT_EQ(Framed(Blank{{5, 1, 16}}), Hex("01 02 06 00 05 00 01 00 10 00"));
}

TEST(BookRecords, SheetLayout) {
  const std::array<CellRange, 2> merges = {{{0, 0, 0, 3}, {2, 5, 0, 0}}};  // A1:D1, A3:A6
  EXPECT_EQ(Framed(MergedCells{merges}),
            Hex("e5 00 12 00 02 00 00 00 00 00 00 00 03 00 02 00 05 00 00 00 00 00"));
  // One frozen row: the lower left pane is active.
  EXPECT_EQ(Framed(Pane{0, 1}), Hex("41 00 0a 00 00 00 01 00 01 00 00 00 02 00"));
  EXPECT_EQ(Framed(Pane{2, 0}), Hex("41 00 0a 00 02 00 00 00 00 00 02 00 01 00"));
  EXPECT_EQ(Framed(Pane{1, 3}), Hex("41 00 0a 00 01 00 03 00 03 00 01 00 00 00"));
  // Frozen, not the active sheet: neither selected nor shown.
  const auto flags = static_cast<std::uint16_t>((Window2::kShownFlags & ~Window2::kSelectedAndShown) | Window2::kFrozen);
  EXPECT_EQ(Framed(Window2{flags}), Hex("3e 02 12 00 be 01 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(Framed(Window2{}), Hex("3e 02 12 00 b6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(Framed(ColInfo{4, 4, 2048, true}), Hex("7d 00 0c 00 04 00 04 00 00 08 0f 00 03 00 00 00"));
  EXPECT_EQ(Framed(Row{7, 1, 6, 255, false, true}),
            Hex("08 02 10 00 07 00 01 00 06 00 ff 00 00 00 00 00 20 01 0f 00"));
}

TEST(BookRecords, WorkbookOfSeveralSheets) {
  EXPECT_EQ(Framed(RrTabId{3}), Hex("3d 01 06 00 01 00 02 00 03 00"));
  EXPECT_EQ(Framed(Window1{2}), Hex("3d 00 12 00 00 00 00 00 00 40 00 20 38 00 02 00 00 00 01 00 58 02"));
}

TEST(BookRecords, XfOfAStyleWithBordersFillAlignment) {
  StyleTable table;
  Style style;
  style.number_format.built_in = 10;  // 0.00%
  style.horizontal = HorizontalAlignment::kCentre;
  style.vertical = VerticalAlignment::kTop;
  style.wrap = true;
  style.rotation = -30;  // clockwise: 90 + 30
  style.left = {LineStyle::kThin, Colour::Index(Colour::kRed)};
  style.right = {LineStyle::kDashed, Colour::Index(Colour::kBlue)};
  style.top = {LineStyle::kDotted, Colour::Index(Colour::kGreen)};
  style.bottom = {LineStyle::kDouble, Colour::Automatic()};
  style.fill = Colour::Index(Colour::kYellow);
  std::uint16_t xf = 0;
  ASSERT_EQ(table.Add(style, xf), Status::kOk);
  EXPECT_EQ(xf, 16);
  RecordBytes records;
  table.Put(records);
  const std::vector<std::uint8_t> bytes = records.Take();
  const Bytes last(bytes.end() - 24, bytes.end());
  EXPECT_EQ(last, Hex("e0 00 14 00 00 00 0a 00 01 00 0a 78 00 fc 31 64 0a 06 11 20 00 04 8d 20"));
}

TEST(BookRecords, NearestPaletteEntry) {
  struct Case {
    std::uint32_t rgb;
    std::uint8_t index;
  };
  const Case cases[] = {
      {0xFF0000, 10}, {0xFE0101, 10},  // exact and near red
      {0x0000FF, 12},                  // blue stands at 12 and 39: the lower wins
      {0x7F7F7F, 23}, {0x000000, 8}, {0xFFFFFF, 9},
      {0xFF9A00, 52},                  // orange
      {0x343434, 63},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestPaletteIndex(c.rgb), c.index) << std::hex << c.rgb;
  EXPECT_EQ(Colour::Rgb(0x1F, 0x1F, 0x7F).index(), 62);  // 0x333399, nearer than navy 0x000080
}

}  // namespace
}  // namespace folharo::biff8
