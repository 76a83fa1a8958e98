#pragma once
// Helpers of the file layer tests: bytes in, bytes back out.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "folharo/FileSystem.hpp"
#include "support/bytes.hpp"

namespace folharo::testing {

inline std::span<const std::byte> AsBytes(const Bytes& bytes) { return std::as_bytes(std::span(bytes)); }

// `size` bytes that differ from one offset to the next, and with `seed`.
inline Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
  return bytes;
}

// Reads `size` bytes at `offset`, expecting ReadAt to return `expected`.
inline Bytes ReadBack(ScratchFile& scratch, std::uint64_t offset, std::size_t size, std::int16_t expected = 0) {
  std::vector<std::byte> bytes(size);
  EXPECT_EQ(scratch.ReadAt(offset, bytes), expected) << "offset " << offset << ", " << size << " bytes";
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(bytes[i]);
  return out;
}

}  // namespace folharo::testing
