#pragma once
// The file one press writes, built record by record from the layout of the
// sample worksheet: 56 records, 904 bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/bytes.hpp"

namespace folharo::testing {

struct SampleRecord {
  std::uint16_t number;
  std::size_t body_length;  // as the layout states it; checked against the body
  Bytes body;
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

// The 56 records in file order.
inline std::vector<SampleRecord> SampleRecords() {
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
