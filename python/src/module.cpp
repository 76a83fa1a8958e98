// folharo._native: the Python extension over folharo::Workbook. It returns
// the workbook's statuses as numbers; the package's Python layer turns them
// into exceptions, so that every message and class lives in one place.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>

#include "cell_stream.hpp"
#include "column_writer.hpp"
#include "folharo/errors.hpp"
#include "native_book.hpp"

namespace py = pybind11;
using folharo::python::ColumnResult;
using folharo::python::MissingText;
using folharo::python::NativeBook;

namespace {

// None (automatic), ("index", 8..63) or ("rgb", 0xRRGGBB).
folharo::Colour ColourOf(const py::handle& value) {
  // Each accepted shape of value is tried in turn, and None has to go first because the tuple cast
  // below would throw on it.
  if (value.is_none()) return folharo::Colour::Automatic();
  // The cast checks the shape: a tuple of another length, or a number that is negative or above
  // 2**32-1, throws here instead of yielding a colour.
  const auto [kind, number] = value.cast<std::tuple<std::string, std::uint32_t>>();
  if (kind == "index") return folharo::Colour::Index(static_cast<std::uint8_t>(number));
  // Every kind other than "index" is read as RGB, so ("rgb", 0xFF8000) arrives here with the
  // number 0xFF8000.
  return folharo::Colour::Rgb(number);
}

folharo::Border BorderOf(const py::dict& fields, const char* side) {
  // The side picks the two keys: "left" reads "left_line" and "left_colour". Renaming a key on the
  // Python side therefore means changing it for all four sides.
  const std::string prefix(side);
  return {static_cast<folharo::LineStyle>(fields[(prefix + "_line").c_str()].cast<int>()),
          ColourOf(fields[(prefix + "_colour").c_str()])};
}

// A style from the dictionary the Python Style class builds; every key is present.
folharo::Style StyleOf(const py::dict& fields) {
  folharo::Style style;
  // Indexing a py::dict with an absent key raises KeyError in Python, so a key left out stops the
  // call and does not fall back to the default in Style.
  style.font.name = fields["font_name"].cast<std::string>();
  style.font.points = fields["font_points"].cast<double>();
  style.font.bold = fields["bold"].cast<bool>();
  style.font.italic = fields["italic"].cast<bool>();
  // Enumerations cross as plain integers and static_cast does not check them, so the numbers used
  // in Python must equal the C++ enumerator values. The same holds for the alignments and for the
  // border lines.
  style.font.underline = static_cast<folharo::Underline>(fields["underline"].cast<int>());
  style.font.strike_out = fields["strike_out"].cast<bool>();
  style.font.colour = ColourOf(fields["font_colour"]);
  style.number_format.text = fields["number_format"].cast<std::string>();
  style.horizontal = static_cast<folharo::HorizontalAlignment>(fields["horizontal"].cast<int>());
  style.vertical = static_cast<folharo::VerticalAlignment>(fields["vertical"].cast<int>());
  style.wrap = fields["wrap"].cast<bool>();
  // The narrow casts check their range: an indent outside 0..255 or a rotation outside -128..127
  // throws and is not wrapped round.
  style.indent = fields["indent"].cast<std::uint8_t>();
  style.rotation = fields["rotation"].cast<std::int8_t>();
  style.left = BorderOf(fields, "left");
  style.right = BorderOf(fields, "right");
  style.top = BorderOf(fields, "top");
  style.bottom = BorderOf(fields, "bottom");
  style.fill = ColourOf(fields["fill"]);
  style.locked = fields["locked"].cast<bool>();
  style.formula_hidden = fields["formula_hidden"].cast<bool>();
  return style;
}

// A row or column as Python gives it. One outside 0..2**32-1 (a negative row) becomes
// the largest, which every sheet refuses as out of range, as it refuses row 65,536.
using Index = std::int64_t;
std::uint32_t Fit(Index value) {
  constexpr Index kLargest = std::numeric_limits<std::uint32_t>::max();
  // The limit is applied before narrowing. A bare cast would turn 4,294,967,296 into 0 and write
  // to the first row; here it becomes 4,294,967,295, as -1 does, while 65,536 passes through
  // unchanged.
  return static_cast<std::uint32_t>(value < 0 || value > kLargest ? kLargest : value);
}

int Code(folharo::Status status) { return static_cast<int>(status); }

// The number means something only when the status is kOk. AddStyle and AddSheet give 0 on failure,
// which is also the number of the default style and of the first sheet.
std::tuple<int, std::size_t> Pair(std::pair<folharo::Status, std::size_t> result) {
  return {Code(result.first), result.second};
}

std::tuple<int, std::size_t> Column(ColumnResult result) { return {Code(result.status), result.failed_index}; }

folharo::DateTime DateTimeOf(int year, int month, int day, int hour, int minute, double second) {
  return {year, month, day, hour, minute, second};
}

// A formula's cached result as workbook.py passes it: None, a bool, a float or a str.
folharo::CachedResult CachedOf(const py::handle& value) {
  // An empty variant stands for a formula that comes without a cached result.
  if (value.is_none()) return std::monostate{};
  // The bool test must come before the cast to double, which would accept True and store it as
  // 1.0.
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  // What is left is taken as a number: an int is converted to double, and an object that cannot be
  // converted throws.
  return value.cast<double>();
}

}  // namespace

// The module name must match the name the extension is imported under, or Python finds no init
// function. In the bindings below, the NativeBook& parameter is Python's self, and sheets and
// styles are the numbers that add_sheet and add_style returned.
PYBIND11_MODULE(_native, module) {
  module.doc() = "The Folharo writer's workbook, driven by the folharo package (use that instead).";

  // The statuses that errors.py gives an exception class of their own.
  module.attr("WORKBOOK_TOO_LARGE") = Code(folharo::Status::kWorkbookTooLarge);
  // Taken from the enumeration itself, so a renumbered Status needs no matching change in Python.
  module.attr("INVALID_FORMULA") = Code(folharo::Status::kInvalidFormula);
  module.def("status_message", [](int status) { return std::string(folharo::Message(static_cast<folharo::Status>(status))); });
  // The code is the one file_error returns, which is already a std::int16_t, so narrowing it again
  // loses nothing.
  module.def("file_error_message", [](int code) { return std::string(folharo::error::Description(static_cast<std::int16_t>(code))); });

  // Open is overloaded in C++, so the path and the file object get separate Python names. After
  // discard, sheet numbers handed out earlier no longer refer to a sheet, and style numbers above
  // 0 give the default style until new ones are added.
  py::class_<NativeBook>(module, "NativeBook")
      .def(py::init<>())
      .def("open", [](NativeBook& book, const std::string& path) { return Code(book.Open(path)); })
      .def("open_file", [](NativeBook& book, const py::object& file) { return Code(book.Open(file)); })
      .def("raise_output_error", &NativeBook::RaiseOutputError)
      .def("close", [](NativeBook& book) { return Code(book.Close()); })
      .def("discard", &NativeBook::Discard)
      .def("file_error", &NativeBook::file_error)
      .def("set_file_password",
           [](NativeBook& book, const std::string& password) { return Code(book.SetFilePassword(password)); })
      .def("add_style", [](NativeBook& book, const py::dict& fields) { return Pair(book.AddStyle(StyleOf(fields))); })
      .def("add_sheet", [](NativeBook& book, const std::string& name) { return Pair(book.AddSheet(name)); })
      .def("number", [](NativeBook& book, std::size_t sheet, Index row, Index column, double value, std::size_t style) {
        // A wrong sheet number is reported through the status (kNoSheet), but a wrong style number
        // is not: the cell silently gets the default format.
        return Code(book.sheet(sheet).Number(Fit(row), Fit(column), value, book.style(style)));
      })
      .def("text", [](NativeBook& book, std::size_t sheet, Index row, Index column,
                      const std::string& value, std::size_t style) {
        // pybind11 hands over a Python str as UTF-8 bytes, so value.size() counts bytes and not
        // characters.
        return Code(book.sheet(sheet).Text(Fit(row), Fit(column), value, book.style(style)));
      })
      .def("boolean", [](NativeBook& book, std::size_t sheet, Index row, Index column, bool value, std::size_t style) {
        return Code(book.sheet(sheet).Boolean(Fit(row), Fit(column), value, book.style(style)));
      })
      .def("date", [](NativeBook& book, std::size_t sheet, Index row, Index column, int year, int month,
                      int day, int hour, int minute, double second, std::size_t style) {
        return Code(book.sheet(sheet).Date(Fit(row), Fit(column), DateTimeOf(year, month, day, hour, minute, second),
                                           book.style(style)));
      })
      .def("formula", [](NativeBook& book, std::size_t sheet, Index row, Index column, const std::string& formula,
                         const py::object& value, std::size_t style) {
        // Python passes the value before the style, while Formula takes the style first; keep the
        // two orders apart when adding a parameter.
        return Code(book.sheet(sheet).Formula(Fit(row), Fit(column), formula, book.style(style), CachedOf(value)));
      })
      .def("formula_error", [](const NativeBook& book) -> py::object {
        // The formula method returns only a status, so the details are fetched by this separate
        // call.
        const std::optional<folharo::FormulaError> error = book.last_formula_error();
        if (!error) return py::none();
        // Python unpacks this tuple by position, so the order is part of the interface.
        return py::make_tuple(error->row, error->column, error->position, error->reason);
      })
      .def("blank", [](NativeBook& book, std::size_t sheet, Index row, Index column, std::size_t style) {
        return Code(book.sheet(sheet).Blank(Fit(row), Fit(column), book.style(style)));
      })
      .def("merge", [](NativeBook& book, std::size_t sheet, Index first_row, Index first_column,
                       Index last_row, Index last_column) {
        // Each corner is fitted by itself: (0, 0, -1, 3) reaches Merge with a last row of
        // 4,294,967,295.
        return Code(book.sheet(sheet).Merge(Fit(first_row), Fit(first_column), Fit(last_row), Fit(last_column)));
      })
      .def("column_width", [](NativeBook& book, std::size_t sheet, Index first, Index last, double width) {
        // Because of Fit, -1 is no shorthand for the last column; it becomes an index out of
        // range.
        return Code(book.sheet(sheet).SetColumnWidth(Fit(first), Fit(last), width));
      })
      .def("hide_columns", [](NativeBook& book, std::size_t sheet, Index first, Index last, bool hidden) {
        return Code(book.sheet(sheet).HideColumns(Fit(first), Fit(last), hidden));
      })
      .def("row_height", [](NativeBook& book, std::size_t sheet, Index row, double points) {
        return Code(book.sheet(sheet).SetRowHeight(Fit(row), points));
      })
      .def("hide_row", [](NativeBook& book, std::size_t sheet, Index row, bool hidden) {
        return Code(book.sheet(sheet).HideRow(Fit(row), hidden));
      })
      .def("freeze_panes", [](NativeBook& book, std::size_t sheet, Index rows, Index columns) {
        return Code(book.sheet(sheet).FreezePanes(Fit(rows), Fit(columns)));
      })
      .def("activate", [](NativeBook& book, std::size_t sheet) { return Code(book.sheet(sheet).Activate()); })
      .def("write_floats", [](NativeBook& book, std::size_t sheet, Index row, Index column,
                              const py::array_t<double>& values, std::size_t style, const std::string& missing_text,
                              std::size_t missing_style, const std::string& infinity_text) {
        // The column writers get the book and the style numbers, not a resolved Sheet and StyleId.
        // array_t converts its argument first, so an integer array arrives here as doubles.
        return Column(folharo::python::WriteFloats(book, sheet, Fit(row), Fit(column), values, style,
                                                   MissingText{missing_text, missing_style}, infinity_text));
      })
      .def("write_integers", [](NativeBook& book, std::size_t sheet, Index row, Index column,
                                const py::array_t<std::int64_t>& values, std::size_t style) {
        // The conversion to int64 is forced: a float array would be accepted and 2.7 cut to 2, so
        // the caller must choose this method by the array's type. An int64 has no NaN, hence no
        // missing text.
        return Column(folharo::python::WriteIntegers(book, sheet, Fit(row), Fit(column), values, style));
      })
      .def("write_booleans", [](NativeBook& book, std::size_t sheet, Index row, Index column,
                                const py::array_t<bool>& values, std::size_t style) {
        // Conversion applies here too: a number other than 0 becomes true.
        return Column(folharo::python::WriteBooleans(book, sheet, Fit(row), Fit(column), values, style));
      })
      .def("write_datetimes", [](NativeBook& book, std::size_t sheet, Index row, Index column,
                                 const py::array_t<std::int64_t>& ticks, std::int64_t ticks_per_second,
                                 std::size_t style, const std::string& missing_text, std::size_t missing_style) {
        // Ticks are bare integers whose scale is ticks_per_second: at 1,000 per second, 86,400,000
        // ticks make one day.
        return Column(folharo::python::WriteDatetimes(book, sheet, Fit(row), Fit(column), ticks, ticks_per_second,
                                                      style, MissingText{missing_text, missing_style}));
      })
      .def("write_objects", [](NativeBook& book, std::size_t sheet, Index row, Index column,
                               const py::array& objects, std::size_t style, const std::string& missing_text,
                               std::size_t missing_style, const std::string& infinity_text, const py::function& other) {
        // py::array is untyped, so the elements are not converted on the way in, and a plain list
        // is refused with a TypeError where array_t would convert it.
        return Column(folharo::python::WriteObjects(book, sheet, Fit(row), Fit(column), objects, style,
                                                    MissingText{missing_text, missing_style}, infinity_text, other));
      })
      .def("write_cells", [](NativeBook& book, std::size_t sheet, const py::handle& cells, Index start_row,
                             Index start_col, const py::function& style_of, const py::function& other) {
        // Unlike its neighbours, this passes the start row and column on as signed 64-bit values
        // without Fit, and hands back the result of WriteCells as it is, not through Code or
        // Column.
        return folharo::python::WriteCells(book, sheet, cells, start_row, start_col, style_of, other);
      });
}
