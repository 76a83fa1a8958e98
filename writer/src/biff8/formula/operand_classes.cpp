/*
 * Walks the formula tree once from its root and stores a class on the reference, name and function
 * nodes, which the token writer later merges into their token bytes. Assign hands each child the
 * class its parent wants, while AssignFunction takes the wanted classes of the arguments from the
 * function table, and the two call each other down to the leaves. Only operand_class changes,
 * never the shape of the tree.
 */
#include "biff8/formula/operand_classes.hpp"

namespace folharo::biff8::formula {
namespace {

OperandClass ClassOf(char letter) {
  return letter == 'R' ? OperandClass::kReference : letter == 'A' ? OperandClass::kArray : OperandClass::kValue;
}

class Assigner {
 public:
  explicit Assigner(FormulaTree& tree) : tree_(tree) {}

  // `forced`: a function above was made an array function, so its values are arrays.
  void Assign(std::uint32_t id, OperandClass wanted, bool forced) {
    Node& node = tree_.nodes[id];
    switch (node.kind) {
      case NodeKind::kReference:
      case NodeKind::kName:
        node.operand_class = OperandFor(wanted, forced);
        return;
      case NodeKind::kParen:
        Assign(tree_.Child(node, 0), wanted, forced);
        return;
      case NodeKind::kOperator: {
        const OperandClass operands = IsReferenceOperator(node.code) ? OperandClass::kReference
                                      : wanted == OperandClass::kReference ? OperandClass::kValue
                                                                             : wanted;
        // A plain reference below a reference operator stays a reference even when forced. The
        // reset matters for a value function there, which would otherwise become an array
        // function.
        const bool operands_forced = IsReferenceOperator(node.code) ? false : forced;
        for (std::uint32_t i = 0; i < node.child_count; ++i) Assign(tree_.Child(node, i), operands, operands_forced);
        return;
      }
      case NodeKind::kFunction:
        AssignFunction(node, wanted, forced);
        return;
      default:
        return;  // numbers, texts and the like have no class
    }
  }

 private:
  static OperandClass OperandFor(OperandClass wanted, bool forced) {
    if (wanted == OperandClass::kArray || (wanted == OperandClass::kValue && forced)) return OperandClass::kArray;
    return wanted;
  }

  void AssignFunction(Node& node, OperandClass wanted, bool forced) {
    const OperandClass own = ClassOf(node.function->result_class);
    bool arguments_forced = false;
    if (forced) {
      node.operand_class = own == OperandClass::kReference && wanted == OperandClass::kReference
                               ? OperandClass::kReference
                               : OperandClass::kArray;
      // Only a value function passes the forcing on; it ends below a reference or array function.
      arguments_forced = own == OperandClass::kValue;
    } else if (own == wanted || wanted == OperandClass::kValue) {
      node.operand_class = wanted;
    } else if (wanted == OperandClass::kArray) {
      // A reference function stays one; a value function becomes an array function.
      node.operand_class = own == OperandClass::kReference ? OperandClass::kReference : OperandClass::kArray;
      arguments_forced = own == OperandClass::kValue;
    } else {  // a reference wanted from a value or array function: it gives what it gives
      node.operand_class = own;
    }
    // The wish of the caller reaches the arguments only through arguments_forced. Where an array
    // is wanted from a V function with a V argument A1, the argument is visited as kValue and
    // forced, ends as kArray, and its token byte is 0x04 | 0x60 = 0x64.
    for (std::uint32_t i = 0; i < node.child_count; ++i) {
      Assign(tree_.Child(node, i), ClassOf(node.function->ArgumentClass(i)), arguments_forced);
    }
  }

  FormulaTree& tree_;
};

}  // namespace

void AssignOperandClasses(FormulaTree& tree, FormulaKind kind) {
  const OperandClass root = kind == FormulaKind::kName ? OperandClass::kReference : OperandClass::kValue;
  Assigner(tree).Assign(tree.root, root, false);
}

}  // namespace folharo::biff8::formula
