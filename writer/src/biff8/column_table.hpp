#pragma once
// The columns of a worksheet that differ from the default: their widths and
// which are hidden. Both workbooks (one sheet, several sheets) keep them here
// and write them as DEFCOLWIDTH and COLINFO records.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "biff8/record_bytes.hpp"

namespace folharo::biff8 {

class ColumnTable {
 public:
  static constexpr std::size_t kColumns = 256;

  // 0-based columns first..last, below kColumns; a first past the last sets nothing.
  void SetWidth(std::size_t first, std::size_t last, std::uint16_t width_256ths);
  void Hide(std::size_t first, std::size_t last, bool hidden);

  // DEFCOLWIDTH, then one COLINFO per run of neighbouring columns of the same
  // width and visibility; columns never set are left to DEFCOLWIDTH.
  void Add(RecordBytes& r) const;

 private:
  std::uint16_t WidthOf(std::size_t column) const;

  std::array<std::uint16_t, kColumns> widths_{};
  std::bitset<kColumns> width_set_;
  std::bitset<kColumns> hidden_;
};

}  // namespace folharo::biff8
