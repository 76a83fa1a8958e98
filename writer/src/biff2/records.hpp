#pragma once
// The BIFF2 record layouts, one small struct per record: its number, its body
// size and how its body is laid out. RecordStream adds the head (number, body
// length) and builds the body straight into its buffer; the worksheet's
// common cell goes there through Frame below. Every field is little-endian,
// with no gaps between fields.

#include <cstdint>
#include <span>
#include <string_view>

#include "common/byte_writer.hpp"

namespace folharo::records {

inline constexpr std::uint16_t kRow = 0x0008;
inline constexpr std::uint16_t kInteger = 0x0002;
inline constexpr std::uint16_t kNumber = 0x0003;
inline constexpr std::uint16_t kLabel = 0x0004;
inline constexpr std::uint16_t kProtect = 0x0012;
inline constexpr std::uint16_t kHeader = 0x0014;
inline constexpr std::uint16_t kFooter = 0x0015;
inline constexpr std::uint16_t kHorizontalPageBreaks = 0x001B;
inline constexpr std::uint16_t kFormat = 0x001E;
inline constexpr std::uint16_t kFormatCount = 0x001F;
inline constexpr std::uint16_t kColWidth = 0x0024;
inline constexpr std::uint16_t kDefaultRowHeight = 0x0025;
inline constexpr std::uint16_t kPrintGridLines = 0x002B;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kFont = 0x0031;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kXf = 0x0043;
inline constexpr std::uint16_t kIxfe = 0x0044;

// Puts the head (number, body length) and body of `record` at `out`; returns
// the end. The worksheet frames its common cell with it straight into
// RecordStream's buffer.
template <typename Record>
std::uint8_t* Frame(const Record& record, std::uint8_t* out) {
  const std::size_t size = record.size();
  ByteWriter b(out);
  b.U16(record.number).U16(static_cast<std::uint16_t>(size));
  record.Put(b);
  return b.end();
}

template <typename Record>
std::size_t FramedSize(const Record& record) {
  return 4 + record.size();
}

// A short text: one length byte, then the bytes (at most 255).
inline ByteWriter& PutShortText(ByteWriter& b, std::string_view bytes) {
  return b.U8(static_cast<std::uint8_t>(bytes.size())).Bytes(bytes);
}

// A record whose body is given as bytes (page breaks) or 16-bit words (BOF, EOF).
struct Raw {
  std::uint16_t number;
  std::string_view bytes;
  std::size_t size() const { return bytes.size(); }
  void Put(ByteWriter& b) const { b.Bytes(bytes); }
};

struct Words {
  std::uint16_t number;
  std::span<const std::uint16_t> words;
  std::size_t size() const { return 2 * words.size(); }
  void Put(ByteWriter& b) const {
    for (std::uint16_t w : words) b.U16(w);
  }
};

// Where a cell stands (0-based) and its three attribute bytes, the head of
// every cell record.
struct CellHead {
  std::uint16_t row;
  std::uint16_t column;
  std::uint8_t hidden_locked;
  std::uint8_t format_and_font;
  std::uint8_t alignment;
  static constexpr std::size_t kSize = 7;
  void Put(ByteWriter& b) const {
    b.U16(row).U16(column).U8(hidden_locked).U8(format_and_font).U8(alignment);
  }
};

struct Integer {
  static constexpr std::uint16_t number = kInteger;
  CellHead cell;
  std::int16_t value;
  std::size_t size() const { return CellHead::kSize + 2; }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.U16(static_cast<std::uint16_t>(value));
  }
};

struct Number {
  static constexpr std::uint16_t number = kNumber;
  CellHead cell;
  double value;
  std::size_t size() const { return CellHead::kSize + 8; }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    b.F64(value);
  }
};

struct Label {
  static constexpr std::uint16_t number = kLabel;
  CellHead cell;
  std::string_view text;  // code-page bytes, at most 255
  std::size_t size() const { return CellHead::kSize + 1 + text.size(); }
  void Put(ByteWriter& b) const {
    cell.Put(b);
    PutShortText(b, text);
  }
};

// CODEPAGE: the code page of every text in the file.
struct CodePage {
  static constexpr std::uint16_t number = kCodePage;
  std::uint16_t code_page;  // 1252, Windows Latin 1
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(code_page); }
};

// XF: one set of cell attributes, which cells name by their index. Readers
// take the locked and hidden bits from different bytes, so both carry them.
struct Xf {
  static constexpr std::uint16_t number = kXf;
  std::uint8_t font_index;    // 0..3
  std::uint8_t protection;    // 0x40 locked, 0x80 hidden
  std::uint8_t format_index;  // 0..63
  std::uint8_t alignment;     // alignment, borders and shading, as in the cell
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const {
    b.U8(font_index).U8(protection).U8(static_cast<std::uint8_t>(format_index | protection)).U8(alignment);
  }
};

// IXFE: the XF index of the cell record that follows, for indexes of 63 and
// more, which the cell's six bits cannot hold.
struct Ixfe {
  static constexpr std::uint16_t number = kIxfe;
  std::uint16_t xf_index;
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(xf_index); }
};

// FORMATCOUNT holds the format table's highest position.
struct FormatCount {
  static constexpr std::uint16_t number = kFormatCount;
  std::int16_t highest_position;
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(static_cast<std::uint16_t>(highest_position)); }
};

// FORMAT, HEADER and FOOTER: a short text and nothing else.
struct ShortTextRecord {
  std::uint16_t number;
  std::string_view text;
  std::size_t size() const { return 1 + text.size(); }
  void Put(ByteWriter& b) const { PutShortText(b, text); }
};

struct Font {
  static constexpr std::uint16_t number = kFont;
  std::int16_t height_twips;
  std::uint8_t flags;  // 1 bold, 2 italic, 4 underlined, 8 struck out
  std::string_view name;
  std::size_t size() const { return 5 + name.size(); }
  void Put(ByteWriter& b) const {
    b.U16(static_cast<std::uint16_t>(height_twips)).U8(flags).U8(0);
    PutShortText(b, name);
  }
};

struct ColWidth {
  static constexpr std::uint16_t number = kColWidth;
  std::uint8_t first_column;
  std::uint8_t last_column;
  std::int16_t width;  // 1/256 of a character
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const { b.U8(first_column).U8(last_column).U16(static_cast<std::uint16_t>(width)); }
};

struct Row {
  static constexpr std::uint16_t number = kRow;
  std::uint16_t row;
  std::int16_t height_twips;
  std::size_t size() const { return 16; }
  void Put(ByteWriter& b) const {
    b.U16(row)
        .U16(0)    // first column described by cell records
        .U16(256)  // last column described, plus one
        .U16(static_cast<std::uint16_t>(height_twips))
        .U16(0)  // reserved
        .U8(0)   // no default cell attributes
        .U16(0)  // offset to the row's first cell record
        .U8(0).U8(0).U8(0);  // default cell attributes, zeros although flagged absent
  }
};

struct DefaultRowHeight {
  static constexpr std::uint16_t number = kDefaultRowHeight;
  std::int16_t height_twips;
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(static_cast<std::uint16_t>(height_twips)); }
};

// LEFTMARGIN 38, RIGHTMARGIN 39, TOPMARGIN 40, BOTTOMMARGIN 41, or any number a caller gives.
struct Margin {
  std::uint16_t number;
  double inches;
  std::size_t size() const { return 8; }
  void Put(ByteWriter& b) const { b.F64(inches); }
};

struct FilePass {
  static constexpr std::uint16_t number = kFilePass;
  std::uint16_t key;
  std::uint16_t verifier;
  std::size_t size() const { return 4; }
  void Put(ByteWriter& b) const { b.U16(key).U16(verifier); }
};

// PRINTGRIDLINES and PROTECT.
struct Flag {
  std::uint16_t number;
  bool on;
  std::size_t size() const { return 2; }
  void Put(ByteWriter& b) const { b.U16(on ? 1 : 0); }
};

}  // namespace folharo::records
