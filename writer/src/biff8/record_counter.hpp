#pragma once
// Counts the bytes that a piece of writing code would put into the Workbook
// stream, through the same calls as StreamOutput (Add, Put, offset), so that
// sizes and offsets come from a counting pass of the very code that writes.

#include <cstdint>
#include <span>

#include "biff8/records.hpp"

namespace folharo::biff8 {

class RecordCounter {
 public:
  explicit RecordCounter(std::uint64_t start = 0) : offset_(start) {}
  template <typename Record>
  std::int16_t Add(const Record& record) {
    offset_ += FramedSize(record);
    return 0;
  }
  std::int16_t Put(std::span<const std::uint8_t> bytes) {
    offset_ += bytes.size();
    return 0;
  }
  // Bytes that the writing code copies as they stand from elsewhere (a range
  // of a scratch file): counted, never read.
  std::int16_t Copied(std::uint64_t size) {
    offset_ += size;
    return 0;
  }
  std::uint64_t offset() const { return offset_; }

 private:
  std::uint64_t offset_;
};

}  // namespace folharo::biff8
