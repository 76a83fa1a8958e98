// libFuzzer harness for the BIFF8 formula encoder (biff8/formula/): an input
// is a formula's text, encoded as a cell's, a defined name's and a conditional
// format's formula, in a workbook whose sheets are Data and 'My Sheet' and
// whose names are Rate and Items (so that references to other sheets and names
// are reached). The checks:
//  - no crash, no sanitizer report (the encoder is noexcept: an exception out
//    of it ends the process);
//  - a result is either tokens, 1 to 1800 bytes, or an error with a reason and
//    a position within the text (1 to its length in characters plus one), never
//    both;
//  - the same text gives the same result every time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "biff8/formula/formula_encoder.hpp"

namespace {

using folharo::biff8::formula::EncodeFormula;
using folharo::biff8::formula::FormulaContext;
using folharo::biff8::formula::FormulaKind;
using folharo::biff8::formula::FormulaResult;
using folharo::biff8::formula::kMaxFormulaBytes;

std::optional<std::uint16_t> IndexOf(std::string_view wanted, std::string_view first, std::string_view second) {
  if (wanted == first) return 1;
  if (wanted == second) return 2;
  return std::nullopt;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const FormulaContext context{
      .extern_sheet = [](std::string_view sheet) { return IndexOf(sheet, "Data", "My Sheet"); },
      .defined_name = [](std::string_view name) { return IndexOf(name, "Rate", "Items"); }};
  for (const FormulaKind kind : {FormulaKind::kCell, FormulaKind::kName, FormulaKind::kConditionalFormat}) {
    const FormulaResult result = EncodeFormula(text, context, kind);
    if (result) {
      Check(!result.tokens.empty() && result.tokens.size() <= kMaxFormulaBytes);
    } else {
      Check(result.tokens.empty() && !result.error->reason.empty());
      Check(result.error->position >= 1 && result.error->position <= Characters(text) + 1);
    }
    const FormulaResult again = EncodeFormula(text, context, kind);
    Check(again.tokens == result.tokens && again.error.has_value() == result.error.has_value());
    if (again.error) Check(again.error->position == result.error->position && again.error->reason == result.error->reason);
  }
  return 0;
}
