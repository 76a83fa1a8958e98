#include "delimiter_detection.hpp"

#include <algorithm>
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

struct Line {
  std::array<std::size_t, 4> counts{};  // of each candidate, outside quotes
  bool comment = false;                // starts with '#', as tzdata's tables and many tools write notes
};

// The first lines, up to kLinesLooked of them that are not comments.
std::vector<Line> CountPerLine(std::string_view sample, bool sample_is_whole) {
  std::vector<Line> lines;
  std::size_t data_lines = 0;
  Line line;
  bool quoted = false;
  bool line_has_text = false;
  for (std::size_t i = 0; i < sample.size() && data_lines < kLinesLooked; ++i) {
    const char c = sample[i];
    if (!line_has_text) line.comment = c == '#';
    if (c == '"') {
      quoted = !quoted;  // a doubled quote toggles twice
    } else if (!quoted && (c == '\n' || c == '\r')) {
      if (line_has_text) {
        lines.push_back(line);
        data_lines += !line.comment;
      }
      line = {};
      line_has_text = false;
      continue;
    } else if (!quoted) {
      for (std::size_t k = 0; k < 4; ++k) line.counts[k] += c == kCandidateDelimiters[k];
    }
    line_has_text = true;
  }
  // A last line without a line break counts only when it is complete, or all there is.
  if (line_has_text && data_lines < kLinesLooked && (sample_is_whole || lines.empty())) lines.push_back(line);
  // Comments say nothing of the delimiter, unless there is nothing else.
  const bool any_data = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return !l.comment; });
  if (any_data) std::erase_if(lines, [](const Line& l) { return l.comment; });
  return lines;
}

}  // namespace

char DetectDelimiter(std::string_view sample, bool sample_is_whole, char fallback, std::string_view allowed) {
  const std::vector<Line> lines = CountPerLine(sample, sample_is_whole);
  char best = fallback;
  Score best_score;
  for (std::size_t k = 0; k < 4; ++k) {
    if (allowed.find(kCandidateDelimiters[k]) == std::string_view::npos) continue;
    std::map<std::size_t, std::size_t> lines_with_count;
    for (const Line& line : lines) {
      if (line.counts[k] > 0) ++lines_with_count[line.counts[k]];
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
