#pragma once
// Reads a BIFF8 workbook back for the writer's tests: the Workbook stream out
// of its compound file, its records, the shared strings and the cells, and a
// check of every offset that one record keeps of another.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.hpp"

namespace folharo::testing::biff8 {

inline std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8); }
// The high half is widened before the shift, which would otherwise overflow a signed int.
inline std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16; }

// The Workbook stream of a compound file (512-byte sectors), or `file` itself
// when it is no compound file. Empty when the container is broken.
inline Bytes WorkbookStream(const Bytes& file) {
  // The constant is the signature D0 CF 11 E0 read as a little-endian number. Shorter or other
  // input is taken to be a bare stream already.
  if (file.size() < 512 || U32(file, 0) != 0xE011CFD0u) return file;
  auto sector = [&](std::uint32_t n) { return std::size_t{512} * (n + 1); };
  std::vector<std::uint32_t> fat;
  const std::uint32_t fat_sectors = U32(file, 0x2C);
  // Uses just the 109 FAT sector numbers in the header. They describe 109 * 128 sectors, about 7
  // MB, and a chain that leads beyond the loaded FAT yields an empty stream.
  for (std::uint32_t i = 0; i < fat_sectors && i < 109; ++i) {
    const std::size_t at = sector(U32(file, 0x4C + 4 * i));
    for (std::size_t k = 0; k < 128; ++k) fat.push_back(U32(file, at + 4 * k));
  }
  const std::size_t directory = sector(U32(file, 0x30));
  // Searches the first directory sector, which has room for four entries of 128 bytes.
  for (std::size_t entry = 0; entry < 4; ++entry) {
    const std::size_t at = directory + 128 * entry;
    std::string name;
    // The stored length includes the terminating zero, so i + 2 stops before it: a length of 18
    // gives the 8 letters of "Workbook". The low byte of each UTF-16 unit is enough for that
    // comparison.
    for (std::size_t i = 0; i + 2 < U16(file, at + 0x40) && i < 64; i += 2) name += static_cast<char>(file.at(at + i));
    if (name != "Workbook") continue;
    const std::uint32_t size = U32(file, at + 0x78);
    Bytes stream;
    // Runs until size bytes are collected and does not look for the end mark. If the chain ends
    // too soon, the mark is larger than any FAT index and the test below returns empty.
    for (std::uint32_t s = U32(file, at + 0x74); stream.size() < size; s = fat.at(s)) {
      if (s >= fat.size()) return {};
      stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(sector(s)),
                    file.begin() + static_cast<std::ptrdiff_t>(sector(s) + 512));
    }
    // The last sector is copied whole, so its padding is cut off here.
    stream.resize(size);
    return stream;
  }
  return {};
}

// The body is a copy and stays usable after the stream is gone.
struct Record {
  std::uint16_t number;
  Bytes body;
  std::size_t offset;  // of its head in the stream
};

// The records of the first `substreams` substreams (the globals and one sheet
// by default), up to the last one's EOF; what follows must be zeros.
inline std::vector<Record> Records(const Bytes& stream, bool* zero_padded = nullptr, int substreams = 2) {
  std::vector<Record> records;
  std::size_t at = 0;
  int eofs = 0;
  // A record whose body would pass the end stops the walk, and those before it are still returned.
  // Callers notice the cut through the missing records.
  while (eofs < substreams && at + 4 <= stream.size()) {
    const std::uint16_t number = U16(stream, at);
    const std::size_t size = U16(stream, at + 2);
    if (at + 4 + size > stream.size()) break;
    records.push_back({number, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                     stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + size)),
                       at});
    at += 4 + size;
    if (number == 0x000A) ++eofs;
  }
  if (zero_padded) {
    *zero_padded = true;
    // Starts where the walk stopped, so the non-zero bytes of a cut record also make the result
    // false.
    for (std::size_t i = at; i < stream.size(); ++i) *zero_padded = *zero_padded && stream[i] == 0;
  }
  return records;
}

// nth counts from 0 among records of that number, since the decrement runs only when the number
// matches. The pointer leads into the caller's vector and is valid only as long as that vector is
// unchanged.
inline const Record* Find(const std::vector<Record>& records, std::uint16_t number, std::size_t nth = 0) {
  for (const Record& r : records) {
    if (r.number == number && nth-- == 0) return &r;
  }
  return nullptr;
}

inline std::size_t Count(const std::vector<Record>& records, std::uint16_t number) {
  std::size_t n = 0;
  for (const Record& r : records) n += r.number == number;
  return n;
}

// A string of the BIFF8 forms as UTF-8, from its characters.
inline void AppendUtf8(std::string& out, char32_t c) {
  // The branches give one to four bytes, and the shifts bind tighter than the bit-or. For U+20AC
  // the third branch gives E2 (0x20AC >> 12 is 2), then 82, then AC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F)), out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline std::string Utf8Of(const std::vector<char16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Joins a surrogate pair and steps over its second unit: D834 DD1E gives 0x10000 + (0x34 <<
    // 10) + 0x11E = 0x1D11E. A high surrogate in the last position is passed on by itself.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    AppendUtf8(out, c);
  }
  return out;
}

// An XLUnicodeString (2-byte count) or ShortXLUnicodeString at `at`.
inline std::string StringAt(const Bytes& body, std::size_t at, bool short_count) {
  // The count is in characters, not bytes, so a wide string takes twice as many bytes.
  const std::size_t count = short_count ? body.at(at) : U16(body, at);
  at += short_count ? 1 : 2;
  const bool wide = body.at(at++) & 1;
  std::vector<char16_t> units;
  // Narrow characters are stored as the low byte of their UTF-16 unit, so they need no code page.
  for (std::size_t i = 0; i < count; ++i) units.push_back(wide ? U16(body, at + 2 * i) : body.at(at + i));
  return Utf8Of(units);
}

// total and unique are the numbers the record states, while strings holds what could really be
// read. After a problem that stops the reading, strings is shorter than unique.
struct SharedStringTable {
  std::uint32_t total = 0, unique = 0;
  std::vector<std::string> strings;
  // Per string, where its count field stands: stream offset and offset in its record (head included).
  std::vector<std::pair<std::size_t, std::size_t>> positions;
  std::vector<std::string> problems;
};

// Follows the SST over its CONTINUE records by the rules of the format: a
// string's head never splits; characters that go on in a CONTINUE record
// start it with a new option byte; a UTF-16 character never splits.
inline SharedStringTable ReadSst(const std::vector<Record>& records) {
  // Without an SST record the result is an empty table and no problem; CheckSharedStringRule is
  // the one to report that.
  SharedStringTable table;
  std::size_t first = 0;
  while (first < records.size() && records[first].number != 0x00FC) ++first;
  if (first == records.size()) return table;
  // The two 4-byte counts come first, so the first string starts at 8.
  std::size_t r = first, at = 8;
  table.total = U32(records[r].body, 0);
  table.unique = U32(records[r].body, 4);
  // Moves on even when the next record is no CONTINUE. r may then be past the end, so callers must
  // return at once on false.
  auto next_record = [&]() {
    ++r;
    at = 0;
    return r < records.size() && records[r].number == 0x003C;
  };
  for (std::uint32_t s = 0; s < table.unique; ++s) {
    // A string may begin at the start of a CONTINUE record. Its own head stands there and no extra
    // option byte is consumed, unlike a break among the characters below.
    if (at == records[r].body.size() && !next_record()) {
      table.problems.push_back("SST ends early");
      return table;
    }
    // The head is a 2-byte count and an option byte, which must lie in one record.
    if (records[r].body.size() - at < 3) {
      table.problems.push_back("a string head splits at string " + std::to_string(s));
      return table;
    }
    // Both positions count the 4-byte record head, in the form EXTSST stores them. The first
    // string of the SST thus has 4 + 8 = 12 as its place in the record.
    table.positions.push_back({records[r].offset + 4 + at, 4 + at});
    const std::size_t count = U16(records[r].body, at);
    bool wide = records[r].body[at + 2] & 1;
    // Such parts would bring further bytes that this loop does not step over, so their presence is
    // reported.
    if (records[r].body[at + 2] & 0x0C) table.problems.push_back("rich text or phonetic parts");
    at += 3;
    std::vector<char16_t> units;
    while (units.size() < count) {
      if (at == records[r].body.size()) {
        if (!next_record()) {
          table.problems.push_back("characters run past the SST");
          return table;
        }
        // The new option byte may switch the width in the middle of a string, so wide is set again
        // for the remaining characters.
        wide = records[r].body.at(at++) & 1;
      }
      const std::size_t size = wide ? 2 : 1;
      // With a single byte left and wide characters, a unit would be torn across two records.
      if (records[r].body.size() - at < size) {
        table.problems.push_back("a UTF-16 character splits");
        return table;
      }
      units.push_back(wide ? U16(records[r].body, at) : records[r].body[at]);
      at += size;
    }
    table.strings.push_back(Utf8Of(units));
  }
  // After the last string, both the current record and the CONTINUE chain must be used up. For a
  // table without strings at is still 8, so the record must hold its counts alone.
  if (at != records[r].body.size() || (r + 1 < records.size() && records[r + 1].number == 0x003C)) {
    table.problems.push_back("bytes after the last string");
  }
  return table;
}

struct Cell {
  std::uint16_t number;  // RK, MULRK (one of its cells), NUMBER, LABELSST, BOOLERR, BLANK or FORMULA
  std::uint16_t xf;
  double value;          // RK, NUMBER and a FORMULA's number; BOOLERR's value byte
  std::string text;      // LABELSST; a FORMULA's string result, from its STRING record
  bool is_error = false;  // BOOLERR
};

inline bool IsCellRecord(std::uint16_t number) {
  return number == 0x027E || number == 0x0203 || number == 0x00FD || number == 0x0205 || number == 0x0201 ||
         number == 0x0006;
}

// Whether a FORMULA's cached value is a string, which a STRING record right after it holds.
inline bool HasStringResult(const Record& formula) {
  return formula.number == 0x0006 && formula.body.size() >= 14 && formula.body[6] == 0 && U16(formula.body, 12) == 0xFFFF;
}

using Cells = std::map<std::pair<std::uint16_t, std::uint16_t>, Cell>;  // (row, column), 0-based

// Bit 1 picks a signed 30-bit integer over the top bits of a double, and bit 0 asks for a division
// by 100. So 49383, which is 12345 * 4 + 3, gives 123.45, and 0x3FF00000 gives 1.
inline double RkValue(std::uint32_t rk) {
  double v = 0;
  if (rk & 2) {
    // Made signed before the shift, so that the sign is carried down: 0xFFFFFFFE gives -1.
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    // Clears the two flag bits and moves the rest to the upper half; the lower 32 bits of the
    // double are zero.
    std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

inline Cells ReadCells(const std::vector<Record>& records, const SharedStringTable& sst) {
  Cells cells;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const Record& r = records[k];
    if (r.number == 0x00BD) {
      for (std::size_t i = 0; 4 + 6 * i + 6 <= r.body.size() - 2; ++i) {
        cells[{U16(r.body, 0), static_cast<std::uint16_t>(U16(r.body, 2) + i)}] =
            Cell{r.number, U16(r.body, 4 + 6 * i), RkValue(U32(r.body, 6 + 6 * i)), {}};
      }
      continue;
    }
    if (!IsCellRecord(r.number)) continue;
    Cell c{r.number, U16(r.body, 4), 0, {}};
    if (r.number == 0x0205) c.value = r.body.at(6), c.is_error = r.body.at(7) != 0;
    if (r.number == 0x027E) c.value = RkValue(U32(r.body, 6));
    if (r.number == 0x0203 || (r.number == 0x0006 && U16(r.body, 12) != 0xFFFF)) {
      std::memcpy(&c.value, r.body.data() + 6, sizeof c.value);
    }
    if (HasStringResult(r) && k + 1 < records.size() && records[k + 1].number == 0x0207 && records[k + 1].body.size() >= 3) {
      const Bytes& string = records[k + 1].body;  // its one-byte characters
      c.text.assign(string.begin() + 3, string.end());
    }
    if (r.number == 0x00FD) {
      const std::uint32_t index = U32(r.body, 6);
      c.text = index < sst.strings.size() ? sst.strings[index] : "<bad index>";
    }
    cells[{U16(r.body, 0), U16(r.body, 2)}] = c;
  }
  return cells;
}

// The rule for shared strings that every reader here accepts: SST, its
// CONTINUE records, EXTSST and EOF end the globals in that order; the SST's
// total is the number of LABELSST cells and its unique count the number of
// strings it holds; every string has a cell and every cell a string (so
// unique <= total); the first string starts inside the SST record, and a
// table without strings is an SST record of the two counts alone; EXTSST has
// at least 8 strings a bucket. Empty when all hold.
inline std::vector<std::string> CheckSharedStringRule(const std::vector<Record>& records) {
  std::vector<std::string> problems;
  auto problem = [&](std::string text) { problems.push_back(std::move(text)); };
  std::size_t sst = 0;
  while (sst < records.size() && records[sst].number != 0x00FC) ++sst;
  if (sst == records.size()) return {"no SST"};
  // Has to precede ReadSst, which reads both counts without testing the length.
  if (records[sst].body.size() < 8) return {"an SST record without its counts"};
  std::size_t after = sst + 1;
  while (after < records.size() && records[after].number == 0x003C) ++after;
  if (after + 1 >= records.size() || records[after].number != 0x00FF || records[after + 1].number != 0x000A) {
    problem("SST and its CONTINUE records are not followed by EXTSST and the globals EOF");
  }
  const SharedStringTable table = ReadSst(records);
  std::size_t labels = 0;
  // Sized by the stated count, so an index is judged by what the SST claims even if the reading
  // stopped early.
  std::vector<bool> referenced(table.unique, false);
  for (const Record& r : records) {
    if (r.number != 0x00FD) continue;
    ++labels;
    const std::uint32_t index = U32(r.body, 6);
    if (index >= table.unique) {
      problem("a LABELSST without its string");
    } else {
      referenced[index] = true;
    }
  }
  if (table.total != labels) problem("SST total is not the number of LABELSST cells");
  if (table.strings.size() != table.unique) problem("SST unique count is not the number of its strings");
  for (std::size_t i = 0; i < referenced.size(); ++i) {
    // Stops at the first string without a cell, as one message is enough.
    if (!referenced[i]) {
      problem("string " + std::to_string(i) + " has no cell");
      break;
    }
  }
  // after differs from sst + 1 when at least one CONTINUE record follows.
  if (table.unique == 0 && (records[sst].body.size() != 8 || after != sst + 1)) {
    problem("an SST without strings has more than its counts");
  }
  // The string must stand right behind the 4-byte head and the 8 bytes of counts. Had it started
  // in a CONTINUE record, its position would be larger.
  if (!table.positions.empty() && table.positions[0].first != records[sst].offset + 4 + 8) {
    problem("the first string does not start in the SST record");
  }
  if (after < records.size() && records[after].number == 0x00FF &&
      (records[after].body.size() < 2 || U16(records[after].body, 0) < 8)) {
    problem("EXTSST with fewer than 8 strings a bucket");
  }
  return problems;
}

// Declared here because CheckStructure calls it before its definition.
inline std::vector<std::string> CheckCellTable(const std::vector<Record>& records);

// Every offset one record keeps of another, the order the record grammar wants
// in the cell table, and the shared-string rule. Empty when all hold.
inline std::vector<std::string> CheckStructure(const std::vector<Record>& records) {
  std::vector<std::string> problems;
  auto problem = [&](std::string text) { problems.push_back(std::move(text)); };
  std::map<std::size_t, const Record*> at;
  // Indexing the records by offset makes a stored pointer good only if it hits the exact head of a
  // record.
  for (const Record& r : records) at[r.offset] = &r;
  auto record_at = [&](std::size_t offset, std::uint16_t number) {
    const auto it = at.find(offset);
    return it != at.end() && it->second->number == number;
  };
  for (const Record& r : records) {
    if (r.body.size() > 8224) problem("a record longer than 8224 bytes");
  }
  const Record* boundsheet = Find(records, 0x0085);
  if (!boundsheet || !record_at(U32(boundsheet->body, 0), 0x0809)) problem("BOUNDSHEET misses the sheet BOF");
  if (boundsheet) {
    const Record* eof = Find(records, 0x000A);
    // An EOF has no body, so the sheet must start 4 bytes after the first EOF, which is that of
    // the globals.
    if (eof && eof->offset + 4 != U32(boundsheet->body, 0)) problem("the sheet does not follow the globals EOF");
  }
  const SharedStringTable sst = ReadSst(records);
  problems.insert(problems.end(), sst.problems.begin(), sst.problems.end());
  const std::vector<std::string> rule = CheckSharedStringRule(records);
  problems.insert(problems.end(), rule.begin(), rule.end());
  if (const Record* ext = Find(records, 0x00FF)) {
    const std::size_t per_bucket = U16(ext->body, 0);
    const std::size_t buckets = (ext->body.size() - 2) / 8;
    // The bucket count is rounded up: 20 strings at 8 a bucket need (20 + 7) / 8 = 3. Testing
    // per_bucket first also keeps a zero out of the division.
    if (per_bucket < 8 || buckets > 128 || buckets != (sst.unique + per_bucket - 1) / per_bucket) {
      problem("EXTSST bucket count");
    }
    // The second bound matters when ReadSst stopped early and has fewer positions than the count
    // promises.
    for (std::size_t b = 0; b < buckets && b * per_bucket < sst.positions.size(); ++b) {
      // Bucket b describes string b * per_bucket. Its 8-byte entry starts with the stream position
      // in 4 bytes, followed by the place in the record in 2.
      const auto [stream, in_record] = sst.positions[b * per_bucket];
      if (U32(ext->body, 2 + 8 * b) != stream || U16(ext->body, 6 + 8 * b) != in_record) {
        problem("EXTSST bucket " + std::to_string(b));
      }
    }
  } else {
    problem("no EXTSST");
  }

  const std::vector<std::string> table = CheckCellTable(records);
  problems.insert(problems.end(), table.begin(), table.end());
  return problems;
}

// The cell table of the sheet among `records`: blocks of ROW records, cells in
// order, DBCELL; INDEX and DIMENSIONS. Empty when all hold.
inline std::vector<std::string> CheckCellTable(const std::vector<Record>& records) {
  std::vector<std::string> problems;
  auto problem = [&](std::string text) { problems.push_back(std::move(text)); };
  std::map<std::size_t, const Record*> at;
  for (const Record& r : records) at[r.offset] = &r;
  auto record_at = [&](std::size_t offset, std::uint16_t number) {
    const auto it = at.find(offset);
    return it != at.end() && it->second->number == number;
  };
  const Record* index = Find(records, 0x020B);
  if (!index) return problems.push_back("no INDEX"), problems;
  if (!record_at(U32(index->body, 12), 0x0055)) problem("INDEX misses DEFCOLWIDTH");
  std::vector<std::size_t> dbcells;
  for (std::size_t i = 16; i + 4 <= index->body.size(); i += 4) dbcells.push_back(U32(index->body, i));
  std::vector<std::size_t> found;
  std::size_t i = 0;
  while (i < records.size() && records[i].number != 0x0208 && records[i].number != 0x023E) ++i;
  std::uint32_t previous_key = 0;
  bool any_cell = false;
  std::uint32_t first_row = 0xFFFFFFFF, last_row = 0;
  std::uint16_t first_col = 0xFFFF, last_col = 0;
  std::uint32_t first_listed = 0xFFFFFFFF, last_listed = 0;
  while (i < records.size() && records[i].number == 0x0208) {
    const std::size_t block_start = records[i].offset;
    std::vector<const Record*> rows;
    while (i < records.size() && records[i].number == 0x0208) rows.push_back(&records[i++]);
    std::map<std::uint16_t, std::size_t> row_first_cell;
    std::map<std::uint16_t, std::pair<std::uint16_t, std::uint16_t>> row_columns;
    while (i < records.size() && (IsCellRecord(records[i].number) || records[i].number == 0x00BD)) {
      const std::uint16_t row = U16(records[i].body, 0), first = U16(records[i].body, 2);
      std::uint16_t col = first;
      if (records[i].number == 0x00BD) {
        const Bytes& body = records[i].body;
        col = U16(body, body.size() - 2);
        if (body.size() < 18 || (body.size() - 6) % 6 != 0 || col != first + (body.size() - 6) / 6 - 1) {
          problem("MULRK size or last column at row " + std::to_string(row));
        }
      }
      const std::uint32_t key = std::uint32_t{row} << 16 | first;
      if (any_cell && key <= previous_key) problem("cells out of order at row " + std::to_string(row));
      previous_key = std::uint32_t{row} << 16 | col;
      any_cell = true;
      first_row = std::min<std::uint32_t>(first_row, row), last_row = std::max<std::uint32_t>(last_row, row);
      first_col = std::min(first_col, first), last_col = std::max(last_col, col);
      if (!row_first_cell.contains(row)) row_first_cell[row] = records[i].offset, row_columns[row] = {first, col};
      row_columns[row].second = col;
      const bool string_result = HasStringResult(records[i]);
      ++i;
      const bool string_follows = i < records.size() && records[i].number == 0x0207;
      if (string_result != string_follows) problem("a STRING record without its string FORMULA, or missing, at row " + std::to_string(row));
      if (string_follows) ++i;
    }
    const std::size_t cells_end = i < records.size() ? records[i].offset : 0;
    if (i == records.size() || records[i].number != 0x00D7) return problems.push_back("a block without DBCELL"), problems;
    const Record& dbcell = records[i++];
    found.push_back(dbcell.offset);
    if (dbcell.offset - U32(dbcell.body, 0) != block_start) problem("DBCELL misses its first ROW");
    if (dbcell.body.size() != 4 + 2 * rows.size()) problem("DBCELL entry count");
    std::size_t base = block_start + 20;
    for (std::size_t k = 0; k < rows.size() && 4 + 2 * k + 2 <= dbcell.body.size(); ++k) {
      const std::uint16_t row = U16(rows[k]->body, 0);
      first_listed = std::min<std::uint32_t>(first_listed, row), last_listed = std::max<std::uint32_t>(last_listed, row);
      if (row / 32 != U16(rows[0]->body, 0) / 32) problem("a block spans more than 32 rows");
      if (k > 0 && row <= U16(rows[k - 1]->body, 0)) problem("ROW records out of order");
      // Where this row's cells start, or would start.
      std::size_t start = cells_end;
      for (auto it = row_first_cell.lower_bound(row); it != row_first_cell.end(); ++it) {
        start = it->second;
        break;
      }
      // 16 bits: past a row of 64 KiB of cells the offset wraps.
      if (static_cast<std::uint16_t>(start - base) != U16(dbcell.body, 4 + 2 * k)) problem("DBCELL offset of row " + std::to_string(row));
      base = start;
      const auto columns = row_columns.find(row);
      const std::uint16_t mic = U16(rows[k]->body, 2), mac = U16(rows[k]->body, 4);
      if (columns != row_columns.end() ? (mic != columns->second.first || mac != columns->second.second + 1)
                                       : (mic != 0 || mac != 0)) {
        problem("ROW column range of row " + std::to_string(row));
      }
    }
    for (const auto& [row, start] : row_first_cell) {
      bool listed = false;
      for (const Record* r : rows) listed = listed || U16(r->body, 0) == row;
      if (!listed) problem("cells without a ROW record in row " + std::to_string(row));
    }
  }
  if (i >= records.size() || records[i].number != 0x023E) problem("the cell table is not followed by WINDOW2");
  if (found != dbcells) problem("INDEX lists other DBCELL offsets");
  if (!found.empty() && (U32(index->body, 4) != first_listed || U32(index->body, 8) != last_listed + 1)) {
    problem("INDEX row range");
  }
  const Record* dimensions = Find(records, 0x0200);
  if (!dimensions) return problems.push_back("no DIMENSIONS"), problems;
  const bool dims_ok = any_cell ? (U32(dimensions->body, 0) == first_row && U32(dimensions->body, 4) == last_row + 1 &&
                                   U16(dimensions->body, 8) == first_col && U16(dimensions->body, 10) == last_col + 1)
                                : (U32(dimensions->body, 0) == 0 && U32(dimensions->body, 4) == 0);
  if (!dims_ok) problem("DIMENSIONS");
  return problems;
}

}  // namespace folharo::testing::biff8
