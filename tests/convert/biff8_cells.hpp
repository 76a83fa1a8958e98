#pragma once
// Reads back the cells of a BIFF8 workbook that folharo-convert wrote: its
// texts (LABELSST through a shared-string table held in one SST record) and
// numbers (NUMBER, RK, MULRK). Enough to check rows and values; formats are
// left to the real readers.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/biff8_file_check.hpp"

namespace folharo::convert::testing {

struct Biff8Sheet {
  std::string error;  // empty when the file was read
  std::map<std::pair<int, int>, std::variant<double, std::string>> cells;  // (row, column) from 1
  int max_row = 0;
};

inline double RkValue(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return rk & 1 ? value / 100 : value;
}

inline Biff8Sheet ReadBiff8(const std::vector<std::uint8_t>& file) {
  namespace check = folharo::testing::biff8_check;
  Biff8Sheet sheet;
  const check::Container container = check::ReadContainer(file);
  if (!container.error.empty()) {
    sheet.error = container.error;
    return sheet;
  }
  const std::vector<std::uint8_t>& s = container.stream;
  const auto u16 = [&](std::size_t at) { return check::U16(s, at); };
  const auto u32 = [&](std::size_t at) { return check::U32(s, at); };
  std::vector<std::string> strings;
  const auto put = [&](std::size_t body, std::variant<double, std::string> value) {
    const int row = u16(body) + 1;
    sheet.cells[{row, u16(body + 2) + 1}] = std::move(value);
    sheet.max_row = std::max(sheet.max_row, row);
  };
  for (std::size_t at = 0; at + 4 <= s.size();) {
    const std::uint16_t number = u16(at);
    const std::size_t length = u16(at + 2);
    const std::size_t body = at + 4;
    if (number == 0 && length == 0) break;  // the zeros after the last EOF
    switch (number) {
      case 0x00FC: {  // SST: 8-bit or 16-bit strings without rich text or extensions
        const std::uint32_t unique = u32(body + 4);
        std::size_t p = body + 8;
        for (std::uint32_t k = 0; k < unique && p + 3 <= body + length; ++k) {
          const std::size_t count = u16(p);
          const bool wide = s[p + 2] & 1;
          p += 3;
          std::string text;
          for (std::size_t c = 0; c < count; ++c) {
            const unsigned unit = wide ? u16(p + 2 * c) : s[p + c];
            text += unit < 0x80 ? static_cast<char>(unit) : '?';  // the tests use ASCII texts
          }
          p += count * (wide ? 2 : 1);
          strings.push_back(text);
        }
        break;
      }
      case 0x00FD:
        put(body, u32(body + 6) < strings.size() ? strings[u32(body + 6)] : std::string("<bad index>"));
        break;
      case 0x0203: {
        double value;
        std::uint64_t bits = 0;
        for (int k = 7; k >= 0; --k) bits = (bits << 8) | s[body + 6 + static_cast<std::size_t>(k)];
        std::memcpy(&value, &bits, sizeof value);
        put(body, value);
        break;
      }
      case 0x027E: put(body, RkValue(u32(body + 6))); break;
      case 0x00BD: {  // MULRK: row, first column, (xf, rk) each, last column
        const int row = u16(body) + 1;
        const int first = u16(body + 2) + 1;
        const std::size_t count = (length - 6) / 6;
        for (std::size_t k = 0; k < count; ++k) {
          sheet.cells[{row, first + static_cast<int>(k)}] = RkValue(u32(body + 4 + 6 * k + 2));
        }
        sheet.max_row = std::max(sheet.max_row, row);
        break;
      }
      default: break;
    }
    at = body + length;
  }
  return sheet;
}

}  // namespace folharo::convert::testing
