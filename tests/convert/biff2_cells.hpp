#pragma once
// Reads back the cells of a BIFF2 worksheet file: enough of the format to
// check what folharo-convert wrote (INTEGER, NUMBER, LABEL, COLWIDTH, HEADER,
// FOOTER, PROTECT, FILEPASS).

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folharo::convert::testing {

struct Biff2Cell {
  enum class Type { kInteger, kNumber, kText } type;
  double number = 0;
  std::string text;  // Windows-1252 bytes
  std::uint8_t format = 0;  // the format index, bits 0-5 of the second attribute byte
  std::uint8_t font = 0;    // 0..3
};

struct Biff2Sheet {
  bool valid = false;  // BOF first, EOF last, every record whole
  std::map<std::pair<int, int>, Biff2Cell> cells;  // (row, column) from 1
  std::map<int, double> widths;                    // column from 1 -> characters
  std::optional<std::string> header, footer;
  bool protect = false;
  bool file_password = false;
  int max_row = 0, max_column = 0;
};

inline Biff2Sheet ReadBiff2(const std::vector<std::uint8_t>& bytes) {
  Biff2Sheet sheet;
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
  std::size_t at = 0;
  bool first = true;
  bool ended = false;
  bool obfuscated = false;  // after FILEPASS the bodies are scrambled: only the framing is read
  while (at + 4 <= bytes.size() && !ended) {
    const std::uint16_t number = u16(at);
    const std::uint16_t length = u16(at + 2);
    const std::size_t body = at + 4;
    if (body + length > bytes.size()) return sheet;
    if (first && number != 0x0009) return sheet;
    first = false;
    const auto cell_at = [&](Biff2Cell::Type type) -> Biff2Cell& {
      const int row = u16(body) + 1, column = u16(body + 2) + 1;
      sheet.max_row = std::max(sheet.max_row, row);
      sheet.max_column = std::max(sheet.max_column, column);
      Biff2Cell& cell = sheet.cells[{row, column}];
      cell.type = type;
      cell.format = bytes[body + 5] & 0x3F;
      cell.font = bytes[body + 5] >> 6;
      return cell;
    };
    switch (obfuscated && number != 0x000A ? 0 : number) {
      case 0x0002: cell_at(Biff2Cell::Type::kInteger).number = u16(body + 7); break;
      case 0x0003: {
        double value;
        std::uint64_t bits = 0;
        for (int k = 7; k >= 0; --k) bits = (bits << 8) | bytes[body + 7 + static_cast<std::size_t>(k)];
        std::memcpy(&value, &bits, sizeof value);
        cell_at(Biff2Cell::Type::kNumber).number = value;
        break;
      }
      case 0x0004: {
        Biff2Cell& cell = cell_at(Biff2Cell::Type::kText);
        if (length < 8 || bytes[body + 7] != length - 8u) return sheet;  // the text fills the body
        cell.text.assign(reinterpret_cast<const char*>(&bytes[body + 8]), bytes[body + 7]);
        break;
      }
      case 0x0024:  // COLWIDTH
        for (int c = bytes[body]; c <= bytes[body + 1]; ++c) sheet.widths[c + 1] = u16(body + 2) / 256.0;
        break;
      case 0x0014: sheet.header.emplace(reinterpret_cast<const char*>(&bytes[body + 1]), bytes[body]); break;
      case 0x0015: sheet.footer.emplace(reinterpret_cast<const char*>(&bytes[body + 1]), bytes[body]); break;
      case 0x0012: sheet.protect = u16(body) == 1; break;
      case 0x002F:
        sheet.file_password = true;
        obfuscated = true;
        break;
      case 0x000A: ended = true; break;
      default: break;
    }
    at = body + length;
  }
  sheet.valid = ended && at == bytes.size();
  return sheet;
}

}  // namespace folharo::convert::testing
