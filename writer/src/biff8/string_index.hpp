#pragma once
// The texts given to the shared strings so far, each with its string number:
// a text found here reuses its string however long ago it came.
//
// Each text noted is copied, with its string number and length, into blocks of
// 128 KiB; a table of slots (open addressing, at most half full, doubled as it
// fills) holds a 32-bit hash of each and where its copy is. The slots come in
// groups of 8, and each group has a word of 8 tag bytes (the high bit for a
// slot in use, 7 bits of its hash): a text's hash picks a group, and a text
// goes to the first slot free in that group or the groups after it. A lookup
// tests a group's 8 tags at once; it reads a slot only where a tag matches
// and compares bytes only where the whole hash does, and it stops at the
// first group with a free slot.
//
// Most texts of a large sheet are new ones, and the tag words (64 KiB at the
// default budget) do not stay in the cache while the cells stream through it:
// a filter of 32 KiB that does (`seen_`, two bits a text) answers most of
// those lookups first. Without it the benchmark is 7% slower.
//
// The memory is bounded by a budget given at construction: the filter, the
// blocks and the table, counting the moment the table doubles (the old and
// the new one held together), never go past it. The first text that would
// need more is not noted, and from then on no text is: the texts already
// noted still find their string, every other text gets a string of its own
// (readers accept a string that stands twice in the table).

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace folharo::biff8 {

class StringIndex {
 public:
  // 2 MiB: 32,768 texts of up to about 20 bytes (1.1 to 1.3 MiB held, the
  // next doubling would not fit), 15,000 texts of 100 bytes.
  static constexpr std::size_t kDefaultBudget = 2 * 1024 * 1024;
  // Holds the longest text a cell takes (32,767 UTF-16 code units of 3 UTF-8
  // bytes each) with its head; a longer one is never noted.
  static constexpr std::size_t kBlockSize = 128 * 1024;
  static constexpr std::size_t kInitialSlots = 1024;

  // `budget`: bytes, at most 2 GiB.
  explicit StringIndex(std::size_t budget = kDefaultBudget);

  // Whether the index holds `utf8`: then `index` becomes its string number.
  // If not, the index notes `utf8` (while within its budget) as the text of
  // string `index`, the number its new string gets. (A bool and an
  // out-parameter come back in registers, unlike a std::optional.)
  bool FindOrNote(std::string_view utf8, std::uint32_t& index);

  // The strings whose bit is set in `dropped` (bit i % 64 of word i / 64 for
  // string i) will be dropped: their texts no longer find them, and the next
  // time such a text comes it is noted again, in the same place, with the
  // number of its new string.
  void Forget(std::span<const std::uint64_t> dropped);

  // No text comes any more: the memory goes back.
  void Release();

  // Bytes held by the filter, the blocks and the table.
  std::size_t held_bytes() const {
    return seen_.size() * 8 + blocks_.size() * kBlockSize + slots_.size() * kSlotBytes;
  }
  // Whether a text was refused for the budget: no text is noted any more.
  bool full() const { return full_; }

 private:
  struct Slot {
    std::uint32_t hash;
    std::uint32_t at;  // of the text's copy: block * kBlockSize + offset
  };
  static constexpr std::size_t kSlotBytes = sizeof(Slot) + 1;  // with its tag
  static constexpr std::size_t kGroup = 8;                     // slots to a tag word
  static std::uint64_t TagOf(std::uint32_t hash) { return 0x80 | (hash & 0x7F); }
  // A filter of the texts noted, which stays in the cache where the tag
  // words may not: 4,096 words of 64 bits (32 KiB), two bits of one word set
  // for each text noted, picked by the lower half of its wide hash. A text
  // whose two bits are not both set is not in the index.
  static constexpr std::size_t kSeenWords = 4096;
  static std::size_t SeenWord(std::uint64_t wide) { return static_cast<std::size_t>(wide) % kSeenWords; }
  static std::uint64_t SeenBits(std::uint64_t wide) {
    return std::uint64_t{1} << (wide >> 12 & 63) | std::uint64_t{1} << (wide >> 18 & 63);
  }
  // Where a text is (found) or would go.
  struct Place {
    std::size_t slot;
    bool found;
  };
  // A copy is its string number, its length and its bytes.
  static constexpr std::size_t kCopyHead = 8;
  static constexpr std::uint32_t kNoString = 0xFFFFFFFFu;  // a forgotten string

  // The wide hash: its upper half is the slot's hash.
  static std::uint64_t HashOf(std::string_view utf8);
  std::uint8_t* CopyAt(std::uint32_t at) const { return blocks_[at / kBlockSize].get() + at % kBlockSize; }
  Place PlaceOf(std::uint32_t hash, std::string_view utf8) const;
  // The first free slot from the group `hash` picks in a table of these tag
  // words: where a text of that hash goes.
  static std::size_t FreeSlot(std::span<const std::uint64_t> tags, std::uint32_t hash);
  // Gives slot `i`, which is free, the tag of `hash`.
  static void SetTag(std::span<std::uint64_t> tags, std::size_t i, std::uint32_t hash);
  bool InUse(std::size_t i) const;
  // Doubles the table.
  void Grow();

  std::size_t budget_;
  std::vector<std::uint64_t> seen_;  // kSeenWords
  std::vector<Slot> slots_;
  std::vector<std::uint64_t> tags_;  // a word per group: byte j (bits 8j to 8j + 7) for its slot j
  std::size_t used_slots_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t block_used_ = kBlockSize;  // bytes of the last block in use
  bool full_ = false;
};

}  // namespace folharo::biff8
