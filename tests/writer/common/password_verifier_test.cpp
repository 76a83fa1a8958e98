// The 16-bit password verifier, against values of the shift-register form of
// the same hash (fold in each byte from the last, rotating 15 bits between).

#include <gtest/gtest.h>

#include <string_view>

#include "common/password_verifier.hpp"

namespace folharo {
namespace {

TEST(PasswordVerifier, KnownValues) {
  struct Case {
    std::string_view password;
    std::uint16_t verifier;
  };
  const Case cases[] = {
      {"", 0xCE4B},
      {"secret", 0xDAA7},
      {"a", 0xCE88},
      {"abcdefghijklmno", 0xC6BC},             // 15 bytes: the last one rotated by 0
      {"abcdefghijklmnopqrstuvwxyz", 0xD8E8},  // longer than a BIFF2 file password: rotations wrap
      {"A\xE7\xE3o", 0xCCB9},                  // "Ação" in Windows-1252: bytes above 0x7F count whole
  };
  for (const Case& c : cases) EXPECT_EQ(PasswordVerifier(c.password), c.verifier) << c.password;
}

}  // namespace
}  // namespace folharo
