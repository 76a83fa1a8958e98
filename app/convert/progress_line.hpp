#pragma once
// A progress line on standard error for a conversion that takes more than
// about a second: bytes read, rows written and the rate, rewritten in place.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace folharo::convert {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `enabled` is false when standard error is no terminal or under --quiet;
  // `total_bytes` gives a percentage when the input's size is known.
  ProgressLine(std::FILE* stream, bool enabled, std::optional<std::uint64_t> total_bytes);

  // Cheap enough to call for every row.
  void Update(std::uint64_t bytes, std::uint64_t rows);
  // Takes the line away before another message is printed.
  void Clear();
  // The final figures and a line break, if the line was ever shown.
  void Finish(std::uint64_t bytes, std::uint64_t rows);

 private:
  void Show(std::uint64_t bytes, std::uint64_t rows, Clock::time_point now);

  std::FILE* stream_;
  bool enabled_;
  std::optional<std::uint64_t> total_bytes_;
  Clock::time_point start_;
  Clock::time_point next_show_;
  bool shown_ = false;
  int shown_length_ = 0;  // of the line on the screen
  std::uint32_t calls_ = 0;
};

}  // namespace folharo::convert
