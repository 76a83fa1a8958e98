#pragma once
// Writes the cells of pandas' ExcelFormatter (objects with row, col, val,
// style, mergestart and mergeend) from its iterator in one call, so that a
// frame written through the pandas engine crosses into the writer once and
// not once per cell. The common values (texts, numbers, booleans, missing
// values, dates and datetimes, timedeltas) are written here; the rest goes
// back to Python.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <tuple>

#include "native_book.hpp"

namespace folharo::python {

// The number format a value's type calls for; the Python side turns a pandas
// style and one of these into a style number.
enum class ValueFormat : int { kNone = 0, kDate = 1, kDateTime = 2, kDays = 3 };

// Writes every cell `cells` yields at (start_row + cell.row, start_col + cell.col).
// `style_of(style, ValueFormat)` gives the style number of a pandas style (a
// dict, or None); `other(cell)` writes a cell this loop leaves to Python (a
// merged range, a value of another type, one the writer must refuse with a
// message of its own). Returns (status, row, column, value) of the first cell
// the writer refused, or (kOk, 0, 0, None).
std::tuple<int, std::int64_t, std::int64_t, pybind11::object> WriteCells(
    NativeBook& book, std::size_t sheet, const pybind11::handle& cells, std::int64_t start_row,
    std::int64_t start_col, const pybind11::function& style_of, const pybind11::function& other);

}  // namespace folharo::python
