#include "biff8/string_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace folharo::biff8 {

namespace {

std::uint64_t Load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t Load32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store32(void* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

// The last 1 to 7 bytes of a text as one word, in at most two loads (which
// may overlap): equal bytes, equal words.
std::uint64_t Tail(const char* p, std::size_t n) {
  if (n >= 4) return Load32(p) | std::uint64_t{Load32(p + n - 4)} << 32;
  const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Where a hash's search starts among `groups` (a power of two): its upper bits.
std::size_t FirstGroup(std::uint32_t hash, std::size_t groups) {
  return static_cast<std::size_t>((std::uint64_t{hash} * groups) >> 32);
}

// The high bit of each byte of `tags` that equals `tag`, and perhaps of a few
// bytes above such a byte (the borrow of the subtraction): a candidate, which
// the slot's whole hash then decides.
std::uint64_t MatchingBytes(std::uint64_t tags, std::uint64_t tag) {
  const std::uint64_t x = tags ^ (tag * kLowBits);
  return (x - kLowBits) & ~x & kHighBits;
}

// Offsets of the copies are 32 bits.
constexpr std::size_t kLargestBudget = std::size_t{1} << 31;

}  // namespace

StringIndex::StringIndex(std::size_t budget) : budget_(std::min(budget, kLargestBudget)) {
  if (kSeenWords * 8 + kInitialSlots * kSlotBytes <= budget_) {
    seen_.assign(kSeenWords, 0);
    slots_.resize(kInitialSlots);
    tags_.assign(kInitialSlots / kGroup, 0);
  } else {
    full_ = true;
  }
}

// Eight bytes a step, then a last product that brings every bit into the
// upper half. The upper half is the slot's hash: its upper bits pick the
// group, its lowest the tag; the lower half gives the bits of `seen_`.
std::uint64_t StringIndex::HashOf(std::string_view utf8) {
  std::uint64_t h = utf8.size() * 0x9E3779B97F4A7C15ull;
  std::size_t at = 0;
  for (; at + 8 <= utf8.size(); at += 8) h = (h ^ Load64(utf8.data() + at)) * 0xFF51AFD7ED558CCDull;
  if (at < utf8.size()) h = (h ^ Tail(utf8.data() + at, utf8.size() - at)) * 0xFF51AFD7ED558CCDull;
  return (h ^ h >> 32) * 0x9E3779B97F4A7C15ull;
}

StringIndex::Place StringIndex::PlaceOf(std::uint32_t hash, std::string_view utf8) const {
  const std::uint64_t tag = TagOf(hash);
  const std::size_t mask = tags_.size() - 1;
  for (std::size_t group = FirstGroup(hash, tags_.size());; group = (group + 1) & mask) {
    const std::uint64_t tags = tags_[group];
    for (std::uint64_t m = MatchingBytes(tags, tag); m != 0; m &= m - 1) {
      const std::size_t i = group * kGroup + static_cast<std::size_t>(std::countr_zero(m)) / 8;
      if (slots_[i].hash != hash) continue;
      const std::uint8_t* copy = CopyAt(slots_[i].at);
      if (Load32(copy + 4) != utf8.size()) continue;
      if (utf8.empty() || std::memcmp(copy + kCopyHead, utf8.data(), utf8.size()) == 0) return {i, true};
    }
    if (const std::uint64_t free = ~tags & kHighBits; free != 0) {
      return {group * kGroup + static_cast<std::size_t>(std::countr_zero(free)) / 8, false};
    }
  }
}

std::size_t StringIndex::FreeSlot(std::span<const std::uint64_t> tags, std::uint32_t hash) {
  const std::size_t mask = tags.size() - 1;
  for (std::size_t group = FirstGroup(hash, tags.size());; group = (group + 1) & mask) {
    if (const std::uint64_t free = ~tags[group] & kHighBits; free != 0) {
      return group * kGroup + static_cast<std::size_t>(std::countr_zero(free)) / 8;
    }
  }
}

void StringIndex::SetTag(std::span<std::uint64_t> tags, std::size_t i, std::uint32_t hash) {
  tags[i / kGroup] |= TagOf(hash) << (8 * (i % kGroup));
}

bool StringIndex::FindOrNote(std::string_view utf8, std::uint32_t& index) {
  if (slots_.empty()) return false;  // released
  const std::uint64_t wide = HashOf(utf8);
  const std::uint32_t hash = static_cast<std::uint32_t>(wide >> 32);
  std::uint64_t& seen_word = seen_[SeenWord(wide)];
  const std::uint64_t seen_bits = SeenBits(wide);
  if ((seen_word & seen_bits) != seen_bits && full_) return false;  // most new texts, once the index is full
  Place place = PlaceOf(hash, utf8);
  if (place.found) {
    std::uint8_t* const copy = CopyAt(slots_[place.slot].at);
    const std::uint32_t found = Load32(copy);
    if (found != kNoString) {
      index = found;
      return true;
    }
    Store32(copy, index);  // forgotten: it stands for its new string now
    return false;
  }
  if (full_) return false;

  // Both the table's doubling and a new block count against the budget, the
  // doubling with the old table it copies from.
  const std::size_t size = kCopyHead + utf8.size();
  if (size > kBlockSize) return false;
  const bool grow = (used_slots_ + 1) * 2 > slots_.size();
  const bool new_block = size > kBlockSize - block_used_;
  const std::size_t needed = held_bytes() + (grow ? 2 * slots_.size() * kSlotBytes : 0) + (new_block ? kBlockSize : 0);
  if (needed > budget_) {
    full_ = true;
    return false;
  }
  if (grow) {
    Grow();
    place.slot = FreeSlot(tags_, hash);
  }
  if (new_block) {
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    blocks_.push_back(std::move(block));
    block_used_ = 0;
  }
  const std::uint32_t at = static_cast<std::uint32_t>((blocks_.size() - 1) * kBlockSize + block_used_);
  std::uint8_t* const copy = CopyAt(at);
  Store32(copy, index);
  Store32(copy + 4, static_cast<std::uint32_t>(utf8.size()));
  if (!utf8.empty()) std::memcpy(copy + kCopyHead, utf8.data(), utf8.size());
  block_used_ += size;
  slots_[place.slot] = Slot{hash, at};
  SetTag(tags_, place.slot, hash);
  seen_word |= seen_bits;
  ++used_slots_;
  return false;
}

bool StringIndex::InUse(std::size_t i) const { return (tags_[i / kGroup] >> (8 * (i % kGroup)) & 0x80) != 0; }

void StringIndex::Grow() {
  std::vector<Slot> slots(slots_.size() * 2);
  std::vector<std::uint64_t> tags(tags_.size() * 2, 0);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!InUse(i)) continue;
    const std::size_t to = FreeSlot(tags, slots_[i].hash);
    slots[to] = slots_[i];
    SetTag(tags, to, slots_[i].hash);
  }
  slots_.swap(slots);
  tags_.swap(tags);
}

void StringIndex::Forget(std::span<const std::uint64_t> dropped) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!InUse(i)) continue;
    std::uint8_t* const copy = CopyAt(slots_[i].at);
    const std::uint32_t string = Load32(copy);
    if (string / 64 < dropped.size() && (dropped[string / 64] >> (string % 64) & 1) != 0) Store32(copy, kNoString);
  }
}

void StringIndex::Release() {
  std::vector<std::uint64_t>().swap(seen_);
  std::vector<Slot>().swap(slots_);
  std::vector<std::uint64_t>().swap(tags_);
  std::vector<std::unique_ptr<std::uint8_t[]>>().swap(blocks_);
}

}  // namespace folharo::biff8
