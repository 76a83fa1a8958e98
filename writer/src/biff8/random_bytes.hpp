#pragma once
// Unpredictable bytes from the operating system, for the salt and verifier of
// an encrypted file.

#include <cstdint>
#include <span>

namespace folharo::biff8 {

// Fills `bytes`; false when the system gives no random source.
bool RandomBytes(std::span<std::uint8_t> bytes);

}  // namespace folharo::biff8
