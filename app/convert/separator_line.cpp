/*
 * Walks one index over the optional opening quote, the prefix, the delimiter, the closing quote
 * and the line break, giving up at the first mismatch.
 */
#include "separator_line.hpp"

namespace folharo::convert {

std::optional<SeparatorLine> FindSeparatorLine(std::string_view text, bool complete) {
  const bool quoted = text.starts_with('"');
  std::size_t at = quoted ? 1 : 0;
  const std::string_view prefix = "sep=";
  // Leaves room for the prefix and the delimiter, so the reads up to the delimiter need no further
  // test.
  if (text.size() < at + prefix.size() + 1) return std::nullopt;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    char c = text[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[k]) return std::nullopt;
  }
  at += prefix.size();
  const char delimiter = text[at++];
  if (delimiter == '"' || delimiter == '\r' || delimiter == '\n' || static_cast<unsigned char>(delimiter) >= 0x80) {
    return std::nullopt;
  }
  if (quoted) {
    if (at == text.size() || text[at] != '"') return std::nullopt;
    ++at;
  }
  if (at == text.size()) {
    // Unless the input ends here, the next byte could still make this an ordinary row.
    if (!complete) return std::nullopt;
    return SeparatorLine{delimiter, at};
  }
  if (text[at] == '\n') return SeparatorLine{delimiter, at + 1};
  if (text[at] != '\r') return std::nullopt;
  ++at;
  if (at < text.size() && text[at] == '\n') ++at;
  // For "sep=;" in quotes with CR LF, `at` goes 1, 5, 6, 7, 8, 9: nine bytes to skip.
  return SeparatorLine{delimiter, at};
}

}  // namespace folharo::convert
