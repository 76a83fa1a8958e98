#pragma once
// The one place where an exception becomes a result. Besides a failed
// allocation, only a caller's file layer throws: 7 (out of memory) for the one,
// 57 (device I/O error) for anything else. Every layer that must not let an
// exception out (the formats' adapters, the call layer, the workbook, the C
// interface) runs its operation through Trapped and says what the code means
// to it: the result it returns, and the failure it keeps.

#include <cstdint>
#include <new>
#include <utility>

#include "folharo/errors.hpp"

namespace folharo {

template <typename Operation, typename OnThrow>
auto Trapped(Operation&& operation, OnThrow&& on_throw) noexcept -> decltype(operation()) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return on_throw(error::kOutOfMemory);
  } catch (...) {
    return on_throw(error::kDeviceIo);
  }
}

// For an operation whose result is the error code itself.
template <typename Operation>
std::int16_t Trapped(Operation&& operation) noexcept {
  return Trapped(std::forward<Operation>(operation), [](std::int16_t code) { return code; });
}

}  // namespace folharo
