#include "cell_stream.hpp"

#include <datetime.h>
#if PY_VERSION_HEX < 0x030C0000
#include <structmember.h>
#endif

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace folharo::python {
namespace py = pybind11;

namespace {

#if PY_VERSION_HEX >= 0x030C0000
constexpr int kObjectSlot = Py_T_OBJECT_EX;
#else
constexpr int kObjectSlot = T_OBJECT_EX;
#endif

// The fields of pandas' ExcelCell (row, col, val, style, mergestart), read
// from the object where its class keeps them in __slots__: a slot's member
// descriptor gives its offset in the object, which saves the attribute
// look-up of every field of every cell. A class that keeps a field otherwise
// (or an unset slot) has it looked up as any attribute.
class CellFields {
 public:
  enum Field { kRow, kCol, kVal, kStyle, kMergeStart, kCount };

  // The field of `cell`, borrowed: it lives as long as the cell keeps it (or,
  // looked up as an attribute, until the same field of the next cell is read).
  PyObject* Get(const py::handle& cell, Field field) {
    PyTypeObject* type = Py_TYPE(cell.ptr());
    if (reinterpret_cast<PyObject*>(type) != type_.ptr()) Learn(type);
    if (offsets_[field] >= 0) {
      PyObject* value = *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(cell.ptr()) + offsets_[field]);
      if (value != nullptr) return value;
    }
    PyObject* value = PyObject_GetAttr(cell.ptr(), names_[field].ptr());
    if (value == nullptr) throw py::error_already_set();
    looked_up_[field] = py::reinterpret_steal<py::object>(value);
    return value;
  }

 private:
  void Learn(PyTypeObject* type) {
    type_ = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(type));
    for (int field = 0; field < kCount; ++field) {
      offsets_[field] = -1;
      PyObject* descriptor = PyObject_GetAttr(reinterpret_cast<PyObject*>(type), names_[field].ptr());
      if (descriptor == nullptr) {
        PyErr_Clear();
        continue;
      }
      if (Py_TYPE(descriptor) == &PyMemberDescr_Type) {
        const PyMemberDef* member = reinterpret_cast<PyMemberDescrObject*>(descriptor)->d_member;
        if (member->type == kObjectSlot) offsets_[field] = member->offset;
      }
      Py_DECREF(descriptor);
    }
  }

  std::array<py::str, kCount> names_{py::str("row"), py::str("col"), py::str("val"), py::str("style"),
                                     py::str("mergestart")};
  py::object type_;  // the class the offsets are of, held so that no other class takes its address
  std::array<py::object, kCount> looked_up_;
  std::array<Py_ssize_t, kCount> offsets_{};
};

// The style numbers of the pandas styles seen so far: for no style, one per
// value format; for a style dictionary, the last one seen (pandas hands the
// same dictionary to a run of cells), held so that its address is not reused.
class StyleCache {
 public:
  explicit StyleCache(const py::function& style_of) : style_of_(style_of) {}

  std::size_t Number(PyObject* style, ValueFormat format) {
    const auto slot = static_cast<std::size_t>(format);
    if (style == Py_None) {
      if (plain_[slot] < 0) plain_[slot] = Ask(style, format);
      return static_cast<std::size_t>(plain_[slot]);
    }
    if (style != last_style_.ptr()) {
      last_style_ = py::reinterpret_borrow<py::object>(style);
      last_.fill(-1);
    }
    if (last_[slot] < 0) last_[slot] = Ask(style, format);
    return static_cast<std::size_t>(last_[slot]);
  }

 private:
  std::int64_t Ask(PyObject* style, ValueFormat format) {
    return style_of_(py::handle(style), static_cast<int>(format)).cast<std::int64_t>();
  }

  const py::function& style_of_;
  std::array<std::int64_t, 4> plain_{-1, -1, -1, -1};
  py::object last_style_;
  std::array<std::int64_t, 4> last_{-1, -1, -1, -1};
};

// A cell's row or column, as pandas counts it from the frame's corner.
std::int64_t Offset(PyObject* number) {
  const long long value = PyLong_AsLongLong(number);
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  return value;
}

// A row or column: one outside 0..2**32-1 becomes the largest, which every sheet refuses.
std::uint32_t Position(std::int64_t position) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(position < 0 || position > kLargest ? kLargest : position);
}

// What one cell's write came to: written (or refused by the sheet), or left to Python.
struct Outcome {
  bool handled = true;
  Status status = Status::kOk;
};

class CellLoop {
 public:
  CellLoop(NativeBook& book, Sheet& sheet, const py::function& style_of)
      : book_(book), sheet_(sheet), styles_(style_of) {}

  Outcome Write(std::uint32_t row, std::uint32_t col, PyObject* value, PyObject* style) {
    if (PyUnicode_Check(value)) {
      Py_ssize_t size = 0;
      const char* utf8 = PyUnicode_AsUTF8AndSize(value, &size);
      if (utf8 == nullptr) {  // a lone surrogate: Python words the refusal
        PyErr_Clear();
        return {false};
      }
      if (size == 0) return Missing(row, col, style);  // pandas' empty na_rep: no cell
      return {true, sheet_.Text(row, col, std::string_view(utf8, static_cast<std::size_t>(size)),
                                Style(style, ValueFormat::kNone))};
    }
    if (value == Py_None) return Missing(row, col, style);
    if (PyBool_Check(value)) {
      return {true, sheet_.Boolean(row, col, value == Py_True, Style(style, ValueFormat::kNone))};
    }
    if (PyFloat_Check(value)) {
      const double number = PyFloat_AS_DOUBLE(value);
      if (std::isnan(number)) return Missing(row, col, style);
      if (std::isinf(number)) return {false};
      return {true, sheet_.Number(row, col, number, Style(style, ValueFormat::kNone))};
    }
    if (PyLong_Check(value)) {
      const double number = PyLong_AsDouble(value);
      if (number == -1.0 && PyErr_Occurred()) {  // past a double's range
        PyErr_Clear();
        return {false};
      }
      return {true, sheet_.Number(row, col, number, Style(style, ValueFormat::kNone))};
    }
    if (PyDateTime_Check(value)) return DateTimeCell(row, col, value, style);
    if (PyDate_Check(value)) {
      const DateTime day{PyDateTime_GET_YEAR(value), PyDateTime_GET_MONTH(value), PyDateTime_GET_DAY(value)};
      return {true, sheet_.Date(row, col, day, Style(style, ValueFormat::kDate))};
    }
    if (PyDelta_CheckExact(value)) return DaysCell(row, col, value, style);  // pandas' Timedelta goes to Python
    return {false};
  }

  CellFields fields;

 private:
  StyleId Style(PyObject* style, ValueFormat format) { return book_.style(styles_.Number(style, format)); }

  Outcome Missing(std::uint32_t row, std::uint32_t col, PyObject* style) {
    if (style == Py_None) return {};
    return {true, sheet_.Blank(row, col, Style(style, ValueFormat::kNone))};
  }

  Outcome DateTimeCell(std::uint32_t row, std::uint32_t col, PyObject* value, PyObject* style) {
    if (!PyDateTime_CheckExact(value) && IsNotATime(Py_TYPE(value))) return Missing(row, col, style);
    if (Zoned(value)) return {false};  // refused in Python, with pandas' message
    // A pandas Timestamp's nanoseconds are left out: a day number's resolution is about 0.6 microseconds.
    const double second = PyDateTime_DATE_GET_SECOND(value) + PyDateTime_DATE_GET_MICROSECOND(value) / 1e6;
    const DateTime when{PyDateTime_GET_YEAR(value),        PyDateTime_GET_MONTH(value),
                        PyDateTime_GET_DAY(value),         PyDateTime_DATE_GET_HOUR(value),
                        PyDateTime_DATE_GET_MINUTE(value), second};
    return {true, sheet_.Date(row, col, when, Style(style, ValueFormat::kDateTime))};
  }

  // A timedelta as days, rounded once as Python's `delta / timedelta(days=1)` is: its microseconds are
  // exact in a double up to 2**53 (285 years); a longer one is left to Python.
  Outcome DaysCell(std::uint32_t row, std::uint32_t col, PyObject* value, PyObject* style) {
    constexpr std::int64_t kMicrosecondsPerDay = 86'400'000'000;
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    const std::int64_t days = PyDateTime_DELTA_GET_DAYS(value);
    if (days > kExact / kMicrosecondsPerDay || days < -kExact / kMicrosecondsPerDay) return {false};
    const std::int64_t microseconds = days * kMicrosecondsPerDay +
                                      std::int64_t{PyDateTime_DELTA_GET_SECONDS(value)} * 1'000'000 +
                                      PyDateTime_DELTA_GET_MICROSECONDS(value);
    return {true, sheet_.Number(row, col, static_cast<double>(microseconds) / kMicrosecondsPerDay,
                                Style(style, ValueFormat::kDays))};
  }

  static bool Zoned(PyObject* value) {
#if PY_VERSION_HEX >= 0x030A0000
    return PyDateTime_DATE_GET_TZINFO(value) != Py_None;
#else
    const py::object zone = py::reinterpret_steal<py::object>(PyObject_GetAttrString(value, "tzinfo"));
    if (!zone) throw py::error_already_set();
    return !zone.is_none();
#endif
  }

  // pandas' NaT, a datetime of a class of its own (NaTType); the answer is kept for the last class asked about.
  bool IsNotATime(PyTypeObject* type) {
    if (reinterpret_cast<PyObject*>(type) != datetime_type_.ptr()) {
      datetime_type_ = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(type));
      const std::string_view name(type->tp_name);
      not_a_time_ = name == "NaTType" || name.ends_with(".NaTType");
    }
    return not_a_time_;
  }

  NativeBook& book_;
  Sheet& sheet_;
  StyleCache styles_;
  py::object datetime_type_;
  bool not_a_time_ = false;
};

}  // namespace

std::tuple<int, std::int64_t, std::int64_t, py::object> WriteCells(NativeBook& book, std::size_t sheet,
                                                                  const py::handle& cells, std::int64_t start_row,
                                                                  std::int64_t start_col,
                                                                  const py::function& style_of,
                                                                  const py::function& other) {
  if (PyDateTimeAPI == nullptr) {
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) throw py::error_already_set();
  }
  CellLoop loop(book, book.sheet(sheet), style_of);
  const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(cells.ptr()));
  if (!iterator) throw py::error_already_set();
  while (PyObject* next = PyIter_Next(iterator.ptr())) {
    const py::object cell = py::reinterpret_steal<py::object>(next);
    CellFields& fields = loop.fields;
    if (fields.Get(cell, CellFields::kMergeStart) != Py_None) {
      other(cell);
      continue;
    }
    const std::int64_t row = start_row + Offset(fields.Get(cell, CellFields::kRow));
    const std::int64_t col = start_col + Offset(fields.Get(cell, CellFields::kCol));
    PyObject* value = fields.Get(cell, CellFields::kVal);
    const Outcome outcome = loop.Write(Position(row), Position(col), value, fields.Get(cell, CellFields::kStyle));
    if (!outcome.handled) {
      other(cell);
    } else if (outcome.status != Status::kOk) {
      return {static_cast<int>(outcome.status), row, col, py::reinterpret_borrow<py::object>(value)};
    }
  }
  if (PyErr_Occurred()) throw py::error_already_set();
  return {static_cast<int>(Status::kOk), 0, 0, py::none()};
}

}  // namespace folharo::python
