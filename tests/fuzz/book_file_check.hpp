#pragma once
// An independent reading of a BIFF8 workbook of one or more sheets, for the
// workbook fuzzer: a well-formed compound file (support/biff8_file_check.hpp)
// whose Workbook stream is the globals (BOF type 5 ... EOF) and then one
// substream a sheet (BOF type 0x10 ... EOF), record bodies within 8224 bytes,
// only zeros after the last EOF, and one BOUNDSHEET a sheet, in order, that
// points at its sheet's BOF and carries its name.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/biff8_file_check.hpp"

namespace folharo::fuzz {

// The UTF-16 code units of well-formed UTF-8.
inline std::u16string Utf16Of(std::string_view utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = c << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    }
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return units;
}

// The reason a Workbook stream is not the globals and `names.size()` sheets of
// those names, or "".
inline std::string CheckBookStream(std::span<const std::uint8_t> stream, const std::vector<std::u16string>& names) {
  using testing::biff8_check::U16;
  using testing::biff8_check::U32;
  struct Record {
    std::size_t at;
    std::uint16_t number;
    std::uint16_t length;
  };
  std::vector<std::vector<Record>> substreams;
  std::size_t at = 0;
  bool in_substream = false;
  while (at < stream.size() && (in_substream || substreams.size() < names.size() + 1)) {
    if (stream.size() - at < 4) return "a record head cut short";
    const Record r{at, U16(stream, at), U16(stream, at + 2)};
    if (r.length > 8224) return "a record body over 8224 bytes";
    if (stream.size() - at - 4 < r.length) return "a record body past the stream's end";
    at += 4 + std::size_t{r.length};
    if (!in_substream) {
      if (r.number != 0x0809 || r.length != 16 || U16(stream, r.at + 4) != 0x0600) return "a substream without BOF";
      const std::uint16_t type = U16(stream, r.at + 6);
      if (type != (substreams.empty() ? 0x0005 : 0x0010)) return "a BOF of the wrong substream type";
      substreams.emplace_back();
      in_substream = true;
    } else if (r.number == 0x0809) {
      return "a BOF inside a substream";
    }
    substreams.back().push_back(r);
    if (r.number == 0x000A && r.length == 0) in_substream = false;
  }
  if (in_substream) return "a substream without EOF";
  if (substreams.size() != names.size() + 1) return "fewer sheet substreams than sheets";
  for (std::size_t i = at; i < stream.size(); ++i) {
    if (stream[i] != 0) return "non-zero bytes after the last EOF";
  }
  std::size_t sheet = 0;
  for (const Record& r : substreams.front()) {
    if (r.number != 0x0085) continue;
    if (sheet == names.size()) return "more BOUNDSHEET records than sheets";
    if (r.length < 8) return "a BOUNDSHEET too short for a name";
    if (U32(stream, r.at + 4) != substreams[sheet + 1].front().at) return "a BOUNDSHEET that misses its sheet's BOF";
    const std::size_t count = stream[r.at + 10];
    const bool wide = (stream[r.at + 11] & 1) != 0;
    if (r.length != 8 + count * (wide ? 2 : 1)) return "a BOUNDSHEET whose name does not fill it";
    std::u16string name;
    for (std::size_t k = 0; k < count; ++k) {
      name.push_back(wide ? static_cast<char16_t>(U16(stream, r.at + 12 + 2 * k)) : stream[r.at + 12 + k]);
    }
    if (name != names[sheet]) return "a BOUNDSHEET with another sheet's name";
    ++sheet;
  }
  if (sheet != names.size()) return "fewer BOUNDSHEET records than sheets";
  return "";
}

// "" for a well-formed BIFF8 workbook of sheets named `names` (UTF-8).
inline std::string CheckBookFile(std::span<const std::uint8_t> file, const std::vector<std::string>& names) {
  const testing::biff8_check::Container container = testing::biff8_check::ReadContainer(file);
  if (!container.error.empty()) return "compound file: " + container.error;
  std::vector<std::u16string> units;
  for (const std::string& name : names) units.push_back(Utf16Of(name));
  const std::string stream = CheckBookStream(container.stream, units);
  return stream.empty() ? "" : "Workbook stream: " + stream;
}

}  // namespace folharo::fuzz
