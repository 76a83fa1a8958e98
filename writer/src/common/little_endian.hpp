#pragma once
// Little-endian stores and loads of 16-, 32- and 64-bit fields. On a
// little-endian machine the value's own bytes are already in that order and go
// in one store; elsewhere they are stored byte by byte, lowest first.

#include <bit>
#include <cstdint>
#include <cstring>

namespace folharo::little_endian {

template <typename Word>
inline void Store(std::uint8_t* out, Word v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

inline void Store16(std::uint8_t* out, std::uint16_t v) { Store(out, v); }
inline void Store32(std::uint8_t* out, std::uint32_t v) { Store(out, v); }
inline void Store64(std::uint8_t* out, std::uint64_t v) { Store(out, v); }

inline std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t Load32(const std::uint8_t* p) { return Load16(p) | std::uint32_t{Load16(p + 2)} << 16; }
inline std::uint64_t Load64(const std::uint8_t* p) { return Load32(p) | std::uint64_t{Load32(p + 4)} << 32; }

}  // namespace folharo::little_endian
