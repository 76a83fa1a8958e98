/*
 * Checks the sheet name a user chose and makes the name for each numbered sheet. Both jobs walk
 * the UTF-8 text sequence by sequence through SequenceAt and count UTF-16 units with UnitsOf, so
 * they measure length alike. SheetName does not check the chosen name again: for sheet 1 it
 * returns it whole, so SheetNameProblem has to pass it first.
 */
#include "sheet_names.hpp"

namespace folharo::convert {
namespace {

constexpr std::string_view kForbidden = "[]:*?/\\";

// The byte length of the UTF-8 sequence at the front of `text`, or 0 when it is malformed
// (a stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
std::size_t SequenceAt(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(k) & 0x3F);
  }
  // The smallest code point that needs this length. E0 80 80 has a valid lead and valid
  // continuation bytes but decodes to 0, below 0x800, so it is refused as overlong; ED A0 80 gives
  // U+D800 and is refused as a surrogate.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code_point < least || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return length;
}

// UTF-16 code units of a sequence: a character past U+FFFF takes a surrogate pair.
std::size_t UnitsOf(std::size_t sequence) { return sequence == 4 ? 2 : 1; }

}  // namespace

std::optional<std::string> SheetNameProblem(std::string_view utf8) {
  if (utf8.empty()) return "a sheet name must not be empty";
  std::size_t units = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t sequence = SequenceAt(utf8.substr(at));
    if (sequence == 0) return "a sheet name must be UTF-8 text";
    units += UnitsOf(sequence);
    at += sequence;
  }
  if (units > kMaxSheetNameUnits) {
    return "a sheet name holds at most " + std::to_string(kMaxSheetNameUnits) + " characters (UTF-16 code units), not " +
           std::to_string(units);
  }
  // A byte search is enough: the loop above has proved the text UTF-8, where an ASCII byte is
  // never part of a longer sequence.
  if (utf8.find_first_of(kForbidden) != std::string_view::npos) {
    return "a sheet name must not hold any of " + std::string(kForbidden);
  }
  if (utf8.front() == '\'' || utf8.back() == '\'') return "a sheet name must not start or end with an apostrophe";
  return std::nullopt;
}

std::string SheetName(const std::optional<std::string>& chosen, std::size_t number) {
  if (!chosen) return "Sheet" + std::to_string(number);
  if (number == 1) return *chosen;
  const std::string suffix = " (" + std::to_string(number) + ")";
  // The suffix is ASCII, so its bytes are its units. " (2)" takes 4 and leaves 27 for the chosen
  // name; a character of two units that would start at the 27th is dropped whole.
  std::size_t units = suffix.size();
  std::size_t kept = 0;
  while (kept < chosen->size()) {
    const std::size_t sequence = SequenceAt(std::string_view(*chosen).substr(kept));
    if (sequence == 0 || units + UnitsOf(sequence) > kMaxSheetNameUnits) break;
    units += UnitsOf(sequence);
    kept += sequence;
  }
  return chosen->substr(0, kept) + suffix;
}

}  // namespace folharo::convert
