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

TEST(BookRecords, NamesOfAutofilterAndTitleRows) {
  // _FilterDatabase of the first sheet over A1:C10 (hidden), through reference 0.
  EXPECT_EQ(Framed(BuiltInName{BuiltInName::kFilterDatabase, true, 0, 0, {0, 9, 0, 2}}),
            Hex("18 00 1b 00 21 00 00 01 0b 00 00 00 01 00 00 00 00 00 00 0d 3b 00 00 00 00 09 00 00 00 02 00"));
  // Print_Titles of the third sheet: rows 1 and 2, every column, through reference 1.
  EXPECT_EQ(Framed(BuiltInName{BuiltInName::kPrintTitles, false, 2, 1, {0, 1, 0, 255}}),
            Hex("18 00 1b 00 20 00 00 01 0b 00 00 00 03 00 00 00 00 00 00 07 3b 01 00 00 00 01 00 00 00 ff 00"));
  EXPECT_EQ(Framed(SupBook{3}), Hex("ae 01 04 00 03 00 01 04"));
  const std::array<Xti, 2> references = {{{0, 0, 0}, {0, 2, 2}}};
  EXPECT_EQ(Framed(ExternSheet{2, references}), Hex("17 00 0e 00 02 00 00 00 00 00 00 00 00 00 02 00 02 00"));
  EXPECT_EQ(Framed(XtiContinue{std::span(references).subspan(1)}), Hex("3c 00 06 00 00 00 02 00 02 00"));
  EXPECT_EQ(Framed(AutoFilterInfo{3}), Hex("9d 00 02 00 03 00"));
}

TEST(BookRecords, PrintSetup) {
  const std::array<std::uint16_t, 2> columns = {2, 5};
  EXPECT_EQ(Framed(VerticalPageBreaks{columns}), Hex("1a 00 0e 00 02 00 02 00 00 00 ff ff 05 00 00 00 ff ff"));
  // No printer data: the reader keeps its own paper, scale and orientation.
  EXPECT_EQ(Framed(biff8::Setup{}), Hex("a1 00 22 00 00 00 64 00 01 00 01 00 01 00 06 00 00 00 00 00"
                                 " 00 00 00 00 00 00 e0 3f 00 00 00 00 00 00 e0 3f 01 00"));
  // A4 landscape, one page wide and as many down as it takes, header 0.3", footer 0.4".
  EXPECT_EQ(Framed(biff8::Setup{.paper_size = 9, .scale = 100, .fit_width = 1, .fit_height = 0, .portrait = false,
                         .printer_data = true, .header_margin = 0.3, .footer_margin = 0.4}),
            Hex("a1 00 22 00 09 00 64 00 01 00 01 00 00 00 00 00 58 02 58 02"
                " 33 33 33 33 33 33 d3 3f 9a 99 99 99 99 99 d9 3f 01 00"));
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
