#include "ordinary_run.hpp"

namespace folharo::convert {

OrdinaryRunScanner::OrdinaryRunScanner(char delimiter) {
  for (const char c : {delimiter, '"', '\r', '\n'}) special_[static_cast<unsigned char>(c)] = true;
}

OrdinaryRun OrdinaryRunScanner::Scan(std::string_view text) const {
  std::size_t at = 0;
  std::uint64_t continuations = 0;
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (special_[byte]) break;
    continuations += (byte & 0xC0) == 0x80;
  }
  return {at, at - continuations};
}

}  // namespace folharo::convert
