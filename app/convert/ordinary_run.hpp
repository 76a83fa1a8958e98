#pragma once
// Finds where a run of ordinary bytes of a CSV field ends (at the delimiter,
// a quote, a CR or an LF) and counts the run's characters in the same pass:
// most of the input is such runs.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folharo::convert {

struct OrdinaryRun {
  std::size_t bytes = 0;
  std::uint64_t characters = 0;  // UTF-8 continuation bytes are not counted
};

class OrdinaryRunScanner {
 public:
  explicit OrdinaryRunScanner(char delimiter);

  // The run at the start of `text`: up to its first special byte, or all of it.
  OrdinaryRun Scan(std::string_view text) const;

 private:
  // Each byte's class, so that one look-up both ends the run and counts it:
  // 0 for a byte that starts a character.
  static constexpr std::uint8_t kContinuation = 1;  // of UTF-8: not a character of its own
  static constexpr std::uint8_t kSpecial = 2;
  std::uint8_t class_[256] = {};
};

}  // namespace folharo::convert
