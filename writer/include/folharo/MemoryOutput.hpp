#pragma once
// An output held in memory, for a file that is sent rather than stored (a web
// server's answer, a message's attachment):
//
//   folharo::MemoryOutput memory;
//   folharo::Workbook book;
//   book.Open(memory);
//   ... book.Close();
//   std::vector<std::byte> xls = memory.Take();
//
// The bytes are the caller's only once the writer has closed the output: a
// writer that fails never closes it, and Take then gives nothing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "folharo/FileSystem.hpp"

namespace folharo {

class MemoryOutput final : public OutputFile {
 public:
  // Appends; 7 when memory runs out (the bytes so far are dropped).
  std::int16_t Write(std::span<const std::byte> bytes) override;
  std::int16_t Close() override;

  // True once a writer closed the output.
  bool complete() const { return complete_; }
  // The whole output once complete, else nothing; the output is empty afterwards.
  std::vector<std::byte> Take();

 private:
  std::vector<std::byte> bytes_;
  bool complete_ = false;
};

}  // namespace folharo
