/*
 * Writes fields through one moving pointer into a buffer that the caller owns and has sized
 * beforehand, since no call checks for room; the calls return the builder so that they chain, and
 * end() tells where the next byte would go.
 */
#pragma once
// Builds a BIFF8 record body: little-endian fields, byte by byte, with no gaps.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/little_endian.hpp"

namespace folharo::biff8 {

class Body {
 public:
  explicit Body(std::uint8_t* out) : end_(out) {}

  Body& U8(std::uint8_t v) {
    *end_++ = v;
    return *this;
  }
  Body& U16(std::uint16_t v) {
    little_endian::Store16(end_, v);
    end_ += 2;
    return *this;
  }
  Body& U32(std::uint32_t v) {
    little_endian::Store32(end_, v);
    end_ += 4;
    return *this;
  }
  Body& F64(double v) {
    little_endian::Store64(end_, std::bit_cast<std::uint64_t>(v));
    end_ += 8;
    return *this;
  }
  Body& Bytes(std::span<const std::uint8_t> bytes) {
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(end_, bytes.data(), bytes.size());
    end_ += bytes.size();
    return *this;
  }
  Body& Fill(std::uint8_t v, std::size_t count) {
    std::memset(end_, v, count);
    end_ += count;
    return *this;
  }
  std::uint8_t* end() const { return end_; }

 private:
  std::uint8_t* end_;
};

// Bytes 0x34 0x12 read as 0x1234, at any alignment.
inline std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t ReadU32(const std::uint8_t* p) { return ReadU16(p) | std::uint32_t{ReadU16(p + 2)} << 16; }

}  // namespace folharo::biff8
