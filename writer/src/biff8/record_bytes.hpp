#pragma once
// Records framed one after another into memory, for the parts of a workbook
// that are built whole before they are written (globals, sheet settings).

#include <array>
#include <cstdint>
#include <vector>

#include "biff8/records.hpp"

namespace folharo::biff8 {

class RecordBytes {
 public:
  template <typename Record>
  void Add(const Record& record) {
    std::array<std::uint8_t, kHeadSize + kMaxBody> framed;
    std::uint8_t* end = Frame(record, framed.data());
    bytes_.insert(bytes_.end(), framed.data(), end);
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace folharo::biff8
