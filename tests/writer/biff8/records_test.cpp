// Byte fixtures of the BIFF8 record layouts, most taken from files that
// LibreOffice, Gnumeric, xlrd, SheetJS and Apache POI read back.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <string>

#include "biff8/format_map.hpp"
#include "biff8/records.hpp"
#include "support/bytes.hpp"

namespace folharo::biff8 {
namespace {

using testing::Ascii;
using testing::Bytes;
using testing::Concat;
using testing::Hex;

template <typename Record>
Bytes Framed(const Record& record) {
  Bytes out(FramedSize(record));
  EXPECT_EQ(Frame(record, out.data()), out.data() + out.size());
  return out;
}

TEST(Biff8Records, SubstreamFrames) {
  EXPECT_EQ(Framed(Bof{Bof::kGlobals}), Hex("09 08 10 00 00 06 05 00 bb 0d cc 07 00 00 00 00 06 00 00 00"));
  EXPECT_EQ(Framed(Bof{Bof::kWorksheet}), Hex("09 08 10 00 00 06 10 00 bb 0d cc 07 00 00 00 00 06 00 00 00"));
  EXPECT_EQ(Framed(Eof{}), Hex("0a 00 00 00"));
}

TEST(Biff8Records, WorkbookWindowSheetAndStyle) {
  EXPECT_EQ(Framed(Window1{}), Hex("3d 00 12 00 00 00 00 00 00 40 00 20 38 00 00 00 00 00 01 00 58 02"));
  EXPECT_EQ(Framed(BoundSheet{1426, AsciiString("Sheet1")}),
            Hex("85 00 0e 00 92 05 00 00 00 00 06 00 53 68 65 65 74 31"));
  EXPECT_EQ(Framed(StyleRecord{}), Hex("93 02 04 00 00 80 00 ff"));
  EXPECT_EQ(Framed(Country{}), Hex("8c 00 04 00 01 00 01 00"));
  EXPECT_EQ(Framed(Short{number::kCodePage, 1200}), Hex("42 00 02 00 b0 04"));
}

TEST(Biff8Records, WriteAccessIsPaddedWithSpaces) {
  const Bytes record = Framed(WriteAccess{AsciiString("Folharo")});
  ASSERT_EQ(record.size(), 4u + 112u);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 14), Concat({Hex("5c 00 70 00 07 00 00"), Ascii("Folharo")}));
  for (std::size_t i = 14; i < record.size(); ++i) EXPECT_EQ(record[i], ' ') << i;
}

TEST(Biff8Records, FontCarriesBoldAndUnderlineTwice) {
  // Courier 16 bold italic: option bits 0 and 1, weight 700.
  EXPECT_EQ(Framed(Font{320, 3, AsciiString("Courier")}),
            Concat({Hex("31 00 17 00 40 01 03 00 ff 7f bc 02 00 00 00 00 00 00 07 00"), Ascii("Courier")}));
  // Underlined (bit 2) sets the underline style byte; bits 6 and 7 are dropped.
  EXPECT_EQ(Framed(Font{200, 0xC4, AsciiString("A")}),
            Concat({Hex("31 00 11 00 c8 00 04 00 ff 7f 90 01 00 00 01 00 00 00 01 00"), Ascii("A")}));
}

TEST(Biff8Records, FormatRecordsOnlyForTextsWithoutBuiltIn) {
  EXPECT_EQ(Framed(Format{164, AsciiString(kBuiltInFormats[5])}),
            Concat({Hex("1e 04 19 00 a4 00 14 00 00"), Ascii(kBuiltInFormats[5])}));
  int user_formats = 0;
  for (std::size_t position = 0; position < kFormatIndex.size(); ++position) {
    if (kFormatIndex[position] >= kFirstUserFormat) {
      EXPECT_EQ(kFormatIndex[position], kFirstUserFormat + user_formats) << position;
      ++user_formats;
    }
  }
  EXPECT_EQ(user_formats, 11);
  // The built-ins of exactly the table's text.
  EXPECT_EQ(FormatIndexOf(16), 18);    // h:mm AM/PM
  EXPECT_EQ(FormatIndexOf(21), 48);    // ##0.0E+0
  EXPECT_EQ(FormatIndexOf(22), 45);    // mm:ss
  EXPECT_EQ(FormatIndexOf(23), 49);    // @
  EXPECT_EQ(FormatIndexOf(12), 168);   // dd/mm/yy is not built-in 14 (m/d/yy)
  EXPECT_EQ(FormatIndexOf(64 + 4), 4);  // font bits do not count
  EXPECT_EQ(FormatIndexOf(30), 0);     // past the table: General
}

TEST(Biff8Records, StyleXfsOpenTheTable) {
  EXPECT_EQ(Framed(Xf::Style(0)), Hex("e0 00 14 00 00 00 00 00 f5 ff 20 00 00 00 00 00 00 00 00 00 00 00 c0 20"));
  EXPECT_EQ(Framed(Xf::Style(7)), Hex("e0 00 14 00 00 00 00 00 f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20"));
  EXPECT_EQ(Framed(Xf::Style(15)), Hex("e0 00 14 00 00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 c0 20"));
}

TEST(Biff8Records, CellXfFromTheAttributeBytes) {
  struct Case {
    std::uint8_t hidden_locked, format_and_font, alignment;
    std::uint16_t format;
    const char* bytes;
  };
  const Case cases[] = {
      // Font 1, #,##0.00, right, bottom border, shaded: row 7 of the sample.
      {0, 64 + 4, 3 + 64 + 128, 4, "e0 00 14 00 01 00 04 00 00 00 23 00 00 fc 00 10 00 00 00 04 00 44 88 04"},
      // Locked and hidden, font 3, general alignment, no borders.
      {64 + 128, 192, 0, 0, "e0 00 14 00 03 00 00 00 03 00 20 00 00 fc 00 00 00 00 00 00 00 00 c0 20"},
      // Left border only: style in bits 0-3, black in bits 16-22.
      {0, 0, 8, 0, "e0 00 14 00 00 00 00 00 00 00 20 00 00 fc 01 00 08 00 00 00 00 00 c0 20"},
      // Right border only: bits 4-7, colour in bits 23-29.
      {0, 0, 16, 0, "e0 00 14 00 00 00 00 00 00 00 20 00 00 fc 10 00 00 04 00 00 00 00 c0 20"},
      // Top border: bits 8-11, colour at offset 14 bits 0-6; fill alignment (4).
      {0, 0, 32 + 4, 0, "e0 00 14 00 00 00 00 00 00 00 24 00 00 fc 00 01 00 00 08 00 00 00 c0 20"},
      // The locked bit alone, in the first byte's bit 6 (its low bits are the caller's XF number).
      {64 + 5, 0, 7, 0, "e0 00 14 00 00 00 00 00 01 00 27 00 00 fc 00 00 00 00 00 00 00 00 c0 20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Framed(Xf::Cell(c.hidden_locked, c.format_and_font, c.alignment, c.format)), Hex(c.bytes)) << c.bytes;
  }
}

// A number is RK when an RK form gives back its very bits: the 30-bit
// integer, the double's upper 30 bits, or either of those divided by 100.
TEST(Biff8Records, RkForms) {
  const struct {
    double value;
    std::optional<std::uint32_t> rk;
  } cases[] = {
      {0.0, 0x00000002},
      {-1.0, 0xFFFFFFFE},
      {1.5, 0x3FF80000},                       // the double's upper bits
      {0.01, 0x00000007},                      // 1 / 100
      {0.1, 0x0000002B},                       // 10 / 100
      {123456.78, 0x02F1853B},                 // 12345678 / 100
      {536870911.0, 0x7FFFFFFE},               // 2^29 - 1, the largest integer
      {-536870912.0, 0x80000002},              // -2^29, the smallest
      {536870912.0, 0x41C00000},               // 2^29: past the integers, a short double
      {-0.0, 0x80000000},                      // the integer 0 would lose the sign
      {1234567890.0, std::nullopt},            // too many bits for either form
      {1e-300, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RkOf(c.value), c.rk);
    if (c.rk) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(RkValue(*c.rk)), std::bit_cast<std::uint64_t>(c.value));
    }
  }
  EXPECT_EQ(RkInteger(-32768), 0xFFFE0002u);
}

TEST(Biff8Records, Cells) {
  EXPECT_EQ(Framed(Rk{{5, 0, 18}, RkInteger(2000)}), Hex("7e 02 0a 00 05 00 00 00 12 00 42 1f 00 00"));
  EXPECT_EQ(Framed(Rk{{0, 0, 16}, RkInteger(-1)}), Hex("7e 02 0a 00 00 00 00 00 10 00 fe ff ff ff"));
  EXPECT_EQ(Framed(Rk{{0, 0, 16}, RkInteger(-32768)}), Hex("7e 02 0a 00 00 00 00 00 10 00 02 00 fe ff"));
  const MulRk::Cell three[] = {{16, 0x00000002}, {17, 0x3FF80000}, {16, 0x00000007}};  // 0, 1.5, 0.01
  EXPECT_EQ(Framed(MulRk{3, 1, three}), Hex("bd 00 18 00 03 00 01 00 10 00 02 00 00 00 11 00 00 00 f8 3f 10 00 07 00 00 00 03 00"));
  EXPECT_EQ(Framed(Number{{6, 0, 19}, 12123.456}), Hex("03 02 0e 00 06 00 00 00 13 00 7d 3f 35 5e ba ad c7 40"));
  EXPECT_EQ(Framed(LabelSst{{0, 0, 16}, 0}), Hex("fd 00 0a 00 00 00 00 00 10 00 00 00 00 00"));
  EXPECT_EQ(Framed(LabelSst{{65535, 255, 4015}, 70000}), Hex("fd 00 0a 00 ff ff ff 00 af 0f 70 11 01 00"));
}

// FORMULA: cell, cached value, flags, an empty chn, the token count and the
// tokens; each kind of cached value; STRING after a string result.
TEST(Biff8Records, FormulaAndString) {
  const std::uint8_t one_plus_two[] = {0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03};  // PtgInt 1, PtgInt 2, PtgAdd
  const char* const tail = " 01 00 00 00 00 00 07 00 1e 01 00 1e 02 00 03";
  const struct {
    FormulaValue value;
    const char* bytes;
  } cases[] = {
      {FormulaValue::Number(3.0), "00 00 00 00 00 00 08 40"},
      {FormulaValue::String(), "00 00 00 00 00 00 ff ff"},
      {FormulaValue::Boolean(true), "01 00 01 00 00 00 ff ff"},
      {FormulaValue::Error(0x07), "02 00 07 00 00 00 ff ff"},
      {FormulaValue::Empty(), "03 00 00 00 00 00 ff ff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Framed(Formula{{1, 2, 16}, c.value, Formula::kAlwaysCalc, one_plus_two}),
              Hex(std::string("06 00 1d 00 01 00 02 00 10 00 ") + c.bytes + tail));
    EXPECT_EQ(c.value.is_string(), c.value.bits == FormulaValue::String().bits);
  }
  EXPECT_EQ(Framed(String{AsciiString("ab")}), Hex("07 02 05 00 02 00 00 61 62"));
}

TEST(Biff8Records, RowRecords) {
  EXPECT_EQ(Framed(Row{0, 0, 1, 600, true}), Hex("08 02 10 00 00 00 00 00 01 00 58 02 00 00 00 00 40 01 0f 00"));
  // Cells but no height of its own: the default height, without the set-by-hand bit.
  EXPECT_EQ(Framed(Row{9, 2, 256, 280, false}), Hex("08 02 10 00 09 00 02 00 00 01 18 01 00 00 00 00 00 01 0f 00"));
}

TEST(Biff8Records, DbCellAndIndex) {
  const std::array<std::uint16_t, 2> starts = {20, 14};
  EXPECT_EQ(Framed(DbCell{68, starts}), Hex("d7 00 08 00 44 00 00 00 14 00 0e 00"));
  const std::array<std::uint32_t, 2> dbcells = {0x1234, 0x56789A};
  EXPECT_EQ(Framed(Index{3, 40, 0x0600, dbcells}),
            Hex("0b 02 18 00 00 00 00 00 03 00 00 00 28 00 00 00 00 06 00 00 34 12 00 00 9a 78 56 00"));
}

TEST(Biff8Records, SheetSettings) {
  EXPECT_EQ(Framed(DefaultRowHeight{true, 280}), Hex("25 02 04 00 01 00 18 01"));
  EXPECT_EQ(Framed(DefaultRowHeight{false, 255}), Hex("25 02 04 00 00 00 ff 00"));
  const std::array<std::uint16_t, 2> breaks = {9, 19};
  EXPECT_EQ(Framed(HorizontalPageBreaks{breaks}), Hex("1b 00 0e 00 02 00 09 00 00 00 ff 00 13 00 00 00 ff 00"));
  EXPECT_EQ(Framed(Double{number::kLeftMargin, 1.5}), Hex("26 00 08 00 00 00 00 00 00 00 f8 3f"));
  EXPECT_EQ(Framed(biff8::Setup{}), Hex("a1 00 22 00 00 00 64 00 01 00 01 00 01 00 06 00 00 00 00 00 "
                                 "00 00 00 00 00 00 e0 3f 00 00 00 00 00 00 e0 3f 01 00"));
  EXPECT_EQ(Framed(Guts{}), Hex("80 00 08 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(Framed(ColInfo{0, 4, 18 * 256}), Hex("7d 00 0c 00 00 00 04 00 00 12 0f 00 02 00 00 00"));
  EXPECT_EQ(Framed(Dimensions{}), Hex("00 02 0e 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(Framed(Dimensions{0, 65536, 0, 256}), Hex("00 02 0e 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00"));
  EXPECT_EQ(Framed(Window2{}), Hex("3e 02 12 00 b6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(Biff8Records, HeaderAndFooterStrings) {
  EXPECT_EQ(Framed(HeaderFooter{number::kHeader, AsciiString("BIFF")}), Concat({Hex("14 00 07 00 04 00 00"), Ascii("BIFF")}));
  // None: an empty body.
  EXPECT_EQ(Framed(HeaderFooter{number::kFooter, StringBytes{}}), Hex("15 00 00 00"));
  UnicodeText text(16);
  ASSERT_TRUE(text.Encode("\xE2\x82\xAC" "a"));  // euro sign forces two bytes a character
  const StoredString stored(text);
  EXPECT_EQ(Framed(HeaderFooter{number::kHeader, stored.view()}), Hex("14 00 07 00 02 00 01 ac 20 61 00"));
}

TEST(Biff8Records, ExtSst) {
  const std::array<ExtSstEntry, 1> buckets = {{{0x04F7, 12}}};
  EXPECT_EQ(Framed(ExtSst{8, buckets}), Hex("ff 00 0a 00 08 00 f7 04 00 00 0c 00 00 00"));
}

TEST(Biff8UnicodeText, OneByteFormOnlyBelowU0100) {
  struct Case {
    const char* utf8;
    std::size_t units;
    bool compressed;
    const char* characters;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9", 4, true, "43 61 66 e9"},                     // é is U+00E9: Latin-1, not Windows-1252
      {"\xC3\xBF", 1, true, "ff"},                                 // U+00FF, the last one-byte character
      {"\xC4\x80", 1, false, "00 01"},                             // U+0100
      {"\xE6\x97\xA5", 1, false, "e5 65"},                         // 日
      {"\xF0\x9D\x84\x9E", 2, false, "34 d8 1e dd"},               // U+1D11E: a surrogate pair, counted 2
      {"", 0, true, ""},
  };
  for (const Case& c : cases) {
    UnicodeText text(8);
    ASSERT_TRUE(text.Encode(c.utf8)) << c.utf8;
    EXPECT_EQ(text.size(), c.units) << c.utf8;
    EXPECT_EQ(text.compressed(), c.compressed) << c.utf8;
    Bytes out(text.character_bytes());
    text.PutCharacters(out.data(), 0, text.size());
    EXPECT_EQ(out, Hex(c.characters)) << c.utf8;
  }
}

TEST(Biff8UnicodeText, RefusesMalformedAndTooLong) {
  UnicodeText text(3);
  EXPECT_FALSE(text.Encode("\xC3"));            // truncated
  EXPECT_FALSE(text.Encode("\xED\xA0\x80"));    // a surrogate
  EXPECT_FALSE(text.Encode("\xC0\xAF"));        // overlong
  EXPECT_FALSE(text.Encode("abcd"));            // 4 units in room for 3
  EXPECT_FALSE(text.Encode("ab\xF0\x9D\x84\x9E"));  // the pair needs units 3 and 4
  EXPECT_EQ(text.size(), 0u);
  EXPECT_TRUE(text.Encode("a\xF0\x9D\x84\x9E"));
  EXPECT_EQ(text.size(), 3u);
}

}  // namespace
}  // namespace folharo::biff8
