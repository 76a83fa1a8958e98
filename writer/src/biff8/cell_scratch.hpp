#pragma once
// How the cells stand in the cell table's scratch file: most of them as the
// framed cell record itself (RK, NUMBER, LABELSST), but a cell in the same row
// as the record just before it, one column to its right and with the same XF,
// as a tag byte and its value alone (RK: the 16-bit integer; NUMBER: the
// double; LABELSST: the string number). A sheet written row by row thus puts
// about a third of its cell bytes through the scratch file.
//
// A tag never equals the first byte of a framed cell record, so each entry
// tells its own size. An entry without a head can only be read after the one
// before it: reading starts at a record (the first cell of a block always is
// one) and goes on in order, which CellExpander does.

#include <bit>
#include <cstdint>
#include <cstring>

#include "biff8/records.hpp"

namespace folharo::biff8::cell_scratch {

// The first bytes of framed cell records are those of their numbers: 0x7E
// RK, 0x03 NUMBER, 0xFD LABELSST, 0x05 BOOLERR, 0x01 BLANK; no tag is one of them.
inline constexpr std::uint8_t kNextRk = 0x08, kNextNumber = 0x02, kNextLabel = 0x04;
inline constexpr std::size_t kNextRkSize = 3, kNextNumberSize = 9, kNextLabelSize = 5;

// The size of the entry at `p`, of which `available` bytes are at hand; 0 when
// that is too few to tell.
inline std::size_t EntrySize(const std::uint8_t* p, std::size_t available) {
  if (available == 0) return 0;
  switch (p[0]) {
    case kNextRk:
      return kNextRkSize;
    case kNextNumber:
      return kNextNumberSize;
    case kNextLabel:
      return kNextLabelSize;
    default:
      return available < kHeadSize ? 0 : kHeadSize + little_endian::Load16(p + 2);
  }
}

// The entry of a cell that continues the one before it: tag and value; returns the end.
inline std::uint8_t* PutNext(const Rk& cell, std::uint8_t* out) {
  out[0] = kNextRk;
  ByteWriter(out + 1).U16(static_cast<std::uint16_t>(cell.value));
  return out + kNextRkSize;
}
inline std::uint8_t* PutNext(const Number& cell, std::uint8_t* out) {
  out[0] = kNextNumber;
  ByteWriter(out + 1).F64(cell.value);
  return out + kNextNumberSize;
}
inline std::uint8_t* PutNext(const LabelSst& cell, std::uint8_t* out) {
  out[0] = kNextLabel;
  ByteWriter(out + 1).U32(cell.string_index);
  return out + kNextLabelSize;
}
inline constexpr std::size_t NextSize(const Rk&) { return kNextRkSize; }
inline constexpr std::size_t NextSize(const Number&) { return kNextNumberSize; }
inline constexpr std::size_t NextSize(const LabelSst&) { return kNextLabelSize; }

// Turns the entries, read in order, back into framed cell records.
class CellExpander {
 public:
  // Writes the framed record of the entry at `entry` to `out` (room for
  // kLargestCellRecord bytes); returns the end. `entry_size` gets the entry's size.
  // The framed record of the entry at `entry`: the entry itself when it is
  // one, else expanded into `room` (kLargestCellRecord bytes).
  const std::uint8_t* Record(const std::uint8_t* entry, std::uint8_t* room, std::size_t& entry_size) {
    if (entry[0] == kNextRk || entry[0] == kNextNumber || entry[0] == kNextLabel) {
      Expand(entry, room, entry_size);
      return room;
    }
    entry_size = kHeadSize + little_endian::Load16(entry + 2);
    row_ = little_endian::Load16(entry + 4);
    column_ = little_endian::Load16(entry + 6);
    xf_ = little_endian::Load16(entry + 8);
    return entry;
  }

  std::uint8_t* Expand(const std::uint8_t* entry, std::uint8_t* out, std::size_t& entry_size) {
    switch (entry[0]) {
      case kNextRk:
        entry_size = kNextRkSize;
        return Frame(Rk{{row_, ++column_, xf_}, static_cast<std::int16_t>(little_endian::Load16(entry + 1))}, out);
      case kNextNumber: {
        entry_size = kNextNumberSize;
        const std::uint64_t bits = little_endian::Load32(entry + 1) | std::uint64_t{little_endian::Load32(entry + 5)} << 32;
        return Frame(Number{{row_, ++column_, xf_}, std::bit_cast<double>(bits)}, out);
      }
      case kNextLabel:
        entry_size = kNextLabelSize;
        return Frame(LabelSst{{row_, ++column_, xf_}, little_endian::Load32(entry + 1)}, out);
      default: {
        const std::size_t size = kHeadSize + little_endian::Load16(entry + 2);
        entry_size = size;
        row_ = little_endian::Load16(entry + 4);
        column_ = little_endian::Load16(entry + 6);
        xf_ = little_endian::Load16(entry + 8);
        // Cell records are 14 or 18 bytes: copies of a known size need no call.
        if (size == kHeadSize + 10) {
          std::memcpy(out, entry, kHeadSize + 10);
        } else if (size == kHeadSize + 14) {
          std::memcpy(out, entry, kHeadSize + 14);
        } else {
          std::memcpy(out, entry, size);
        }
        return out + size;
      }
    }
  }

 private:
  std::uint16_t row_ = 0;
  std::uint16_t column_ = 0;
  std::uint16_t xf_ = 0;
};

}  // namespace folharo::biff8::cell_scratch
