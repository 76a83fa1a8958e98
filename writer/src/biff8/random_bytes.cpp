#include "biff8/random_bytes.hpp"

#include <random>

namespace folharo::biff8 {

// std::random_device reads the kernel's source on Linux (getrandom or
// /dev/urandom) and calls rand_s on Windows with mingw-w64; neither is seeded.
bool RandomBytes(std::span<std::uint8_t> bytes) {
  try {
    std::random_device source;
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % 4 == 0) word = source();
      bytes[i] = static_cast<std::uint8_t>(word >> (8 * (i % 4)));
    }
    return true;
  } catch (...) {
    return false;  // no source (std::random_device reports that by throwing)
  }
}

}  // namespace folharo::biff8
