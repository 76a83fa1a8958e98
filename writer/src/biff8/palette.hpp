#pragma once
// The standard 56-colour palette of Excel 97-2003 (indexes 8..63), which a
// workbook without a PALETTE record uses, and the entry nearest an RGB colour.

#include <array>
#include <cstdint>

namespace folharo::biff8 {

inline constexpr std::uint8_t kFirstPaletteIndex = 8;

// 0xRRGGBB of indexes 8..63.
inline constexpr std::array<std::uint32_t, 56> kStandardPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56
};

// The index whose colour has the least (dr^2 + dg^2 + db^2) to `rgb`; the
// lowest such index when several are equally near.
constexpr std::uint8_t NearestPaletteIndex(std::uint32_t rgb) {
  auto channel = [](std::uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); };
  std::uint8_t best = kFirstPaletteIndex;
  long best_distance = -1;
  for (std::size_t i = 0; i < kStandardPalette.size(); ++i) {
    long distance = 0;
    for (const int shift : {16, 8, 0}) {
      const long d = channel(rgb, shift) - channel(kStandardPalette[i], shift);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = static_cast<std::uint8_t>(kFirstPaletteIndex + i);
    }
  }
  return best;
}

}  // namespace folharo::biff8
