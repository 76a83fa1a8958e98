#pragma once
// A parsed formula, its classes assigned, to BIFF8 tokens in reverse Polish
// order: tInt for whole numbers 0 to 65535, tNum for the
// others; tAttrSum for SUM of one argument; IF with tAttrIf and tAttrSkip and
// CHOOSE with tAttrChoose, so that a reader evaluates only the branch taken;
// tAttrVolatile first when a function is volatile (NOW, RAND, OFFSET, ...).

#include <cstdint>
#include <vector>

#include "biff8/formula/formula_tree.hpp"

namespace folharo::biff8::formula {

// Throws FormulaFailure when the tokens pass kMaxFormulaBytes.
std::vector<std::uint8_t> WriteTokens(const FormulaTree& tree);

}  // namespace folharo::biff8::formula
