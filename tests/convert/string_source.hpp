#pragma once
// Input bytes from a string, handed over at most `piece` bytes per read, so
// tests reach the decoder's and reader's piece boundaries anywhere.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "input_decoder.hpp"

namespace folharo::convert::testing {

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t piece = std::string::npos)
      : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t Read(std::span<char> buffer) override {
    const std::size_t n = std::min({buffer.size(), bytes_.size() - at_, piece_});
    std::memcpy(buffer.data(), bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool Failed() const override { return false; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Everything a decoder hands out, and its error.
inline std::string DecodeAll(InputDecoder& decoder) {
  std::string all;
  for (std::string_view piece = decoder.Next(); !piece.empty(); piece = decoder.Next()) all.append(piece);
  return all;
}

}  // namespace folharo::convert::testing
