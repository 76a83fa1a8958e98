#pragma once
// The RC4 stream cipher: a key stream XORed onto the bytes, so enciphering
// and deciphering are the same operation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace folharo::biff8 {

class Rc4 {
 public:
  // `key` holds 1 to 256 bytes.
  explicit Rc4(std::span<const std::uint8_t> key);
  // XORs the next bytes.size() key stream bytes onto `bytes`.
  void Apply(std::span<std::uint8_t> bytes);
  // Uses up `count` key stream bytes without applying them.
  void Skip(std::size_t count);

 private:
  std::uint8_t Next();

  std::array<std::uint8_t, 256> state_{};
  std::uint8_t i_ = 0;
  std::uint8_t j_ = 0;
};

}  // namespace folharo::biff8
