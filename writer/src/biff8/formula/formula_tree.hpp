#pragma once
// A parsed formula: one node per token it will give, children before their
// parent in `nodes`, the children of each node listed in `children`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "biff8/formula/function_table.hpp"

namespace folharo::biff8::formula {

enum class NodeKind : std::uint8_t {
  kNumber,
  kString,
  kBool,
  kError,
  kMissingArgument,
  kReference,  // tRef, tArea, tRef3d, tArea3d
  kName,       // tName
  kOperator,   // its ptg in `code`
  kParen,
  kFunction,
};

// The ptg numbers of the operators.
namespace ptg {
inline constexpr std::uint8_t kAdd = 0x03, kSub = 0x04, kMul = 0x05, kDiv = 0x06, kPower = 0x07,
                              kConcat = 0x08, kLess = 0x09, kLessEqual = 0x0A, kEqual = 0x0B,
                              kGreaterEqual = 0x0C, kGreater = 0x0D, kNotEqual = 0x0E,
                              kIntersection = 0x0F, kUnion = 0x10, kRange = 0x11, kUnaryPlus = 0x12,
                              kUnaryMinus = 0x13, kPercent = 0x14;
}  // namespace ptg

// Operand classes, as the bits 5 and 6 of a classed ptg.
enum class OperandClass : std::uint8_t { kReference = 0x20, kValue = 0x40, kArray = 0x60 };

struct CellAddress {
  std::uint16_t row = 0;     // 0-based
  std::uint16_t column = 0;  // 0-based
  bool row_relative = true;
  bool column_relative = true;
};

struct Node {
  NodeKind kind;
  std::size_t position = 0;  // byte offset of its text, for errors found after parsing
  std::uint32_t first_child = 0;
  std::uint32_t child_count = 0;
  std::uint8_t code = 0;  // an operator's ptg, an error's code, a boolean's value
  double number = 0;
  std::u16string text{};  // a string's characters
  CellAddress first{};
  CellAddress last{};
  bool is_area = false;
  bool has_sheet = false;
  std::uint16_t index = 0;  // a reference's ixti, a name's index
  const BuiltinFunction* function = nullptr;
  OperandClass operand_class = OperandClass::kReference;  // set by AssignOperandClasses
};

struct FormulaTree {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> children;
  std::uint32_t root = 0;

  std::uint32_t Child(const Node& node, std::uint32_t i) const { return children[node.first_child + i]; }
};

inline bool IsReferenceOperator(std::uint8_t code) {
  return code == ptg::kIntersection || code == ptg::kUnion || code == ptg::kRange;
}

}  // namespace folharo::biff8::formula
