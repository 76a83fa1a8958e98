#pragma once
// Deciphering an RC4-enciphered Workbook stream, with the writer's own RC4,
// so that a test reads an enciphered file's records as a reader with the
// password does.

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "biff8/rc4_encryption.hpp"
#include "support/biff8_stream.hpp"

namespace folharo::testing::biff8 {

// The stream of an RC4-enciphered file deciphered with the key of `password`
// and the salt in its FILEPASS; empty without an RC4 FILEPASS.
inline Bytes Deciphered(const Bytes& stream, const std::vector<Record>& records, std::string_view password) {
  const Record* file_pass = Find(records, 0x002F);
  if (!file_pass || file_pass->body.size() != 54) return {};
  folharo::biff8::Salt salt{}, verifier{};
  std::copy_n(file_pass->body.begin() + 6, 16, salt.begin());
  std::optional<folharo::biff8::Rc4Encryption> cipher = folharo::biff8::Rc4Encryption::FromPassword(password, salt, verifier);
  if (!cipher) return {};
  Bytes plain = stream;
  for (const Record& r : records) {
    std::size_t clear = 0;
    if (r.number == 0x0809 || r.number == 0x002F || r.number == 0x00E1) clear = r.body.size();
    if (r.number == 0x0085) clear = 4;
    if (r.body.size() > clear) {
      cipher->Apply(r.offset + 4 + clear, std::span(plain).subspan(r.offset + 4 + clear, r.body.size() - clear));
    }
  }
  return plain;
}

}  // namespace folharo::testing::biff8
