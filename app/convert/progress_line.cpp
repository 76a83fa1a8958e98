/*
 * Keeps one status line up to date by returning to its start and writing over it. Update limits
 * how often that happens, Show draws and remembers the length, and Clear and Finish rely on that
 * memory, doing nothing if no line was shown.
 */
#include "progress_line.hpp"

#include <array>

namespace folharo::convert {
namespace {

constexpr auto kFirstShow = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(250);
constexpr std::uint32_t kCallsPerClockRead = 1024;

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, bool enabled, std::optional<std::uint64_t> total_bytes)
    : stream_(stream), enabled_(enabled), total_bytes_(total_bytes), start_(Clock::now()), next_show_(start_ + kFirstShow) {}

void ProgressLine::Update(std::uint64_t bytes, std::uint64_t rows) {
  // Most calls cost only a counter step; the clock is read on every 1024th.
  if (!enabled_ || ++calls_ % kCallsPerClockRead != 0) return;
  const Clock::time_point now = Clock::now();
  if (now < next_show_) return;
  Show(bytes, rows, now);
  next_show_ = now + kRefresh;
}

void ProgressLine::Show(std::uint64_t bytes, std::uint64_t rows, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double megabytes = static_cast<double>(bytes) / 1e6;
  std::array<char, 32> percent{};
  // An unknown or zero total leaves the percentage out, which also avoids dividing by zero.
  if (total_bytes_ && *total_bytes_ > 0) {
    std::snprintf(percent.data(), percent.size(), " (%.0f%%)", 100.0 * static_cast<double>(bytes) / static_cast<double>(*total_bytes_));
  }
  std::array<char, 160> line{};
  const int length = std::snprintf(line.data(), line.size(), "folharo-convert: %.1f MB read%s, %llu rows, %.1f MB/s",
                                   megabytes, percent.data(), static_cast<unsigned long long>(rows),
                                   seconds > 0 ? megabytes / seconds : 0.0);
  // If the last line had 60 characters and this one has 57, 3 blanks follow.
  const int shorter_by = shown_length_ > length ? shown_length_ - length : 0;  // blanks over what the last line had more
  std::fprintf(stream_, "\r%s%*s", line.data(), shorter_by, "");
  std::fflush(stream_);
  shown_length_ = length;
  shown_ = true;
}

// Blanks rather than a terminal control sequence, which not every Windows console knows.
void ProgressLine::Clear() {
  if (!shown_) return;
  std::fprintf(stream_, "\r%*s\r", shown_length_, "");
}

void ProgressLine::Finish(std::uint64_t bytes, std::uint64_t rows) {
  if (!shown_) return;
  // Draws the final totals regardless of the refresh interval.
  Show(bytes, rows, Clock::now());
  std::fputc('\n', stream_);
  shown_ = false;
}

}  // namespace folharo::convert
