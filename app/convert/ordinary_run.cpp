/*
 * Classifies bytes through a table built once per delimiter, so scanning needs one look-up per
 * byte.
 */
#include "ordinary_run.hpp"

namespace folharo::convert {

OrdinaryRunScanner::OrdinaryRunScanner(char delimiter) {
  for (int byte = 0x80; byte < 0xC0; ++byte) class_[byte] = kContinuation;
  for (const char c : {delimiter, '"', '\r', '\n'}) class_[static_cast<unsigned char>(c)] = kSpecial;
}

OrdinaryRun OrdinaryRunScanner::Scan(std::string_view text) const {
  std::size_t at = 0;
  std::uint64_t continuations = 0;
  for (; at < text.size(); ++at) {
    const std::uint8_t byte_class = class_[static_cast<unsigned char>(text[at])];
    if (byte_class == kSpecial) break;
    continuations += byte_class;
  }
  // With a comma delimiter, "é,x" in UTF-8 stops at 2 with one continuation: 2 bytes, 1 character.
  return {at, at - continuations};
}

}  // namespace folharo::convert
