#pragma once
// The distinct sets of cell attributes one file uses, numbered from 0 in the
// order of first use. Both formats turn each set into one XF record: BIFF2
// writes it before the first cell that uses it, BIFF8 keeps the table for the
// workbook's globals.

#include <array>
#include <cstdint>
#include <optional>

namespace folharo {

// The three attribute bytes of a cell as the caller gives them. Only the
// locked (0x40) and hidden (0x80) bits of the first byte belong to the set; its
// bits 0 to 5 are the XF index, which the writer fills in.
struct CellAttributes {
  std::uint8_t hidden_locked = 0;
  std::uint8_t format_and_font = 0;  // format index in bits 0-5, font index in bits 6-7
  std::uint8_t alignment = 0;        // alignment bits 0-2, borders bits 3-6, shading bit 7
  // Four bytes in all, so that a set travels in a register and is made with
  // one store, not three (whose reload as a word the processor cannot forward).
  std::uint8_t unused = 0;
  bool operator==(const CellAttributes&) const = default;
};

class CellStyles {
 public:
  // Enough for any real sheet, and within what Excel 97-2003 holds (4,000
  // distinct cell formats per workbook).
  static constexpr std::uint16_t kMaxStyles = 4000;

  struct Style {
    std::uint16_t index;  // 0-based, in order of first use
    bool is_new;          // this lookup added it
  };

  // The set's number, adding it when it is new; nullopt when it is new and the
  // file already holds kMaxStyles sets (nothing is added then).
  std::optional<Style> Find(CellAttributes attributes) {
    const std::uint32_t key = KeyOf(attributes);
    if (key == last_key_) return Style{last_index_, false};
    std::uint32_t slot = Hash(key);
    while (slots_[slot].key != kEmpty) {
      if (slots_[slot].key == key) return Remember(key, slots_[slot].index, false);
      slot = (slot + 1) & (kSlots - 1);
    }
    if (count_ == kMaxStyles) return std::nullopt;
    slots_[slot] = {key, count_};
    return Remember(key, count_++, true);
  }

  std::uint16_t size() const { return count_; }

  // The set as one number: equal numbers, equal sets.
  static std::uint32_t KeyOf(CellAttributes a) {
    return std::uint32_t{a.hidden_locked & 0xC0u} << 16 | std::uint32_t{a.format_and_font} << 8 | a.alignment;
  }

  // The attributes of set `index` (0 <= index < size()); the first byte holds
  // only the locked and hidden bits.
  CellAttributes At(std::uint16_t index) const { return attributes_[index]; }

  void Clear() {
    slots_.fill(Slot{});
    last_key_ = kEmpty;
    count_ = 0;
  }

 private:
  static constexpr std::uint32_t kSlots = 8192;  // a power of two, over twice kMaxStyles
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

  std::optional<Style> Remember(std::uint32_t key, std::uint16_t index, bool is_new) {
    last_key_ = key;
    last_index_ = index;
    if (is_new) {
      attributes_[index] = {static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                            static_cast<std::uint8_t>(key)};
    }
    return Style{index, is_new};
  }

  struct Slot {
    std::uint32_t key = kEmpty;
    std::uint16_t index = 0;
  };
  std::array<Slot, kSlots> slots_{};
  std::array<CellAttributes, kMaxStyles> attributes_{};
  std::uint32_t last_key_ = kEmpty;
  std::uint16_t last_index_ = 0;
  std::uint16_t count_ = 0;
};

}  // namespace folharo
