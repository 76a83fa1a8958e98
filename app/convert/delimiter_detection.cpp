#include "delimiter_detection.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace folharo::convert {
namespace {

constexpr std::size_t kLinesLooked = 50;

struct Score {
  std::size_t consistent_lines = 0;
  std::size_t count = 0;
};

// Per line, how often each candidate occurs outside quotes.
std::vector<std::array<std::size_t, 4>> CountPerLine(std::string_view sample, bool sample_is_whole) {
  std::vector<std::array<std::size_t, 4>> lines;
  std::array<std::size_t, 4> counts{};
  bool quoted = false;
  bool line_has_text = false;
  for (std::size_t i = 0; i < sample.size() && lines.size() < kLinesLooked; ++i) {
    const char c = sample[i];
    if (c == '"') {
      quoted = !quoted;  // a doubled quote toggles twice
    } else if (!quoted && (c == '\n' || c == '\r')) {
      if (line_has_text) lines.push_back(counts);
      counts = {};
      line_has_text = false;
      continue;
    } else if (!quoted) {
      for (std::size_t k = 0; k < 4; ++k) counts[k] += c == kCandidateDelimiters[k];
    }
    line_has_text = true;
  }
  // A last line without a line break counts only when it is complete, or all there is.
  if (line_has_text && lines.size() < kLinesLooked && (sample_is_whole || lines.empty())) lines.push_back(counts);
  return lines;
}

}  // namespace

char DetectDelimiter(std::string_view sample, bool sample_is_whole, char fallback, std::string_view allowed) {
  const std::vector<std::array<std::size_t, 4>> lines = CountPerLine(sample, sample_is_whole);
  char best = fallback;
  Score best_score;
  for (std::size_t k = 0; k < 4; ++k) {
    if (allowed.find(kCandidateDelimiters[k]) == std::string_view::npos) continue;
    std::map<std::size_t, std::size_t> lines_with_count;
    for (const auto& counts : lines) {
      if (counts[k] > 0) ++lines_with_count[counts[k]];
    }
    Score score;
    for (const auto& [count, line_count] : lines_with_count) {
      if (line_count > score.consistent_lines || (line_count == score.consistent_lines && count > score.count)) {
        score = {line_count, count};
      }
    }
    if (score.consistent_lines == 0) continue;
    const bool better = score.consistent_lines > best_score.consistent_lines ||
                        (score.consistent_lines == best_score.consistent_lines && score.count > best_score.count);
    if (better) {
      best = kCandidateDelimiters[k];
      best_score = score;
    }
  }
  return best;
}

}  // namespace folharo::convert
