#include "diagnostics.hpp"

namespace folharo::convert {
namespace {

constexpr std::uint64_t kWarningsShown = 10;

std::string Located(std::string_view file, TextPosition position) {
  return std::string(file) + ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
}

std::string_view Described(WarningKind kind) {
  switch (kind) {
    case WarningKind::kNotInCodePage: return "characters were written as '?'";
    case WarningKind::kTruncated: return "texts were truncated";
  }
  return "warnings";
}

}  // namespace

void Diagnostics::Print(std::string_view line) {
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

void Diagnostics::Warning(WarningKind kind, TextPosition position, std::string_view message) {
  const std::uint64_t count = ++warnings_[static_cast<std::size_t>(kind)];
  if (count <= kWarningsShown) Print(Located(input_name_, position) + ": warning: " + std::string(message));
}

void Diagnostics::SummarizeWarnings() {
  for (std::size_t k = 0; k < warnings_.size(); ++k) {
    if (warnings_[k] <= kWarningsShown) continue;
    Print("warning: " + std::to_string(warnings_[k]) + " " + std::string(Described(static_cast<WarningKind>(k))) +
          " in all (the first " + std::to_string(kWarningsShown) + " are shown above)");
  }
}

}  // namespace folharo::convert
