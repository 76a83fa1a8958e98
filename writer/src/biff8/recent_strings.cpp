#include "biff8/recent_strings.hpp"

#include <cstring>

namespace folharo::biff8 {

// Eight bytes a step, each word gathered a byte at a time: the caller has
// mostly just written the text with narrow stores, which one wide load could
// not take over and would wait for. The value only picks a slot and its tag.
RecentStrings::Place RecentStrings::PlaceOf(std::string_view utf8) {
  std::uint64_t h = utf8.size() * 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 0; at < utf8.size(); at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = at; i < utf8.size() && i < at + 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(utf8[i])} << (8 * (i - at));
    }
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  }
  h ^= h >> 29;
  return {static_cast<std::size_t>(h >> 52),  // 12 bits: kSlots
          (static_cast<std::uint32_t>(h >> 8) & 0xFFFFFF00u) | static_cast<std::uint32_t>(utf8.size() + 1)};
}

bool RecentStrings::FindOrNote(std::string_view utf8, std::uint32_t& index) {
  if (utf8.size() > kMaxKey || tags_.empty()) return false;
  const Place place = PlaceOf(utf8);
  Slot& slot = slots_[place.slot];
  if (tags_[place.slot] == place.tag && (utf8.empty() || std::memcmp(slot.key, utf8.data(), utf8.size()) == 0)) {
    index = slot.index;
    return true;
  }
  tags_[place.slot] = place.tag;
  slot.index = index;
  if (!utf8.empty()) std::memcpy(slot.key, utf8.data(), utf8.size());
  return false;
}

}  // namespace folharo::biff8
