#pragma once
// Byte fixtures written the way the file format's documentation shows them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folharo::testing {

using Bytes = std::vector<std::uint8_t>;

// "09 00 04 00" -> {0x09, 0x00, 0x04, 0x00}
inline Bytes Hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

// The bytes of an ASCII text, one per character.
inline Bytes Ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace folharo::testing
