#pragma once
// Which shared strings a cell of the file still refers to, and their numbers
// once the others are dropped: a bit per string, then the count of marked
// strings before each word of 64, so that a new number is one popcount away.
// About 1.5 bits a string.

#include <bit>
#include <cstdint>
#include <vector>

namespace folharo::biff8 {

class ReferencedStrings {
 public:
  explicit ReferencedStrings(std::uint32_t strings) : strings_(strings), bits_((std::size_t{strings} + 63) / 64) {}

  // Strings past the table's end are no strings of it: nothing is marked.
  void Mark(std::uint32_t index) {
    if (index < strings_) bits_[index / 64] |= std::uint64_t{1} << (index % 64);
  }
  bool Has(std::uint32_t index) const { return index < strings_ && (bits_[index / 64] >> (index % 64) & 1) != 0; }

  // After the last Mark: counts the marked strings, and numbers them in order.
  void Rank() {
    ranks_.resize(bits_.size());
    std::uint32_t before = 0;
    for (std::size_t w = 0; w < bits_.size(); ++w) {
      ranks_[w] = before;
      before += static_cast<std::uint32_t>(std::popcount(bits_[w]));
    }
    count_ = before;
  }
  std::uint32_t count() const { return count_; }  // after Rank
  bool all() const { return count_ == strings_; }  // after Rank
  // The new number of a marked string (after Rank).
  std::uint32_t NewIndex(std::uint32_t index) const {
    const std::uint64_t below = bits_[index / 64] & ((std::uint64_t{1} << (index % 64)) - 1);
    return ranks_[index / 64] + static_cast<std::uint32_t>(std::popcount(below));
  }

 private:
  std::uint32_t strings_;
  std::uint32_t count_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint32_t> ranks_;
};

}  // namespace folharo::biff8
