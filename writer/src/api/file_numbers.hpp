#pragma once
// The process-wide table of file numbers 1..255. Writers on different threads
// share it, so it is guarded by a mutex.

#include <cstdint>
#include <optional>

namespace folharo::file_numbers {

inline constexpr std::int16_t kHighest = 255;

// Takes the lowest free number; nullopt when all 255 are taken.
std::optional<std::int16_t> Acquire();
void Release(std::int16_t number);

}  // namespace folharo::file_numbers
