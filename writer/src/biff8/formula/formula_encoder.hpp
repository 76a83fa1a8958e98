#pragma once
// A formula as a user types it (`=SUM(A1:A3)*2`, the `=` optional) to the
// BIFF8 parsed-expression tokens (the rgce of a FORMULA, NAME, DV or CF record).
// The steps: formula_lexer (text to tokens), formula_parser (tokens to a tree,
// references and functions resolved), operand_classes (the class of every
// reference and function), token_writer (the tree to bytes).

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "biff8/formula/formula_error.hpp"

namespace folharo::biff8::formula {

// What the workbook knows. A callback left empty knows nothing.
struct FormulaContext {
  // The EXTERNSHEET index (ixti) of a sheet named as the user wrote it (quotes
  // taken off, '' made '), nothing when the workbook has no such sheet.
  std::function<std::optional<std::uint16_t>(std::string_view sheet)> extern_sheet;
  // The 1-based index of a defined name, nothing when there is no such name.
  std::function<std::optional<std::uint16_t>(std::string_view name)> defined_name;
};

// Where the formula goes: it decides the class its result must have and what
// it may hold.
enum class FormulaKind {
  kCell,               // FORMULA record: the result is a value
  kName,               // NAME record: the result is a reference; every reference names its sheet
  kConditionalFormat,  // CF record: a value; no other sheet, no union, no intersection, not an area alone
};

struct FormulaResult {
  std::vector<std::uint8_t> tokens;  // the rgce, when there is no error
  std::optional<FormulaError> error;

  explicit operator bool() const { return !error.has_value(); }
};

// The most bytes of tokens a formula may have in BIFF8.
inline constexpr std::size_t kMaxFormulaBytes = 1800;

// Never throws: a failed allocation is reported as an error too.
FormulaResult EncodeFormula(std::string_view text, const FormulaContext& context,
                            FormulaKind kind = FormulaKind::kCell) noexcept;

}  // namespace folharo::biff8::formula
