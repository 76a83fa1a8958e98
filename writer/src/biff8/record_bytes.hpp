#pragma once
// Records framed one after another into memory, for the parts of a workbook
// that are built whole before they are written (globals, sheet settings).

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "biff8/records.hpp"

namespace folharo::biff8 {

class RecordBytes {
 public:
  template <typename Record>
  void Add(const Record& record) {
    std::array<std::uint8_t, kHeadSize + kMaxBody> framed;
    std::uint8_t* end = Frame(record, framed.data());
    // Appended a byte at a time: GCC 12 sees false overflows in a range insert here.
    std::copy(framed.data(), end, std::back_inserter(bytes_));
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace folharo::biff8
