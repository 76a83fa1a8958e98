/*
 * Shuffles a 256-byte table by the key, then steps it once per key stream byte; applying and
 * skipping advance the same state, so a cipher only moves forward.
 */
#include "biff8/rc4.hpp"

#include <utility>

namespace folharo::biff8 {

Rc4::Rc4(std::span<const std::uint8_t> key) {
  for (std::size_t n = 0; n < state_.size(); ++n) state_[n] = static_cast<std::uint8_t>(n);
  std::uint8_t j = 0;
  for (std::size_t n = 0; n < state_.size(); ++n) {
    // A short key repeats; its size is the divisor, so it must not be empty.
    j = static_cast<std::uint8_t>(j + state_[n] + key[n % key.size()]);
    std::swap(state_[n], state_[j]);
  }
}

std::uint8_t Rc4::Next() {
  ++i_;
  j_ = static_cast<std::uint8_t>(j_ + state_[i_]);
  std::swap(state_[i_], state_[j_]);
  return state_[static_cast<std::uint8_t>(state_[i_] + state_[j_])];
}

void Rc4::Apply(std::span<std::uint8_t> bytes) {
  for (std::uint8_t& b : bytes) b ^= Next();
}

void Rc4::Skip(std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) Next();
}

}  // namespace folharo::biff8
