#pragma once
// The fuzz harnesses' input, read as a sequence of small decisions.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace folharo::fuzz {

// Reads the input front to back; past its end every read gives zeros.
class InputReader {
 public:
  explicit InputReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool AtEnd() const { return position_ >= data_.size(); }

  std::uint8_t Byte() { return AtEnd() ? 0 : data_[position_++]; }

  template <typename T>
  T Raw() {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    for (auto& b : bytes) b = Byte();
    return std::bit_cast<T>(bytes);
  }

  std::string RawText(std::size_t length) {
    std::string text;
    while (text.size() < length && !AtEnd()) text.push_back(static_cast<char>(Byte()));
    return text;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace folharo::fuzz
