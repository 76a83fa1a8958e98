#include "records.hpp"

namespace folharo::records {
namespace {

Record Cell(std::uint16_t number, const CellHead& cell) {
  Record r(number);
  r.U16(cell.row).U16(cell.column).U8(cell.hidden_locked).U8(cell.format_and_font).U8(cell.alignment);
  return r;
}

}  // namespace

Record Integer(const CellHead& cell, std::int16_t value) {
  Record r = Cell(kInteger, cell);
  r.U16(static_cast<std::uint16_t>(value));
  return r;
}

Record Number(const CellHead& cell, double value) {
  Record r = Cell(kNumber, cell);
  r.F64(value);
  return r;
}

Record Label(const CellHead& cell, std::string_view text) {
  Record r = Cell(kLabel, cell);
  r.ShortText(text);
  return r;
}

Record FormatCount(std::int16_t highest_position) {
  Record r(kFormatCount);
  r.U16(static_cast<std::uint16_t>(highest_position));
  return r;
}

Record Format(std::string_view text) {
  Record r(kFormat);
  r.ShortText(text);
  return r;
}

Record Font(std::int16_t height_twips, std::uint8_t flags, std::string_view name) {
  Record r(kFont);
  r.U16(static_cast<std::uint16_t>(height_twips)).U8(flags).U8(0).ShortText(name);
  return r;
}

Record ColWidth(std::uint8_t first_column, std::uint8_t last_column, std::int16_t width) {
  Record r(kColWidth);
  r.U8(first_column).U8(last_column).U16(static_cast<std::uint16_t>(width));
  return r;
}

Record Row(std::uint16_t row, std::int16_t height_twips) {
  Record r(kRow);
  r.U16(row)
      .U16(0)       // first column described by cell records
      .U16(256)     // last column described, plus one
      .U16(static_cast<std::uint16_t>(height_twips))
      .U16(0)       // reserved
      .U8(0)        // no default cell attributes
      .U16(0)       // offset to the row's first cell record
      .U8(0).U8(0).U8(0);  // default cell attributes, zeros although flagged absent
  return r;
}

Record DefaultRowHeight(std::int16_t height_twips) {
  Record r(kDefaultRowHeight);
  r.U16(static_cast<std::uint16_t>(height_twips));
  return r;
}

Record Margin(std::int16_t record_number, double inches) {
  Record r(static_cast<std::uint16_t>(record_number));
  r.F64(inches);
  return r;
}

Record PageText(std::uint16_t record_number, std::string_view text) {
  Record r(record_number);
  r.ShortText(text);
  return r;
}

Record FilePass(std::uint16_t key, std::uint16_t verifier) {
  Record r(kFilePass);
  r.U16(key).U16(verifier);
  return r;
}

Record Flag(std::uint16_t record_number, bool on) {
  Record r(record_number);
  r.U16(on ? 1 : 0);
  return r;
}

}  // namespace folharo::records
