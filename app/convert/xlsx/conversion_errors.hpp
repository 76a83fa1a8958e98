#pragma once
// Why a workbook's conversion stops. The readers of the .xlsx parts throw an
// InputError, which says what is wrong with the input; the sheet's writing
// throws an OutputFailure when the workbook writer fails as a whole (the
// file layer, memory, the size of the file). The conversion catches both,
// says so and writes nothing.

#include <stdexcept>
#include <string>

#include "folharo/Workbook.hpp"

namespace folharo::convert::xlsx {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OutputFailure {
  Status status;
};

// Throws an OutputFailure for a status that stops the whole workbook, and
// returns for success or a refusal of one call, which costs only that cell.
inline void ThrowIfWorkbookFailed(Status status) {
  switch (status) {
    case Status::kFileError:
    case Status::kOutOfMemory:
    case Status::kWorkbookTooLarge:
    case Status::kNotOpen: throw OutputFailure{status};
    default: return;
  }
}

}  // namespace folharo::convert::xlsx
