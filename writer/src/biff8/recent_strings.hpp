#pragma once
// A bounded table of the texts given to the shared strings lately, each with a
// copy of its UTF-8 bytes (up to 27) and its string number: a text found here
// reuses its string. 4096 slots picked by a hash; a new text takes its slot
// from the one there. Longer texts, and texts pushed out, become new strings:
// readers accept a string that stands twice in the table.

#include <cstdint>
#include <string_view>
#include <vector>

namespace folharo::biff8 {

class RecentStrings {
 public:
  static constexpr std::size_t kSlots = 4096;
  static constexpr std::size_t kMaxKey = 27;

  RecentStrings() : slots_(kSlots) {}

  // Whether the table holds `utf8`; then `index` is its string number.
  // (Results of a few bytes come back in registers, unlike a std::optional.)
  bool Find(std::string_view utf8, std::uint32_t& index) const;
  // Notes `utf8` (when short enough) as the text of string `index`.
  void Remember(std::string_view utf8, std::uint32_t index);
  // No text comes any more: the memory goes back.
  void Release() { std::vector<Slot>().swap(slots_); }

 private:
  struct Slot {
    std::uint32_t index = 0;
    std::uint8_t length = 0xFF;  // 0xFF: empty
    char key[kMaxKey];
  };
  static_assert(sizeof(Slot) == 32);  // 128 KB in all: the table stays in the cache
  static std::size_t SlotOf(std::string_view utf8);

  std::vector<Slot> slots_;
};

}  // namespace folharo::biff8
