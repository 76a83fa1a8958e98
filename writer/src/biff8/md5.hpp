#pragma once
// MD5 (RFC 1321), the digest of the RC4 encryption of a BIFF8 workbook. It is
// no protection on its own; the format fixes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace folharo::biff8 {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given to Update; the object is spent afterwards.
  Md5Digest Finish();

 private:
  void Compress(std::span<const std::uint8_t, 64> block);

  std::array<std::uint32_t, 4> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t length_ = 0;  // bytes given so far
};

Md5Digest Md5Of(std::span<const std::uint8_t> bytes);

}  // namespace folharo::biff8
