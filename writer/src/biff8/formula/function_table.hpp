#pragma once
// The built-in worksheet functions of Excel 97-2003 (BIFF8's function table):
// the number that tFunc and tFuncVar carry, the argument counts, and the
// operand classes Excel gives their result and arguments.

#include <cstdint>
#include <string_view>

namespace folharo::biff8::formula {

// 'R' reference, 'V' value, 'A' array.
struct BuiltinFunction {
  std::uint16_t index;
  std::string_view name;
  std::uint8_t min_arguments;
  std::uint8_t max_arguments;
  char result_class;
  // One class per argument; the last one stands for every argument after it.
  // Empty for a function without arguments.
  std::string_view argument_classes;
  bool is_volatile;  // recalculated on every change: the formula starts with tAttrVolatile

  bool fixed_count() const { return min_arguments == max_arguments; }
  char ArgumentClass(std::size_t argument) const {
    return argument < argument_classes.size() ? argument_classes[argument] : argument_classes.back();
  }
};

// The function named so (letters in any case), or nullptr.
const BuiltinFunction* FindBuiltinFunction(std::string_view name);

// Why a name that is not a built-in function cannot be one here: an
// explanation for a function Excel 97-2003 knows only as an add-in's or that
// came with a later Excel, nullptr for a name Excel never had.
const char* WhyNotBuiltin(std::string_view upper_case_name);

}  // namespace folharo::biff8::formula
