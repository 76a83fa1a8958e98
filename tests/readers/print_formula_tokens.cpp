// The BIFF8 tokens the formula encoder gives for each formula of a table
// (formula_table.txt: one formula a line, after it perhaps a tab and a note),
// one line each: the tokens in hex, or ERROR and the encoder's message. The
// workbook it encodes for has the sheets Sheet1, Data and My Sheet (EXTERNSHEET
// indexes 0, 1, 2) and the names Rate and Items (1 and 2), as
// PoiFormulaTokens.java builds it for Apache POI.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "biff8/formula/formula_encoder.hpp"

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::optional<std::uint16_t> IndexIn(std::initializer_list<std::string_view> names, std::string_view wanted,
                                     std::uint16_t first) {
  std::uint16_t index = first;
  for (const std::string_view name : names) {
    if (SameLetters(name, wanted)) return index;
    ++index;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: print-formula-tokens TABLE\n";
    return 2;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  using folharo::biff8::formula::FormulaContext;
  const FormulaContext context{
      .extern_sheet = [](std::string_view sheet) { return IndexIn({"Sheet1", "Data", "My Sheet"}, sheet, 0); },
      .defined_name = [](std::string_view name) { return IndexIn({"Rate", "Items"}, name, 1); }};
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line.front() == '#') continue;
    const std::string formula = line.substr(0, line.find('\t'));
    const auto result = folharo::biff8::formula::EncodeFormula(formula, context);
    if (!result) {
      std::cout << "ERROR at " << result.error->position << ": " << result.error->reason << "\n";
      continue;
    }
    for (const std::uint8_t byte : result.tokens) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      std::cout << hex;
    }
    std::cout << "\n";
  }
  return 0;
}
