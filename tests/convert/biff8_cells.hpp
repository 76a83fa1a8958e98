#pragma once
// Reads back the sheets of a BIFF8 workbook that folharo-convert wrote: their
// names, texts (LABELSST through a shared-string table held in one SST
// record), numbers (NUMBER, RK, MULRK), column widths, frozen rows and the
// columns of a filter. Enough to check rows and values; formats are left to
// the real readers.

#include <algorithm>
#include <cstdint>
#include <iterator>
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
  std::string name;
  std::map<std::pair<int, int>, std::variant<double, std::string>> cells;  // (row, column) from 1
  int max_row = 0;
  // Each cell's number format ("General", "0%", "dd/ mmm yy"...), with " bold" when its font is.
  std::map<std::pair<int, int>, std::string> looks;
  std::map<int, int> widths;  // COLINFO: column from 1, width in 1/256 of a character
  int frozen_rows = 0;        // PANE's top rows, when WINDOW2 says the panes are frozen
  bool window_frozen = false;
  int filter_columns = 0;     // AUTOFILTERINFO's count; 0 without one
  std::string header;         // HEADER's text (ASCII)
  bool protect = false;       // PROTECT says so
};

struct Biff8Book {
  std::string error;  // empty when the file was read
  std::vector<Biff8Sheet> sheets;
  // The _FilterDatabase names, "sheet N rows A-B columns C-D" (from 1), of an area formula.
  std::vector<std::string> filter_names;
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

inline Biff8Book ReadBiff8Book(const std::vector<std::uint8_t>& file) {
  namespace check = folharo::testing::biff8_check;
  Biff8Book book;
  const check::Container container = check::ReadContainer(file);
  if (!container.error.empty()) {
    book.error = container.error;
    return book;
  }
  const std::vector<std::uint8_t>& s = container.stream;
  const auto u16 = [&](std::size_t at) { return check::U16(s, at); };
  const auto u32 = [&](std::size_t at) { return check::U32(s, at); };
  std::vector<std::string> strings;
  std::vector<std::string> names;  // BOUNDSHEET's, in order
  std::vector<bool> bold_fonts;                // FONT records in order
  std::map<int, std::string> formats;          // FORMAT records by number
  std::vector<std::pair<int, int>> xf_styles;  // XF: font, format
  Biff8Sheet* sheet = nullptr;
  const auto look = [&](int row, int column, std::size_t xf) {
    std::string text = "<bad XF>";
    if (xf < xf_styles.size()) {
      const auto [font, format] = xf_styles[xf];
      const auto named = formats.find(format);
      text = format == 0 ? "General" : named != formats.end() ? named->second : "built-in " + std::to_string(format);
      const std::size_t font_record = static_cast<std::size_t>(font >= 4 ? font - 1 : font);  // there is no font 4
      if (font_record < bold_fonts.size() && bold_fonts[font_record]) text += " bold";
    }
    sheet->looks[{row, column}] = text;
  };
  const auto put = [&](std::size_t body, std::variant<double, std::string> value) {
    const int row = u16(body) + 1;
    sheet->cells[{row, u16(body + 2) + 1}] = std::move(value);
    look(row, u16(body + 2) + 1, u16(body + 4));
    sheet->max_row = std::max(sheet->max_row, row);
  };
  for (std::size_t at = 0; at + 4 <= s.size();) {
    const std::uint16_t number = u16(at);
    const std::size_t length = u16(at + 2);
    const std::size_t body = at + 4;
    if (number == 0 && length == 0) break;  // the zeros after the last EOF
    constexpr std::uint16_t kSheetRecords[] = {0x00FD, 0x0203, 0x027E, 0x00BD, 0x007D, 0x0041,
                                               0x023E, 0x009D, 0x0012, 0x0014};
    if (!sheet && std::find(std::begin(kSheetRecords), std::end(kSheetRecords), number) != std::end(kSheetRecords)) {
      at = body + length;
      continue;
    }
    switch (number) {
      case 0x0031: bold_fonts.push_back(u16(body + 6) >= 700); break;  // FONT: bls, the weight
      case 0x041E: {  // FORMAT: number, then the text's count, option byte and characters
        std::string text;
        for (std::size_t c = 0; c < u16(body + 2); ++c) {
          text += static_cast<char>(s[body + 4] & 1 ? u16(body + 5 + 2 * c) : s[body + 5 + c]);
        }
        formats[u16(body)] = text;
        break;
      }
      case 0x00E0: xf_styles.emplace_back(u16(body), u16(body + 2)); break;  // XF: font, format
      case 0x0809:  // BOF: a worksheet's starts a sheet
        if (u16(body + 2) == 0x0010) {
          book.sheets.emplace_back();
          sheet = &book.sheets.back();
          if (book.sheets.size() <= names.size()) sheet->name = names[book.sheets.size() - 1];
        }
        break;
      case 0x0085: {  // BOUNDSHEET: offset, state, type, then the name's count, option byte and characters
        const std::size_t count = s[body + 6];
        std::string name;
        for (std::size_t c = 0; c < count; ++c) {
          const unsigned unit = s[body + 7] & 1 ? u16(body + 8 + 2 * c) : s[body + 8 + c];
          name += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        names.push_back(name);
        break;
      }
      case 0x0018:  // NAME: a built-in one (bit 5) whose one-byte name 0x0D is _FilterDatabase
        if ((u16(body) & 0x0020) && s[body + 3] == 1 && s[body + 15] == 0x0D && s[body + 16] == 0x3B) {
          const std::size_t area = body + 17 + 2;  // after PtgArea3d and its EXTERNSHEET index
          book.filter_names.push_back("sheet " + std::to_string(u16(body + 8)) + " rows " +
                                      std::to_string(u16(area) + 1) + "-" + std::to_string(u16(area + 2) + 1) +
                                      " columns " + std::to_string((u16(area + 4) & 0xFF) + 1) + "-" +
                                      std::to_string((u16(area + 6) & 0xFF) + 1));
        }
        break;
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
          sheet->cells[{row, first + static_cast<int>(k)}] = RkValue(u32(body + 4 + 6 * k + 2));
          look(row, first + static_cast<int>(k), u16(body + 4 + 6 * k));
        }
        sheet->max_row = std::max(sheet->max_row, row);
        break;
      }
      case 0x007D:  // COLINFO: first and last column, width
        for (int c = u16(body); c <= u16(body + 2); ++c) sheet->widths[c + 1] = u16(body + 4);
        break;
      case 0x0041: sheet->frozen_rows = u16(body + 2); break;  // PANE: x, y (the rows above the split)
      case 0x023E: sheet->window_frozen = u16(body) & 0x0008; break;  // WINDOW2's fFrozen
      case 0x009D: sheet->filter_columns = u16(body); break;           // AUTOFILTERINFO
      case 0x0012: sheet->protect = u16(body) == 1; break;             // PROTECT
      case 0x0014:  // HEADER: empty, or the text's count, option byte and characters
        for (std::size_t c = 0; length > 0 && c < u16(body); ++c) {
          sheet->header += static_cast<char>(s[body + 2] & 1 ? u16(body + 3 + 2 * c) : s[body + 3 + c]);
        }
        break;
      default: break;
    }
    at = body + length;
  }
  return book;
}

// The one sheet of a file of one sheet.
inline Biff8Sheet ReadBiff8(const std::vector<std::uint8_t>& file) {
  Biff8Book book = ReadBiff8Book(file);
  if (!book.error.empty() || book.sheets.empty()) {
    Biff8Sheet failed;
    failed.error = book.error.empty() ? "no worksheet" : book.error;
    return failed;
  }
  return std::move(book.sheets.front());
}

}  // namespace folharo::convert::testing
