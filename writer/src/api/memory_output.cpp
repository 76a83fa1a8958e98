/*
 * Collects a file's bytes in memory; complete_ separates the phase that accepts writes from the
 * one, after Close, in which Take hands them over.
 */
#include "folharo/MemoryOutput.hpp"

#include <new>
#include <utility>

#include "folharo/errors.hpp"

namespace folharo {

std::int16_t MemoryOutput::Write(std::span<const std::byte> bytes) {
  if (complete_) return error::kBadFileNumber;
  try {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return 0;
  } catch (const std::bad_alloc&) {
    bytes_ = {};
    return error::kOutOfMemory;
  }
}

std::int16_t MemoryOutput::Close() {
  if (complete_) return error::kBadFileNumber;
  complete_ = true;
  return 0;
}

std::vector<std::byte> MemoryOutput::Take() {
  if (!complete_) return {};
  // Makes the object ready to collect another file.
  complete_ = false;
  return std::exchange(bytes_, {});
}

}  // namespace folharo
