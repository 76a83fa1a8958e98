#pragma once
// The operand class of every reference, name and function of a parsed formula:
// whether the reader takes it as a reference (tRefR), a single value (tRefV)
// or an array (tRefA). Excel's rules, as the file format documentation of
// OpenOffice.org describes them:
// - the formula's root is a value in a cell and a conditional format, a
//   reference in a defined name;
// - a function's arguments take the classes of its table entry; a value
//   argument in a place that wants an array becomes an array, and the
//   arguments below a value function made an array are arrays too;
// - the operands of a value operator (+, &, =, %, ...) are values where a
//   reference is wanted, else what is wanted;
// - the operands of a reference operator (:, space, comma) are references;
// - parentheses pass on what is wanted.

#include "biff8/formula/formula_encoder.hpp"
#include "biff8/formula/formula_tree.hpp"

namespace folharo::biff8::formula {

void AssignOperandClasses(FormulaTree& tree, FormulaKind kind);

}  // namespace folharo::biff8::formula
