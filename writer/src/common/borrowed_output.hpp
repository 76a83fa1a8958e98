#pragma once
// A caller's output handed to a writer that owns its output: the writer writes
// and closes it, and releasing it leaves the caller's object alone.

#include "folharo/FileSystem.hpp"

namespace folharo {

class BorrowedOutput final : public OutputFile {
 public:
  explicit BorrowedOutput(OutputFile& output) : output_(output) {}
  std::int16_t Write(std::span<const std::byte> bytes) override { return output_.Write(bytes); }
  std::int16_t Close() override { return output_.Close(); }

 private:
  OutputFile& output_;
};

}  // namespace folharo
