#pragma once
// NativeBook: the folharo::Workbook that the Python package drives. It keeps
// the styles and sheets it was given as small integers, so that Python holds
// plain numbers and never a handle into the workbook, and it can throw the
// workbook away (which leaves no unfinished file) at any moment.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_object_output.hpp"
#include "folharo/Workbook.hpp"

namespace folharo::python {

class NativeBook {
 public:
  Status Open(const std::string& path) { return book_.Open(path); }
  // Writes to a binary file object instead, at Close.
  Status Open(const pybind11::object& file) {
    book_ = Workbook{};  // lets go of any earlier output first
    output_.emplace(file);
    return book_.Open(*output_);
  }
  Status Close() { return book_.Close(); }
  // Drops the workbook unwritten: a file at the path stays as it was (a new one is never made).
  void Discard() {
    book_ = Workbook{};
    output_.reset();
    sheets_.clear();
    styles_.assign(1, StyleId{});
  }
  // After a failure: raises again what the file object's write raised, if it did.
  void RaiseOutputError() {
    if (output_) output_->RaiseKept();
  }
  std::int16_t file_error() const { return book_.file_error(); }
  std::optional<folharo::FormulaError> last_formula_error() const { return book_.last_formula_error(); }
  Status SetFilePassword(const std::string& password) { return book_.SetFilePassword(password); }

  std::pair<Status, std::size_t> AddStyle(const Style& style) {
    const auto [status, id] = book_.AddStyle(style);
    if (status != Status::kOk) return {status, 0};
    styles_.push_back(id);
    return {status, styles_.size() - 1};
  }
  std::pair<Status, std::size_t> AddSheet(std::string_view name) {
    auto [status, sheet] = book_.AddSheet(name);
    if (status != Status::kOk) return {status, 0};
    sheets_.push_back(sheet);
    return {status, sheets_.size() - 1};
  }

  // An unknown number gives the default sheet (kNoSheet on every call) or the default style.
  Sheet& sheet(std::size_t number) { return number < sheets_.size() ? sheets_[number] : no_sheet_; }
  StyleId style(std::size_t number) const { return number < styles_.size() ? styles_[number] : StyleId{}; }

 private:
  std::optional<FileObjectOutput> output_;  // the file object, when it is the output; outlives book_
  Workbook book_;
  std::vector<Sheet> sheets_;
  std::vector<StyleId> styles_ = std::vector<StyleId>(1);  // 0: the default cell format
  Sheet no_sheet_;
};

}  // namespace folharo::python
