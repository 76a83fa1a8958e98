#pragma once
// The 16-bit password verifier of the legacy formats: the check value of a
// BIFF2 file password (FILEPASS) and the hash a protected BIFF8 sheet keeps in
// PASSWORD. Each byte of the password, rotated left within 15 bits by its
// position + 1 (mod 15), is XORed into the length ^ 0xCE4B.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folharo {

inline std::uint16_t PasswordVerifier(std::string_view password_bytes) {
  auto verifier = static_cast<std::uint16_t>(password_bytes.size() ^ 0xCE4BU);
  for (std::size_t i = 0; i < password_bytes.size(); ++i) {
    const auto shift = static_cast<unsigned>((i + 1) % 15);
    const unsigned c = static_cast<std::uint8_t>(password_bytes[i]);
    verifier ^= static_cast<std::uint16_t>(((c << shift) | (c >> (15U - shift))) & 0x7FFFU);
  }
  return verifier;
}

}  // namespace folharo
