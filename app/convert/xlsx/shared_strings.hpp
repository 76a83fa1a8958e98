#pragma once
// The shared strings of a workbook (xl/sharedStrings.xml), which its cells
// name by index: the one part held in memory whole. Rich text is kept as its
// plain text; phonetic runs are left out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xml_reader.hpp"

namespace folharo::convert::xlsx {

class SharedStrings {
 public:
  // No cell holds more than 32,767 UTF-16 code units, at most 98,301 bytes of
  // UTF-8: of a longer string only this much is kept, cut between characters.
  static constexpr std::size_t kMaxKeptBytes = 128 * 1024;
  // The strings together stop at this (an InputError past it).
  static constexpr std::uint64_t kMaxTotalBytes = 1ull << 30;

  SharedStrings() = default;
  // Reads the part; an InputError when it is malformed or too large.
  explicit SharedStrings(XmlReader& xml);

  std::size_t size() const { return spans_.size(); }
  std::string_view at(std::size_t index) const {
    return std::string_view(text_).substr(spans_[index].begin, spans_[index].length);
  }
  // Longer than kMaxKeptBytes in the part: only its front is kept.
  bool clipped(std::size_t index) const { return spans_[index].clipped; }

 private:
  struct Span {
    std::uint64_t begin;
    std::uint32_t length;
    bool clipped;
  };
  std::string text_;  // every string, back to back
  std::vector<Span> spans_;
};

// Appends `text` to `into` up to `limit` bytes in all, cut between characters; false when cut.
bool AppendClipped(std::string& into, std::string_view text, std::size_t limit, std::size_t since = 0);

}  // namespace folharo::convert::xlsx
