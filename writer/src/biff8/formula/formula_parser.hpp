#pragma once
// Tokens to a tree, with Excel's precedence (from the tightest): the range
// colon, the intersection (a space), the union (a comma, only inside
// parentheses), the signs - and +, %, ^ (left to right, as Excel: -2^2 is 4
// and 2^3^2 is 64), * /, + -, &, the comparisons. References, names and
// functions are resolved here, so that every fault of the text is found with
// its place.

#include <span>
#include <string_view>

#include "biff8/formula/formula_encoder.hpp"
#include "biff8/formula/formula_lexer.hpp"
#include "biff8/formula/formula_tree.hpp"

namespace folharo::biff8::formula {

// Excel 97-2003 evaluates at most 7 levels of functions inside functions.
inline constexpr int kMaxFunctionNesting = 7;
// Parentheses and signs inside one another: a bound on the parser's stack.
inline constexpr int kMaxNesting = 255;

// Throws FormulaFailure.
FormulaTree ParseFormula(std::string_view text, std::span<const Token> tokens, const FormulaContext& context,
                         FormulaKind kind);

}  // namespace folharo::biff8::formula
