#pragma once
// A bounded table of the texts given to the shared strings lately, each with a
// copy of its UTF-8 bytes (up to 28) and its string number: a text found here
// reuses its string. 4096 slots picked by a hash; a new text takes its slot
// from the one there. Longer texts, and texts pushed out, become new strings:
// readers accept a string that stands twice in the table.
//
// Beside the slots, a tag per slot (hash bits and length) tells most texts
// that are not there without reading a slot: 16 KB that stay in the cache.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace folharo::biff8 {

class RecentStrings {
 public:
  static constexpr std::size_t kSlots = 4096;
  static constexpr std::size_t kMaxKey = 28;

  RecentStrings() : tags_(kSlots), slots_(kSlots) {}

  // Whether the table holds `utf8`: then `index` becomes its string number.
  // If not, the table notes `utf8` (when short enough) as the text of string
  // `index`, the number its new string gets. (A bool and an out-parameter
  // come back in registers, unlike a std::optional.)
  bool FindOrNote(std::string_view utf8, std::uint32_t& index);
  // Forgets every text (their strings may be dropped): the table starts empty.
  void Forget() { std::fill(tags_.begin(), tags_.end(), 0); }
  // No text comes any more: the memory goes back.
  void Release() {
    std::vector<std::uint32_t>().swap(tags_);
    std::vector<Slot>().swap(slots_);
  }

 private:
  struct Slot {
    std::uint32_t index;
    char key[kMaxKey];
  };
  static_assert(sizeof(Slot) == 32);
  // The slot of `utf8` and its tag: 24 bits of its hash and its length + 1 (0: an empty slot).
  struct Place {
    std::size_t slot;
    std::uint32_t tag;
  };
  static Place PlaceOf(std::string_view utf8);

  std::vector<std::uint32_t> tags_;
  std::vector<Slot> slots_;
};

}  // namespace folharo::biff8
