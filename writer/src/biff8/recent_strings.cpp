#include "biff8/recent_strings.hpp"

#include <cstring>

namespace folharo::biff8 {

namespace {

std::uint64_t Load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t Load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The last 1 to 7 bytes of a text as one word, in at most two loads (which
// may overlap): equal bytes, equal words.
std::uint64_t Tail(const char* p, std::size_t n) {
  if (n >= 4) return Load32(p) | std::uint64_t{Load32(p + n - 4)} << 32;
  const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

}  // namespace

// Eight bytes a step; the value only picks a slot and its tag.
RecentStrings::Place RecentStrings::PlaceOf(std::string_view utf8) {
  std::uint64_t h = utf8.size() * 0x9E3779B97F4A7C15ull;
  std::size_t at = 0;
  for (; at + 8 <= utf8.size(); at += 8) h = (h ^ Load64(utf8.data() + at)) * 0xFF51AFD7ED558CCDull;
  if (at < utf8.size()) h = (h ^ Tail(utf8.data() + at, utf8.size() - at)) * 0xFF51AFD7ED558CCDull;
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
