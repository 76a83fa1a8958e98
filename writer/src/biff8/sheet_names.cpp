/*
 * Checks sheet names and gives them a form for comparing without regard to case. The check works
 * on the units as given, and folding maps each unit by itself, so a folded name keeps its length.
 */
#include "biff8/sheet_names.hpp"

#include <algorithm>
#include <string_view>

namespace folharo::biff8 {
namespace {

char16_t Folded(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 0x20);  // Latin-1, not ×
  // Latin Extended-A: capitals at even code points, small letters after them,
  // but for the range U+0139..U+0148 and U+0179..U+017E, where capitals are odd.
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return c % 2 == 1 ? static_cast<char16_t>(c + 1) : c;
  // U+0130 and U+0138 are even but have no small letter right after them: unexcluded, U+0138 would
  // turn into the capital U+0139. The ranges with odd capitals must be handled before this test,
  // which spans one of them.
  if (c >= 0x0100 && c <= 0x0177 && c != 0x0130 && c != 0x0131 && c != 0x0138 && c != 0x0149) {
    return c % 2 == 0 ? static_cast<char16_t>(c + 1) : c;
  }
  if (c == 0x0178) return 0x00FF;                                                          // Ÿ
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return static_cast<char16_t>(c + 0x20);  // Greek
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);                 // Cyrillic
  // These capitals sit 0x50 below their small letters: U+0401 becomes U+0451.
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace

bool IsValidSheetName(std::span<const char16_t> units) {
  constexpr std::u16string_view kForbidden = u"[]:*?/\\";
  // Emptiness is tested first because front() and back() need at least one unit.
  if (units.empty() || units.size() > kMaxSheetName) return false;
  if (units.front() == u'\'' || units.back() == u'\'') return false;
  return std::none_of(units.begin(), units.end(), [&](char16_t c) { return kForbidden.find(c) != kForbidden.npos; });
}

std::u16string FoldedSheetName(std::span<const char16_t> units) {
  std::u16string folded(units.begin(), units.end());
  std::transform(folded.begin(), folded.end(), folded.begin(), Folded);
  return folded;
}

}  // namespace folharo::biff8
