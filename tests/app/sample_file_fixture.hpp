#pragma once
// The file one press writes: its bytes whole (66 records, 982 bytes), and the
// 56 records of the sample's base layout, which has no CODEPAGE and no XF
// records, so that a test can show exactly what those add.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace folharo::testing {

struct SampleRecord {
  std::uint16_t number;
  std::size_t body_length;  // as the layout states it; checked against the body
  Bytes body;
  bool operator==(const SampleRecord&) const = default;
};

class BodyBuilder {
 public:
  BodyBuilder& U8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  BodyBuilder& U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  BodyBuilder& Double(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int shift = 0; shift < 64; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(bits >> shift));
    return *this;
  }
  // A length byte, then one byte per (ASCII) character.
  BodyBuilder& ShortText(std::string_view text) {
    U8(static_cast<std::uint8_t>(text.size()));
    for (const char c : text) bytes_.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  // Row and column as stored, from 0, then the three attribute bytes.
  BodyBuilder& Cell(std::uint16_t row, std::uint8_t hidden_locked, std::uint8_t format_font, std::uint8_t alignment) {
    return U16(row).U16(0).U8(hidden_locked).U8(format_font).U8(alignment);
  }
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

inline BodyBuilder Body() { return {}; }

inline constexpr std::string_view kBuiltInFormats[24] = {
    "General", "0", "0.00", "#,##0", "#,##0.00",
    "#,##0 \"$\";-#,##0 \"$\"", "#,##0 \"$\";[Red]-#,##0 \"$\"",
    "#,##0.00 \"$\";-#,##0.00 \"$\"", "#,##0.00 \"$\";[Red]-#,##0.00 \"$\"",
    "0%", "0.00%", "0.00E+00", "dd/mm/yy", "dd/ mmm yy", "dd/ mmm", "mmm yy",
    "h:mm AM/PM", "h:mm:ss AM/PM", "hh:mm", "hh:mm:ss", "dd/mm/yy hh:mm", "##0.0E+0", "mm:ss", "@"};
inline constexpr std::size_t kFormatBodyLengths[24] = {8, 2, 5, 6, 9, 21, 26, 27, 32, 3, 6, 9,
                                                       9, 11, 8, 7, 11, 14, 6, 9, 15, 9, 6, 2};

// The 56 records of the base layout in file order.
inline std::vector<SampleRecord> BaseSampleRecords() {
  std::vector<SampleRecord> records;
  records.push_back({0x0009, 4, Body().U16(2).U16(0x0010).Take()});  // BOF, worksheet
  records.push_back({0x001F, 2, Body().U16(23).Take()});             // FORMATCOUNT
  for (std::size_t i = 0; i < 24; ++i) {
    records.push_back({0x001E, kFormatBodyLengths[i], Body().ShortText(kBuiltInFormats[i]).Take()});
  }
  records.push_back({0x002B, 2, Body().U16(0).Take()});  // PRINTGRIDLINES off
  for (const std::uint16_t margin : {0x0028, 0x0026, 0x0027, 0x0029}) {  // top, left, right, bottom
    records.push_back({margin, 8, Body().Double(1.5).Take()});
  }
  records.push_back({0x0025, 2, Body().U16(280).Take()});  // DEFAULTROWHEIGHT
  for (const std::uint8_t flags : {0, 1, 5}) {
    records.push_back({0x0031, 10, Body().U16(200).U8(flags).U8(0).ShortText("Arial").Take()});
  }
  records.push_back({0x0031, 12, Body().U16(320).U8(3).U8(0).ShortText("Courier").Take()});
  records.push_back({0x0024, 4, Body().U8(0).U8(4).U16(4608).Take()});  // COLWIDTH
  for (const std::uint16_t row : {0, 1}) {
    records.push_back({0x0008, 16, Body().U16(row).U16(0).U16(256).U16(600).U16(0).U8(0).U16(0).U8(0).U8(0).U8(0).Take()});
  }
  records.push_back({0x0014, 13, Body().ShortText("BIFF 2.1 API").Take()});
  records.push_back({0x0015, 27, Body().ShortText("Tobrenn - Excel BIFF Class").Take()});
  records.push_back({0x0004, 24, Body().Cell(0, 0x00, 0xC0, 0x01).ShortText("Quarterly Report").Take()});
  records.push_back({0x0004, 28, Body().Cell(1, 0x00, 0x40, 0x01).ShortText("Cool Guy Corporation").Take()});
  records.push_back({0x0002, 9, Body().Cell(5, 0x00, 0x03, 0x01).U16(2000).Take()});
  records.push_back({0x0003, 15, Body().Cell(6, 0x00, 0x44, 0xC3).Double(12123.456).Take()});
  records.push_back({0x0004, 29, Body().Cell(7, 0x00, 0x80, 0x01).ShortText("This is a test string").Take()});
  records.push_back({0x0004, 27, Body().Cell(8, 0x40, 0xC0, 0x01).ShortText("This cell is locked").Take()});
  records.push_back({0x0004, 9, Body().Cell(9, 0x00, 0x00, 0x04).ShortText("F").Take()});
  records.push_back({0x0004, 50,
                     Body().Cell(10, 0x80, 0x00, 0x02).ShortText("If this were a formula it would be hidden!").Take()});
  std::uint16_t row = 14;
  for (const double serial : {36906.0, 36525.0, 37347.0, 36089.0}) {
    records.push_back({0x0003, 15, Body().Cell(row++, 0x00, 0x0C, 0x02).Double(serial).Take()});
  }
  records.push_back({0x0012, 2, Body().U16(0).Take()});                  // PROTECT off
  records.push_back({0x001B, 6, Body().U16(2).U16(9).U16(19).Take()});   // HORIZONTALPAGEBREAKS
  records.push_back({0x000A, 0, {}});                                    // EOF
  return records;
}

// The whole file, one record per line: the base layout with CODEPAGE after
// BOF and an XF record before the first cell of each attribute set.
inline constexpr std::string_view kSampleFileHex =
    "09 00 04 00 02 00 10 00 "  // 1 BOF
    "42 00 02 00 E4 04 "  // 2 CODEPAGE 1252
    "1F 00 02 00 17 00 "  // 3 FORMATCOUNT
    "1E 00 08 00 07 47 65 6E 65 72 61 6C "  // 4 FORMAT 0
    "1E 00 02 00 01 30 "  // 5 FORMAT 1
    "1E 00 05 00 04 30 2E 30 30 "  // 6 FORMAT 2
    "1E 00 06 00 05 23 2C 23 23 30 "  // 7 FORMAT 3
    "1E 00 09 00 08 23 2C 23 23 30 2E 30 30 "  // 8 FORMAT 4
    "1E 00 15 00 14 23 2C 23 23 30 20 22 24 22 3B 2D 23 2C 23 23 30 20 22 24 "  // 9 FORMAT 5
    "22 "
    "1E 00 1A 00 19 23 2C 23 23 30 20 22 24 22 3B 5B 52 65 64 5D 2D 23 2C 23 "  // 10 FORMAT 6
    "23 30 20 22 24 22 "
    "1E 00 1B 00 1A 23 2C 23 23 30 2E 30 30 20 22 24 22 3B 2D 23 2C 23 23 30 "  // 11 FORMAT 7
    "2E 30 30 20 22 24 22 "
    "1E 00 20 00 1F 23 2C 23 23 30 2E 30 30 20 22 24 22 3B 5B 52 65 64 5D 2D "  // 12 FORMAT 8
    "23 2C 23 23 30 2E 30 30 20 22 24 22 "
    "1E 00 03 00 02 30 25 "  // 13 FORMAT 9
    "1E 00 06 00 05 30 2E 30 30 25 "  // 14 FORMAT 10
    "1E 00 09 00 08 30 2E 30 30 45 2B 30 30 "  // 15 FORMAT 11
    "1E 00 09 00 08 64 64 2F 6D 6D 2F 79 79 "  // 16 FORMAT 12
    "1E 00 0B 00 0A 64 64 2F 20 6D 6D 6D 20 79 79 "  // 17 FORMAT 13
    "1E 00 08 00 07 64 64 2F 20 6D 6D 6D "  // 18 FORMAT 14
    "1E 00 07 00 06 6D 6D 6D 20 79 79 "  // 19 FORMAT 15
    "1E 00 0B 00 0A 68 3A 6D 6D 20 41 4D 2F 50 4D "  // 20 FORMAT 16
    "1E 00 0E 00 0D 68 3A 6D 6D 3A 73 73 20 41 4D 2F 50 4D "  // 21 FORMAT 17
    "1E 00 06 00 05 68 68 3A 6D 6D "  // 22 FORMAT 18
    "1E 00 09 00 08 68 68 3A 6D 6D 3A 73 73 "  // 23 FORMAT 19
    "1E 00 0F 00 0E 64 64 2F 6D 6D 2F 79 79 20 68 68 3A 6D 6D "  // 24 FORMAT 20
    "1E 00 09 00 08 23 23 30 2E 30 45 2B 30 "  // 25 FORMAT 21
    "1E 00 06 00 05 6D 6D 3A 73 73 "  // 26 FORMAT 22
    "1E 00 02 00 01 40 "  // 27 FORMAT 23
    "2B 00 02 00 00 00 "  // 28 PRINTGRIDLINES
    "28 00 08 00 00 00 00 00 00 00 F8 3F "  // 29 TOPMARGIN
    "26 00 08 00 00 00 00 00 00 00 F8 3F "  // 30 LEFTMARGIN
    "27 00 08 00 00 00 00 00 00 00 F8 3F "  // 31 RIGHTMARGIN
    "29 00 08 00 00 00 00 00 00 00 F8 3F "  // 32 BOTTOMMARGIN
    "25 00 02 00 18 01 "  // 33 DEFAULTROWHEIGHT
    "31 00 0A 00 C8 00 00 00 05 41 72 69 61 6C "  // 34 FONT
    "31 00 0A 00 C8 00 01 00 05 41 72 69 61 6C "  // 35 FONT
    "31 00 0A 00 C8 00 05 00 05 41 72 69 61 6C "  // 36 FONT
    "31 00 0C 00 40 01 03 00 07 43 6F 75 72 69 65 72 "  // 37 FONT
    "24 00 04 00 00 04 00 12 "  // 38 COLWIDTH
    "08 00 10 00 00 00 00 00 00 01 58 02 00 00 00 00 00 00 00 00 "  // 39 ROW
    "08 00 10 00 01 00 00 00 00 01 58 02 00 00 00 00 00 00 00 00 "  // 40 ROW
    "14 00 0D 00 0C 42 49 46 46 20 32 2E 31 20 41 50 49 "  // 41 HEADER
    "15 00 1B 00 1A 54 6F 62 72 65 6E 6E 20 2D 20 45 78 63 65 6C 20 42 49 46 "  // 42 FOOTER
    "46 20 43 6C 61 73 73 "
    "43 00 04 00 03 00 00 01 "  // 43 XF 0
    "04 00 18 00 00 00 00 00 00 C0 01 10 51 75 61 72 74 65 72 6C 79 20 52 65 "  // 44 LABEL, row 0, XF 0
    "70 6F 72 74 "
    "43 00 04 00 01 00 00 01 "  // 45 XF 1
    "04 00 1C 00 01 00 00 00 01 40 01 14 43 6F 6F 6C 20 47 75 79 20 43 6F 72 "  // 46 LABEL, row 1, XF 1
    "70 6F 72 61 74 69 6F 6E "
    "43 00 04 00 00 00 03 01 "  // 47 XF 2
    "02 00 09 00 05 00 00 00 02 03 01 D0 07 "  // 48 INTEGER, row 5, XF 2
    "43 00 04 00 01 00 04 C3 "  // 49 XF 3
    "03 00 0F 00 06 00 00 00 03 44 C3 7D 3F 35 5E BA AD C7 40 "  // 50 NUMBER, row 6, XF 3
    "43 00 04 00 02 00 00 01 "  // 51 XF 4
    "04 00 1D 00 07 00 00 00 04 80 01 15 54 68 69 73 20 69 73 20 61 20 74 65 "  // 52 LABEL, row 7, XF 4
    "73 74 20 73 74 72 69 6E 67 "
    "43 00 04 00 03 40 40 01 "  // 53 XF 5
    "04 00 1B 00 08 00 00 00 45 C0 01 13 54 68 69 73 20 63 65 6C 6C 20 69 73 "  // 54 LABEL, row 8, XF 5
    "20 6C 6F 63 6B 65 64 "
    "43 00 04 00 00 00 00 04 "  // 55 XF 6
    "04 00 09 00 09 00 00 00 06 00 04 01 46 "  // 56 LABEL, row 9, XF 6
    "43 00 04 00 00 80 80 02 "  // 57 XF 7
    "04 00 32 00 0A 00 00 00 87 00 02 2A 49 66 20 74 68 69 73 20 77 65 72 65 "  // 58 LABEL, row 10, XF 7
    "20 61 20 66 6F 72 6D 75 6C 61 20 69 74 20 77 6F 75 6C 64 20 62 65 20 68 "
    "69 64 64 65 6E 21 "
    "43 00 04 00 00 00 0C 02 "  // 59 XF 8
    "03 00 0F 00 0E 00 00 00 08 0C 02 00 00 00 00 40 05 E2 40 "  // 60 NUMBER, row 14, XF 8
    "03 00 0F 00 0F 00 00 00 08 0C 02 00 00 00 00 A0 D5 E1 40 "  // 61 NUMBER, row 15, XF 8
    "03 00 0F 00 10 00 00 00 08 0C 02 00 00 00 00 60 3C E2 40 "  // 62 NUMBER, row 16, XF 8
    "03 00 0F 00 11 00 00 00 08 0C 02 00 00 00 00 20 9F E1 40 "  // 63 NUMBER, row 17, XF 8
    "12 00 02 00 00 00 "  // 64 PROTECT
    "1B 00 06 00 02 00 09 00 13 00 "  // 65 HORIZONTALPAGEBREAKS
    "0A 00 00 00 "  // 66 EOF
    "";

inline Bytes SampleFile() { return Hex(kSampleFileHex); }

// The records of SampleFile, in file order.
inline std::vector<SampleRecord> SampleRecords() {
  const Bytes file = SampleFile();
  std::vector<SampleRecord> records;
  std::size_t at = 0;
  while (at + 4 <= file.size()) {
    const auto number = static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
    const std::size_t length = file[at + 2] | file[at + 3] << 8;
    const auto body = file.begin() + static_cast<std::ptrdiff_t>(at + 4);
    EXPECT_LE(at + 4 + length, file.size());
    records.push_back({number, length, Bytes(body, body + static_cast<std::ptrdiff_t>(length))});
    at += 4 + length;
  }
  EXPECT_EQ(at, file.size());
  return records;
}

// Frames records back to back: number, body length, body.
inline Bytes Frame(const std::vector<SampleRecord>& records) {
  BodyBuilder file;
  for (const SampleRecord& record : records) {
    file.U16(record.number).U16(static_cast<std::uint16_t>(record.body.size()));
    for (const std::uint8_t byte : record.body) file.U8(byte);
  }
  return file.Take();
}

}  // namespace folharo::testing
