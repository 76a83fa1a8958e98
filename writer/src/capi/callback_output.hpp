#pragma once
// The output of a C caller's write callback: each Write hands the bytes on;
// a callback that takes fewer than all of them fails the write with 57, one that
// throws (a C++ callback) with 7 for std::bad_alloc and 57 otherwise. Close
// has nothing to do: the caller learns the end from the close call's status.

#include <new>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "folharo/folharo.h"

namespace folharo::capi {

class CallbackOutput final : public OutputFile {
 public:
  CallbackOutput(folharo_write_function write, void* user) : write_(write), user_(user) {}

  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (bytes.empty()) return 0;
    try {
      return write_(user_, bytes.data(), bytes.size()) == bytes.size() ? 0 : error::kDeviceIo;
    } catch (const std::bad_alloc&) {
      return error::kOutOfMemory;
    } catch (...) {
      return error::kDeviceIo;
    }
  }
  std::int16_t Close() override { return 0; }

 private:
  folharo_write_function write_;
  void* user_;
};

}  // namespace folharo::capi
