#pragma once
// The BIFF2 record layouts, one small function per record. Each gives the
// record number and its body; the head (number, length) is added by
// RecordStream, the one place that frames records. Every field is
// little-endian and the fields follow one another with no gaps.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

// Longest body of a record built here: a LABEL with a 255-character text.
inline constexpr std::size_t kMaxBody = 8 + 255;

// Appends little-endian fields to a record body. Lives in registers while a
// body is built, which matters when a sheet has a million cells.
class BodyBuilder {
 public:
  explicit BodyBuilder(std::uint8_t* out) : start_(out), end_(out) {}

  BodyBuilder& U8(std::uint8_t v) {
    *end_++ = v;
    return *this;
  }
  BodyBuilder& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
  BodyBuilder& F64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int shift = 0; shift < 64; shift += 8) U8(static_cast<std::uint8_t>(bits >> shift));
    return *this;
  }
  // Bytes as they are; callers have checked the length against kMaxBody.
  BodyBuilder& Bytes(std::string_view bytes) {
    for (char c : bytes) U8(static_cast<std::uint8_t>(c));
    return *this;
  }
  // A short text: one length byte, then the bytes (at most 255).
  BodyBuilder& ShortText(std::string_view bytes) { return U8(static_cast<std::uint8_t>(bytes.size())).Bytes(bytes); }

  std::size_t size() const { return static_cast<std::size_t>(end_ - start_); }

 private:
  std::uint8_t* start_;
  std::uint8_t* end_;
};

// One record with its body, held inline so building a cell allocates nothing.
class Record {
 public:
  explicit Record(std::uint16_t number) : number_(number) {}  // empty body
  template <typename Build>
  Record(std::uint16_t number, Build&& build) : number_(number) {
    BodyBuilder body(body_.data());
    build(body);
    size_ = body.size();
  }

  std::uint16_t number() const { return number_; }
  std::span<const std::uint8_t> body() const { return {body_.data(), size_}; }

 private:
  std::uint16_t number_;
  std::size_t size_ = 0;
  std::array<std::uint8_t, kMaxBody> body_;
};

// Where a cell stands (0-based) and its three attribute bytes.
struct CellHead {
  std::uint16_t row;
  std::uint16_t column;
  std::uint8_t hidden_locked;
  std::uint8_t format_and_font;
  std::uint8_t alignment;
};

Record Integer(const CellHead& cell, std::int16_t value);
Record Number(const CellHead& cell, double value);
Record Label(const CellHead& cell, std::string_view text);  // text: code-page bytes, at most 255
Record FormatCount(std::int16_t highest_position);
Record Format(std::string_view text);
Record Font(std::int16_t height_twips, std::uint8_t flags, std::string_view name);
Record ColWidth(std::uint8_t first_column, std::uint8_t last_column, std::int16_t width);
Record Row(std::uint16_t row, std::int16_t height_twips);
Record DefaultRowHeight(std::int16_t height_twips);
Record Margin(std::int16_t record_number, double inches);
Record PageText(std::uint16_t record_number, std::string_view text);  // HEADER or FOOTER
Record FilePass(std::uint16_t key, std::uint16_t verifier);
Record Flag(std::uint16_t record_number, bool on);  // PRINTGRIDLINES or PROTECT

}  // namespace folharo::records
