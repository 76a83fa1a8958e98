#pragma once
// The records of one BIFF2 worksheet file, written as clsExcelFile's calls
// come, after clsExcelFile has checked and converted their arguments. A cell
// names its set of attributes by an XF index: the first cell of each new set
// is preceded by that set's XF record, and a cell whose index does not fit
// its six bits by an IXFE record.

#include <cstdint>
#include <memory>
#include <string_view>

#include "cell_styles.hpp"
#include "folharo/FileSystem.hpp"
#include "record_stream.hpp"
#include "xor_obfuscation.hpp"

namespace folharo {

class Biff2Worksheet {
 public:
  // Starts a new file with no attribute sets yet. The first file allocates the
  // buffer and the table of sets, which may throw std::bad_alloc; `file` is
  // then left untouched.
  void Open(std::unique_ptr<OutputFile>& file);
  bool is_open() const { return stream_.is_open(); }
  // Flushes and drops the file without closing records; never throws.
  void Release() noexcept { stream_.Release(); }
  std::int16_t Close() noexcept { return stream_.Close(); }
  void Obfuscate(const XorObfuscation& obfuscation) { stream_.Obfuscate(obfuscation); }

  // Any record other than a cell's: 0, 52 with no open file, or a write failure.
  template <typename Record>
  std::int16_t Write(const Record& record) {
    return stream_.Write(record);
  }

  // The three cell records, row and column counted from 0. Beyond
  // CellStyles::kMaxStyles sets a new one is refused with 6, writing nothing.
  // A negative integer is written as NUMBER: readers take INTEGER's value as
  // unsigned.
  std::int16_t Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::int16_t value);
  std::int16_t Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes, double value);
  // `text`: Windows-1252 bytes, at most 255.
  std::int16_t Label(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::string_view text);

 private:
  template <typename CellRecord>
  std::int16_t WriteCell(CellAttributes attributes, CellRecord record);

  RecordStream stream_;
  std::unique_ptr<CellStyles> styles_;  // about 76 KB, so not inline
};

}  // namespace folharo
