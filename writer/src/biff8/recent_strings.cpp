#include "biff8/recent_strings.hpp"

#include <cstring>

namespace folharo::biff8 {

// Eight bytes a step, each word gathered a byte at a time: the caller has
// mostly just written the text with narrow stores, which one wide load could
// not take over and would wait for. The value only picks a slot.
std::size_t RecentStrings::SlotOf(std::string_view utf8) {
  std::uint64_t h = utf8.size() * 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 0; at < utf8.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = at; i < utf8.size() && i < at + 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(utf8[i])} << (8 * (i - at));
    }
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  }
  return static_cast<std::size_t>((h ^ (h >> 29)) >> 52);  // 12 bits: kSlots
}

bool RecentStrings::Find(std::string_view utf8, std::uint32_t& index) const {
  if (utf8.size() > kMaxKey || slots_.empty()) return false;
  const Slot& slot = slots_[SlotOf(utf8)];
  if (slot.length != utf8.size() || (!utf8.empty() && std::memcmp(slot.key, utf8.data(), utf8.size()) != 0)) {
    return false;
  }
  index = slot.index;
  return true;
}

void RecentStrings::Remember(std::string_view utf8, std::uint32_t index) {
  if (utf8.size() > kMaxKey || slots_.empty()) return;
  Slot& slot = slots_[SlotOf(utf8)];
  slot.index = index;
  slot.length = static_cast<std::uint8_t>(utf8.size());
  if (!utf8.empty()) std::memcpy(slot.key, utf8.data(), utf8.size());
}

}  // namespace folharo::biff8
