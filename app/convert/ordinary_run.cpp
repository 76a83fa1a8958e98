#include "ordinary_run.hpp"

#include <bit>
#include <cstring>

namespace folharo::convert {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;
constexpr std::size_t kWord = 8;

// Byte k of `text` in bits 8k..8k+7, whatever the machine's byte order.
std::uint64_t LoadLittleEndian(const char* text) {
  std::uint64_t word;
  std::memcpy(&word, text, kWord);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (std::size_t k = 0; k < kWord; ++k) swapped |= ((word >> (8 * k)) & 0xFF) << (8 * (kWord - 1 - k));
    word = swapped;
  }
  return word;
}

// The high bit of each zero byte of `word`. A byte above a zero one may be
// flagged too (the subtraction borrows), so only the lowest flag is exact,
// and the lowest is all a scan needs.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// The high bit of each UTF-8 continuation byte (10xxxxxx) of `word`.
constexpr std::uint64_t ContinuationBytes(std::uint64_t word) { return word & ~(word << 1) & kHighBits; }

// The number of high bits set in `flags`, which has no other bits.
constexpr std::uint64_t CountFlags(std::uint64_t flags) { return ((flags >> 7) * kOnes) >> 56; }

}  // namespace

OrdinaryRunScanner::OrdinaryRunScanner(char delimiter)
    : delimiter_in_every_byte_(kOnes * static_cast<unsigned char>(delimiter)) {
  for (const char c : {delimiter, '"', '\r', '\n'}) special_[static_cast<unsigned char>(c)] = true;
}

OrdinaryRun OrdinaryRunScanner::Scan(std::string_view text) const {
  OrdinaryRun run;
  const char* const s = text.data();
  const std::size_t n = text.size();
  std::size_t at = 0;
  std::uint64_t continuations = 0;
  for (; at + kWord <= n; at += kWord) {
    const std::uint64_t word = LoadLittleEndian(s + at);
    const std::uint64_t special = ZeroBytes(word ^ delimiter_in_every_byte_) | ZeroBytes(word ^ (kOnes * '"')) |
                                  ZeroBytes(word ^ (kOnes * '\r')) | ZeroBytes(word ^ (kOnes * '\n'));
    if (special != 0) {
      const std::uint64_t first = special & (~special + 1);  // the high bit of the first special byte
      const std::uint64_t before = first - 1;                // every bit of the bytes before it
      run.bytes = at + static_cast<std::size_t>(std::countr_zero(first)) / 8;
      run.characters = run.bytes - continuations - CountFlags(ContinuationBytes(word) & before);
      return run;
    }
    continuations += CountFlags(ContinuationBytes(word));
  }
  for (; at < n && !special_[static_cast<unsigned char>(s[at])]; ++at) {
    continuations += (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  }
  run.bytes = at;
  run.characters = at - continuations;
  return run;
}

}  // namespace folharo::convert
