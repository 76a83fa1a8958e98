#pragma once
// Why a formula cannot be encoded: where (the character, counted from 1, in
// the text as the caller gave it) and the reason in plain English.

#include <cstddef>
#include <string>

namespace folharo::biff8::formula {

struct FormulaError {
  std::size_t position = 0;  // in characters (UTF-8 code points), from 1
  std::string reason;
};

// Thrown inside the encoder only, where a step finds a fault; EncodeFormula
// catches it and gives it back as its result.
struct FormulaFailure {
  std::size_t byte_offset = 0;  // in the text as given
  std::string reason;
};

}  // namespace folharo::biff8::formula
