/*
 * Appends values at a raw pointer that moves past each one, with calls chained through the
 * returned reference; end() less the starting pointer is the length so far, and the two free
 * functions read such fields back.
 */
#pragma once
// Builds a BIFF8 record body: little-endian fields, byte by byte, with no gaps.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace folharo::biff8 {

class Body {
 public:
  // The caller keeps ownership of the buffer and must give it room for the whole body.
  explicit Body(std::uint8_t* out) : end_(out) {}

  Body& U8(std::uint8_t v) {
    *end_++ = v;
    return *this;
  }
  Body& U16(std::uint16_t v) {
    end_[0] = static_cast<std::uint8_t>(v);
    end_[1] = static_cast<std::uint8_t>(v >> 8);
    end_ += 2;
    return *this;
  }
  Body& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) end_[i] = static_cast<std::uint8_t>(v >> (8 * i));
    end_ += 4;
    return *this;
  }
  Body& F64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) end_[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    end_ += 8;
    return *this;
  }
  Body& Bytes(std::span<const std::uint8_t> bytes) {
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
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

// Low byte first: 34 12 gives 0x34 | 0x1200 = 0x1234.
inline std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t ReadU32(const std::uint8_t* p) { return ReadU16(p) | std::uint32_t{ReadU16(p + 2)} << 16; }

}  // namespace folharo::biff8
