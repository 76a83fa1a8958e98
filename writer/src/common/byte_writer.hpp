#pragma once
// Writes little-endian fields one after another into a buffer that the caller
// has sized: the one way both formats and the compound file put numbers into
// bytes. Nothing is checked here; each record or sector knows its size first.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/little_endian.hpp"

namespace folharo {

class ByteWriter {
 public:
  explicit ByteWriter(std::uint8_t* out) : end_(out) {}

  ByteWriter& U8(std::uint8_t v) {
    *end_++ = v;
    return *this;
  }
  ByteWriter& U16(std::uint16_t v) {
    little_endian::Store16(end_, v);
    end_ += 2;
    return *this;
  }
  ByteWriter& U32(std::uint32_t v) {
    little_endian::Store32(end_, v);
    end_ += 4;
    return *this;
  }
  ByteWriter& U64(std::uint64_t v) {
    little_endian::Store64(end_, v);
    end_ += 8;
    return *this;
  }
  ByteWriter& F64(double v) { return U64(std::bit_cast<std::uint64_t>(v)); }
  ByteWriter& Bytes(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(end_, bytes.data(), bytes.size());
    end_ += bytes.size();
    return *this;
  }
  ByteWriter& Bytes(std::string_view bytes) {
    const std::size_t n = bytes.size();
    const char* in = bytes.data();
    // Most cell texts are short: two overlapping words (of 8 or 4 bytes) copy them, where a
    // call to memcpy would cost more than the copy.
    if (n >= 8 && n <= 16) {
      std::uint64_t head, tail;
      std::memcpy(&head, in, 8);
      std::memcpy(&tail, in + n - 8, 8);
      std::memcpy(end_, &head, 8);
      std::memcpy(end_ + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t head, tail;
      std::memcpy(&head, in, 4);
      std::memcpy(&tail, in + n - 4, 4);
      std::memcpy(end_, &head, 4);
      std::memcpy(end_ + n - 4, &tail, 4);
    } else if (n != 0) {
      std::memcpy(end_, in, n);
    }
    end_ += n;
    return *this;
  }
  ByteWriter& Fill(std::uint8_t v, std::size_t count) {
    if (count != 0) std::memset(end_, v, count);
    end_ += count;
    return *this;
  }
  std::uint8_t* end() const { return end_; }

 private:
  std::uint8_t* end_;
};

}  // namespace folharo
