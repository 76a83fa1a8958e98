#include "biff2/xor_obfuscation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace folharo {
namespace {

// The XOR array that readers derive from the password "secret".
constexpr std::array<std::uint8_t, 16> kSecretArray = {0xF8, 0x91, 0xB8, 0xCD, 0xA0, 0xD5, 0xDB, 0xFB,
                                                       0xCA, 0xEE, 0xCA, 0xFB, 0xD3, 0x06, 0x35, 0xFE};

TEST(XorObfuscation, KeyAndVerifierMatchWhatReadersCheck) {
  struct Case {
    std::string password;
    std::uint16_t key;
    std::uint16_t verifier;
  };
  const std::vector<Case> cases = {
      {"secret", 0x014D, 0xDAA7},
      {"a", 0x9D77, 0xCE88},
      {"abcdefghijklmno", 0x5A05, 0xC6BC},  // 15 bytes: the last one is rotated by 0
  };
  for (const Case& c : cases) {
    const XorObfuscation obfuscation(c.password);
    EXPECT_EQ(obfuscation.key(), c.key) << c.password;
    EXPECT_EQ(obfuscation.verifier(), c.verifier) << c.password;
  }
}

TEST(XorObfuscation, XorArrayOfSecret) {
  EXPECT_EQ(XorObfuscation("secret").xor_array(), kSecretArray);
}

TEST(XorObfuscation, ProtectRecordAtOffset400) {
  // PROTECT 12 00 02 00 01 00 at offset 400: its head stays clear, its body
  // starts at 404 and the array index counts the body's length too.
  std::array<std::uint8_t, 2> body = {0x01, 0x00};
  XorObfuscation("secret").Apply(body, 404);
  EXPECT_EQ(body, (std::array<std::uint8_t, 2>{0x5B, 0x7F}));
}

TEST(XorObfuscation, ReaderRecoversBodyThatWrapsAroundTheArray) {
  // A 21-byte body at an odd offset uses every array slot, some twice. Undo it
  // the way a reader does, with the array readers derive for "secret".
  std::vector<std::uint8_t> plain(21);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(0x30 + 7 * i);
  const std::uint64_t offset = 1003;

  std::vector<std::uint8_t> stored = plain;
  XorObfuscation("secret").Apply(stored, offset);

  for (std::size_t i = 0; i < stored.size(); ++i) {
    const auto slot = (offset + i + stored.size()) % 16;
    const auto recovered = static_cast<std::uint8_t>(std::rotl(stored[i], 3) ^ kSecretArray[slot]);
    EXPECT_EQ(recovered, plain[i]) << "byte " << i;
  }
  EXPECT_NE(stored, plain);
}

}  // namespace
}  // namespace folharo
