/*
 * Computes an MD5 digest over input that may arrive in pieces of whatever length. Update gathers
 * bytes into a 64-byte block and folds each full block into the four-word state through Compress.
 * Finish sends the padding and message length down the same path, then reads the digest out of the
 * state.
 */
#include "biff8/md5.hpp"

#include <algorithm>
#include <bit>

namespace folharo::biff8 {
namespace {

// Per round step: the shift amounts and the constants floor(abs(sin(i + 1)) * 2^32).
constexpr std::array<std::uint32_t, 64> kShift = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes) {
  // Shifts make the result independent of the host's byte order; widening first keeps the top
  // byte's shift out of signed int.
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Compress(std::span<const std::uint8_t, 64> block) {
  std::array<std::uint32_t, 16> words{};
  for (std::size_t i = 0; i < 16; ++i) words[i] = LittleEndian32(block.subspan(4 * i, 4));
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    std::uint32_t g = 0;
    switch (i / 16) {
      // Each round of 16 steps mixes differently and visits all 16 words in its own order: step 16
      // takes word 1, step 17 word 6.
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    // Needs the old a, so it is computed before the four variables move along.
    const std::uint32_t rotated = std::rotl(a + f + kSine[i] + words[g], static_cast<int>(kShift[i]));
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), block_.size() - block_used_);
    std::copy_n(bytes.begin(), take, block_.begin() + static_cast<std::ptrdiff_t>(block_used_));
    block_used_ += take;
    bytes = bytes.subspan(take);
    // Compressing as soon as the block fills keeps block_used_ below 64 between calls, which the
    // padding sum in Finish relies on. After 100 bytes, one block is folded in and 36 bytes wait.
    if (block_used_ == block_.size()) {
      Compress(block_);
      block_used_ = 0;
    }
  }
}

Md5Digest Md5::Finish() {
  // Taken before the padding passes through Update, which would count it in length_ too.
  const std::uint64_t bits = length_ * 8;
  // A 1 bit, zeros up to 56 bytes into a block, then the length in bits.
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // With 3 bytes waiting, padding is 53 and 3 + 53 + 8 fills one block. With 60, the length no
  // longer fits, so padding is 60 and two blocks result. The longest tail, at 56 waiting, is 64 +
  // 8 = 72 bytes.
  const std::size_t padding = (block_used_ < 56 ? 56 : 120) - block_used_;
  for (std::size_t i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(std::span(tail).first(padding + 8));
  Md5Digest digest{};
  // Low byte of each word first: digest[5] is bits 8 to 15 of state_[1].
  for (std::size_t i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
  return digest;
}

Md5Digest Md5Of(std::span<const std::uint8_t> bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Finish();
}

}  // namespace folharo::biff8
