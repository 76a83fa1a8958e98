#pragma once
// Writes one column of cells from a numpy array in one call, so that a frame's
// column crosses from Python into the writer once and not once per cell.
// Each function writes array[i] at (first_row + i, column) and stops at the
// first refused cell.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

#include "native_book.hpp"

namespace folharo::python {

// The outcome of a column: kOk, or the status of the refused cell and its position in the array.
struct ColumnResult {
  Status status = Status::kOk;
  std::size_t failed_index = 0;
};

// What a column writes for a missing value (NaN, NaT, None): no cell when the text is empty.
struct MissingText {
  std::string text;
  std::size_t style = 0;
};

ColumnResult WriteFloats(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                         const pybind11::array_t<double>& values, std::size_t style, const MissingText& missing,
                         const std::string& infinity_text);
ColumnResult WriteIntegers(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                           const pybind11::array_t<std::int64_t>& values, std::size_t style);
ColumnResult WriteBooleans(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                           const pybind11::array_t<bool>& values, std::size_t style);
// Ticks since 1970-01-01 (numpy's datetime64 viewed as int64: 10**9 ticks a
// second for datetime64[ns], 10**6 for [us]); NaT is the smallest int64.
ColumnResult WriteDatetimes(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                            const pybind11::array_t<std::int64_t>& ticks, std::int64_t ticks_per_second,
                            std::size_t style, const MissingText& missing);
// An object array: str, bool, int and float are written here, None and NaN as
// missing; any other object (and a text UTF-8 cannot hold) goes to
// `other(index, object)`, which writes it (or raises, which ends the column
// with the Python exception).
ColumnResult WriteObjects(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                          const pybind11::array& objects, std::size_t style, const MissingText& missing,
                          const std::string& infinity_text, const pybind11::function& other);

}  // namespace folharo::python
