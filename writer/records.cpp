/*
 * Each function builds one record by giving Record a number and a lambda that appends the body
 * fields in order to a BodyBuilder. The lambdas capture parameters by reference, so they must run
 * before the function returns. Signed 16-bit values are cast to unsigned, which keeps their bits:
 * -2 is passed on as 0xFFFE.
 */
#include "records.hpp"

namespace folharo::records {
namespace {

// Returns the builder so the caller can chain the cell's value after these five fields.
BodyBuilder& Cell(BodyBuilder& b, const CellHead& cell) {
  return b.U16(cell.row).U16(cell.column).U8(cell.hidden_locked).U8(cell.format_and_font).U8(cell.alignment);
}

}  // namespace

Record Integer(const CellHead& cell, std::int16_t value) {
  return Record(kInteger, [&](BodyBuilder& b) { Cell(b, cell).U16(static_cast<std::uint16_t>(value)); });
}

Record Number(const CellHead& cell, double value) {
  return Record(kNumber, [&](BodyBuilder& b) { Cell(b, cell).F64(value); });
}

Record Label(const CellHead& cell, std::string_view text) {
  return Record(kLabel, [&](BodyBuilder& b) { Cell(b, cell).ShortText(text); });
}

// The position goes out as given; nothing is added to turn it into a count.
Record FormatCount(std::int16_t highest_position) {
  return Record(kFormatCount, [&](BodyBuilder& b) { b.U16(static_cast<std::uint16_t>(highest_position)); });
}

Record Format(std::string_view text) {
  return Record(kFormat, [&](BodyBuilder& b) { b.ShortText(text); });
}

// The fixed zero byte after the flags keeps its place before the name.
Record Font(std::int16_t height_twips, std::uint8_t flags, std::string_view name) {
  return Record(kFont, [&](BodyBuilder& b) {
    b.U16(static_cast<std::uint16_t>(height_twips)).U8(flags).U8(0).ShortText(name);
  });
}

Record ColWidth(std::uint8_t first_column, std::uint8_t last_column, std::int16_t width) {
  return Record(kColWidth, [&](BodyBuilder& b) {
    b.U8(first_column).U8(last_column).U16(static_cast<std::uint16_t>(width));
  });
}

// Only the row and height vary. The span is 0 up to but excluding 256, so columns 0 to 255 are
// declared whatever cells the row holds.
Record Row(std::uint16_t row, std::int16_t height_twips) {
  return Record(kRow, [&](BodyBuilder& b) {
    b.U16(row)
        .U16(0)    // first column described by cell records
        .U16(256)  // last column described, plus one
        .U16(static_cast<std::uint16_t>(height_twips))
        .U16(0)  // reserved
        .U8(0)   // no default cell attributes
        .U16(0)  // offset to the row's first cell record
        .U8(0).U8(0).U8(0);  // default cell attributes, zeros although flagged absent
  });
}

Record DefaultRowHeight(std::int16_t height_twips) {
  return Record(kDefaultRowHeight, [&](BodyBuilder& b) { b.U16(static_cast<std::uint16_t>(height_twips)); });
}

// The caller's number selects which margin this is; the body is just the distance.
Record Margin(std::int16_t record_number, double inches) {
  return Record(static_cast<std::uint16_t>(record_number), [&](BodyBuilder& b) { b.F64(inches); });
}

Record PageText(std::uint16_t record_number, std::string_view text) {
  return Record(record_number, [&](BodyBuilder& b) { b.ShortText(text); });
}

Record FilePass(std::uint16_t key, std::uint16_t verifier) {
  return Record(kFilePass, [&](BodyBuilder& b) { b.U16(key).U16(verifier); });
}

// The bool takes a full 16-bit field, 1 or 0.
Record Flag(std::uint16_t record_number, bool on) {
  return Record(record_number, [&](BodyBuilder& b) { b.U16(on ? 1 : 0); });
}

}  // namespace folharo::records
