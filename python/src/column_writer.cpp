/*
 * Turns one-dimensional numpy arrays into cells running down one sheet column. Each entry point
 * first makes sure the row numbers fit, then looks up the sheet and the column's style once and
 * hands EachRow a lambda that writes a single element. The lambda's status steers the loop: kOk
 * moves on to the next row, anything else stops the column and comes back with the element's
 * index. Floats, datetimes and objects share one path for missing values, and floats and objects
 * share one for infinities. Nothing is kept between calls.
 */
#include "column_writer.hpp"

#include <cmath>
#include <limits>
#include <string_view>

namespace folharo::python {
namespace py = pybind11;

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kNotATime = std::numeric_limits<std::int64_t>::min();

// The proleptic Gregorian date of a day counted from 1970-01-01 (H. Hinnant's civil_from_days).
DateTime CivilDate(std::int64_t days) {
  // Moves the count to start at 0000-03-01, so that a leap day is the last day of its year; day 0
  // gives era 4, year_of_era 369, day_of_year 306 and month_index 10, hence 1970-01-01.
  const std::int64_t shifted = days + 719'468;
  // Division truncates toward zero, so negatives are shifted first to round down: -1 falls in era
  // -1, and day_of_era stays within 0..146096.
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
  const std::int64_t day_of_era = shifted - era * 146'097;
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  DateTime date;
  date.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  date.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// Needs a positive ticks_per_second, which WriteDatetimes checks.
DateTime FromTicks(std::int64_t ticks, std::int64_t ticks_per_second) {
  const std::int64_t ticks_per_day = kSecondsPerDay * ticks_per_second;
  std::int64_t days = ticks / ticks_per_day;
  std::int64_t rest = ticks % ticks_per_day;
  // Before 1970 the remainder is negative; borrowing a day keeps the time of day positive. At one
  // tick a second, -1 becomes day -1 with 86399 seconds left: 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += ticks_per_day;
    --days;
  }
  DateTime when = CivilDate(days);
  const std::int64_t seconds = rest / ticks_per_second;
  when.hour = static_cast<int>(seconds / 3600);
  when.minute = static_cast<int>(seconds / 60 % 60);
  // The fraction is added as a double: 1500 ticks at 1000 a second give 1.5 seconds.
  when.second = static_cast<double>(seconds % 60) +
                static_cast<double>(rest % ticks_per_second) / static_cast<double>(ticks_per_second);
  return when;
}

Status WriteMissing(Sheet& sheet, NativeBook& book, std::uint32_t row, std::uint32_t column,
                    const MissingText& missing) {
  // Reports success without touching the sheet, so the column carries on past the gap.
  if (missing.text.empty()) return Status::kOk;
  // The text takes the missing value's own style, not the column's.
  return sheet.Text(row, column, missing.text, book.style(missing.style));
}

// A float as pandas writes it: NaN as the missing text, an infinity as a signed text.
Status WriteFloat(Sheet& sheet, NativeBook& book, std::uint32_t row, std::uint32_t column, double value,
                  StyleId style, const MissingText& missing, const std::string& infinity_text) {
  // NaN and infinities are dealt with first, so only finite numbers reach Number.
  if (std::isnan(value)) return WriteMissing(sheet, book, row, column, missing);
  if (std::isinf(value)) {
    if (infinity_text.empty()) return Status::kOutOfRange;  // the sheet API refuses infinities
    const std::string text = value < 0 ? "-" + infinity_text : infinity_text;
    return sheet.Text(row, column, text, style);
  }
  return sheet.Number(row, column, value, style);
}

// Runs write(i, row) for each element; the first refusal ends the column.
template <typename Write>
ColumnResult EachRow(std::size_t count, std::uint32_t first_row, Write&& write) {
  // The sum cannot wrap because callers have passed RowsFit. Cells written before a refusal stay
  // in the sheet.
  for (std::size_t i = 0; i < count; ++i) {
    const Status status = write(i, first_row + static_cast<std::uint32_t>(i));
    if (status != Status::kOk) return {status, i};
  }
  return {};
}

// Rows past the sheet are refused by the workbook; this keeps the row number itself from wrapping.
bool RowsFit(std::size_t count, std::uint32_t first_row) {
  // Subtracting on the right avoids an overflowing sum: from first_row 4294967290 it admits five
  // rows, the last being 4294967294.
  return count <= std::numeric_limits<std::uint32_t>::max() - first_row;
}

}  // namespace

ColumnResult WriteFloats(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                         const py::array_t<double>& values, std::size_t style, const MissingText& missing,
                         const std::string& infinity_text) {
  // unchecked throws unless the array has one dimension; after that, element access has no bounds
  // check, so the loop must keep to shape(0).
  const auto cells = values.unchecked<1>();
  if (!RowsFit(static_cast<std::size_t>(cells.shape(0)), first_row)) return {Status::kOutOfRange, 0};
  Sheet& target = book.sheet(sheet);
  const StyleId id = book.style(style);
  return EachRow(static_cast<std::size_t>(cells.shape(0)), first_row, [&](std::size_t i, std::uint32_t row) {
    return WriteFloat(target, book, row, column, cells(static_cast<py::ssize_t>(i)), id, missing, infinity_text);
  });
}

ColumnResult WriteIntegers(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                           const py::array_t<std::int64_t>& values, std::size_t style) {
  const auto cells = values.unchecked<1>();
  if (!RowsFit(static_cast<std::size_t>(cells.shape(0)), first_row)) return {Status::kOutOfRange, 0};
  Sheet& target = book.sheet(sheet);
  const StyleId id = book.style(style);
  return EachRow(static_cast<std::size_t>(cells.shape(0)), first_row, [&](std::size_t i, std::uint32_t row) {
    // Integers beyond 2**53 may be rounded: 9007199254740993 is written as 9007199254740992.
    return target.Number(row, column, static_cast<double>(cells(static_cast<py::ssize_t>(i))), id);
  });
}

ColumnResult WriteBooleans(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                           const py::array_t<bool>& values, std::size_t style) {
  const auto cells = values.unchecked<1>();
  if (!RowsFit(static_cast<std::size_t>(cells.shape(0)), first_row)) return {Status::kOutOfRange, 0};
  Sheet& target = book.sheet(sheet);
  const StyleId id = book.style(style);
  return EachRow(static_cast<std::size_t>(cells.shape(0)), first_row, [&](std::size_t i, std::uint32_t row) {
    return target.Boolean(row, column, cells(static_cast<py::ssize_t>(i)), id);
  });
}

ColumnResult WriteDatetimes(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                            const py::array_t<std::int64_t>& ticks, std::int64_t ticks_per_second,
                            std::size_t style, const MissingText& missing) {
  // Zero would divide by zero in FromTicks, and the upper bound keeps its ticks per day well
  // inside 64 bits.
  if (ticks_per_second <= 0 || ticks_per_second > 1'000'000'000) throw py::value_error("ticks per second: 1..10**9");
  const auto cells = ticks.unchecked<1>();
  if (!RowsFit(static_cast<std::size_t>(cells.shape(0)), first_row)) return {Status::kOutOfRange, 0};
  Sheet& target = book.sheet(sheet);
  const StyleId id = book.style(style);
  return EachRow(static_cast<std::size_t>(cells.shape(0)), first_row, [&](std::size_t i, std::uint32_t row) {
    const std::int64_t value = cells(static_cast<py::ssize_t>(i));
    // Must come before FromTicks, which would turn the marker into an ordinary date.
    if (value == kNotATime) return WriteMissing(target, book, row, column, missing);
    return target.Date(row, column, FromTicks(value, ticks_per_second), id);
  });
}

ColumnResult WriteObjects(NativeBook& book, std::size_t sheet, std::uint32_t first_row, std::uint32_t column,
                          const py::array& objects, std::size_t style, const MissingText& missing,
                          const std::string& infinity_text, const py::function& other) {
  // The loop reads raw object pointers from the array's memory, which only an object dtype holds.
  if (objects.ndim() != 1 || objects.dtype().kind() != 'O') throw py::type_error("expected a 1-D object array");
  const auto count = static_cast<std::size_t>(objects.shape(0));
  if (!RowsFit(count, first_row)) return {Status::kOutOfRange, 0};
  const auto* base = static_cast<const char*>(objects.data());
  // The stride is in bytes and need not be the pointer size: a view such as a[::2] doubles it, and
  // a reversed one makes it negative.
  const py::ssize_t stride = objects.strides(0);
  Sheet& target = book.sheet(sheet);
  const StyleId id = book.style(style);
  return EachRow(count, first_row, [&](std::size_t i, std::uint32_t row) -> Status {
    // A borrowed reference, kept alive by the array.
    PyObject* object = *reinterpret_cast<PyObject* const*>(base + static_cast<py::ssize_t>(i) * stride);
    if (PyUnicode_Check(object)) {
      Py_ssize_t size = 0;
      const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
      if (utf8 != nullptr) return target.Text(row, column, std::string_view(utf8, static_cast<std::size_t>(size)), id);
      PyErr_Clear();  // a lone surrogate: `other` refuses it with the cell's position
      other(i, py::handle(object));
      return Status::kOk;
    }
    if (object == Py_None) return WriteMissing(target, book, row, column, missing);
    if (PyBool_Check(object)) return target.Boolean(row, column, object == Py_True, id);
    if (PyFloat_Check(object)) {
      return WriteFloat(target, book, row, column, PyFloat_AS_DOUBLE(object), id, missing, infinity_text);
    }
    // Exact ints only: instances of int subclasses other than bool fall through to `other`.
    if (PyLong_CheckExact(object)) {
      const double value = PyLong_AsDouble(object);
      // -1.0 is also a valid result, so only a pending exception marks a failure; it is cleared
      // because the refusal is reported as a status.
      if (value == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return Status::kOutOfRange;  // past the range of a double
      }
      return target.Number(row, column, value, id);
    }
    // The return value of `other` is ignored and the row counts as written; an exception from it
    // leaves through EachRow and ends the column.
    other(i, py::handle(object));
    return Status::kOk;
  });
}

}  // namespace folharo::python
