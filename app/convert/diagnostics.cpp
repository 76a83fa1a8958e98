/*
 * Builds each message as one line with the program name in front and writes it to the given
 * stream. The public methods differ only in the prefix they add before Print. Warnings that carry
 * a kind are also counted per kind, and SummarizeWarnings reads those counts, so it belongs after
 * the last warning.
 */
#include "diagnostics.hpp"

namespace folharo::convert {
namespace {

constexpr std::uint64_t kWarningsShown = 10;

// One NUL byte says what there is to say: the text holds bytes that most programs cut it at.
std::uint64_t Shown(WarningKind kind) { return kind == WarningKind::kNulByte ? 1 : kWarningsShown; }

std::string Located(std::string_view file, TextPosition position) {
  return std::string(file) + ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
}

std::string_view Described(WarningKind kind) {
  switch (kind) {
    case WarningKind::kNotInCodePage: return "characters were written as '?'";
    case WarningKind::kTruncated: return "texts were truncated";
    case WarningKind::kNulByte: return "fields hold NUL bytes";
  }
  return "warnings";
}

}  // namespace

void Diagnostics::Print(std::string_view line) {
  // Clears the progress display first, so that the message doesn't land on the same line.
  if (progress_) progress_->Clear();
  std::string text = std::string(kProgramName) + ": ";
  text.append(line).push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream_);
}

void Diagnostics::Error(TextPosition position, std::string_view message) {
  Print(Located(input_name_, position) + ": " + std::string(message));
}

void Diagnostics::FileError(std::string_view file, std::string_view message) {
  Print(std::string(file) + ": " + std::string(message));
}

void Diagnostics::Error(std::string_view message) { Print(message); }

void Diagnostics::Note(std::string_view message) { Print(input_name_ + ": " + std::string(message)); }

void Diagnostics::Warning(std::string_view message) { Print(input_name_ + ": warning: " + std::string(message)); }

void Diagnostics::Warning(WarningKind kind, TextPosition position, std::string_view message) {
  // Counts even when nothing is printed, since the summary needs the full total. The kind's value
  // is the index, so a new kind needs a larger array.
  const std::uint64_t count = ++warnings_[static_cast<std::size_t>(kind)];
  if (count <= Shown(kind)) Print(Located(input_name_, position) + ": warning: " + std::string(message));
}

void Diagnostics::SummarizeWarnings() {
  for (std::size_t k = 0; k < warnings_.size(); ++k) {
    const auto kind = static_cast<WarningKind>(k);
    // With 25 truncated texts, 10 were printed and the summary gives 25; with exactly 10 nothing
    // was held back, so no line appears.
    if (warnings_[k] <= Shown(kind)) continue;
    Print("warning: " + std::to_string(warnings_[k]) + " " + std::string(Described(kind)) + " in all (" +
          (Shown(kind) == 1 ? std::string("the first is") : "the first " + std::to_string(Shown(kind)) + " are") +
          " shown above)");
  }
}

}  // namespace folharo::convert
