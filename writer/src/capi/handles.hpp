#pragma once
// What the C interface's opaque handles hold, and the guard that keeps every
// C++ exception inside the library.

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "capi/callback_output.hpp"
#include "common/exception_trap.hpp"
#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/folharo.h"

struct folharo_style {
  folharo::Style style;
};

struct folharo_sheet {
  folharo::Sheet sheet;
  folharo_workbook* book;  // for the style ids
};

struct folharo_workbook {
  // The caller's callback, when it is the output; declared first, so that the workbook goes before it.
  std::optional<folharo::capi::CallbackOutput> output;
  folharo::Workbook book;
  // Id n is styles[n]; id 0 is the default style. Equal styles get one id.
  std::vector<folharo::StyleId> styles{folharo::StyleId{}};
  // A deque, so that the handles given out keep their place as sheets are added.
  std::deque<folharo_sheet> sheets;
  // The last refused formula, as folharo_workbook_formula_error gives it.
  std::optional<folharo::FormulaError> refused_formula;
};

struct folharo_excel_file {
  explicit folharo_excel_file(folharo::FileFormat format) : file(format) {}
  // On a file layer of the caller's, for the fuzzer, which fails it.
  folharo_excel_file(std::shared_ptr<folharo::FileSystem> files, folharo::LocaleRules locale, folharo::FileFormat format)
      : file(std::move(files), std::move(locale), format) {}
  // The caller's callback of the open file, when it is the output (as in folharo_workbook).
  std::unique_ptr<folharo::capi::CallbackOutput> output;
  folharo::clsExcelFile file;
};

namespace folharo::capi {

constexpr folharo_status ToC(Status status) { return static_cast<folharo_status>(status); }

// Runs `operation`, which returns a folharo_status, turning any exception into
// one. The workbook traps its own (the file layer's become FOLHARO_FILE_ERROR
// with 57); what reaches this guard comes from the handles' own bookkeeping.
template <typename Operation>
folharo_status Guarded(Operation&& operation) noexcept {
  return Trapped(std::forward<Operation>(operation), [](std::int16_t code) {
    return code == error::kOutOfMemory ? FOLHARO_OUT_OF_MEMORY : FOLHARO_INTERNAL_ERROR;
  });
}

}  // namespace folharo::capi
