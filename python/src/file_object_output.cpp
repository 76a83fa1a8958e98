#include "file_object_output.hpp"

#include "folharo/errors.hpp"

namespace py = pybind11;

namespace folharo::python {

FileObjectOutput::FileObjectOutput(const py::object& file) : write_(file.attr("write")) {}

// Released when the workbook goes, which may be in a pybind11 call without
// an exception pending; the objects need the GIL, which every such call holds.
FileObjectOutput::~FileObjectOutput() = default;

std::int16_t FileObjectOutput::Write(std::span<const std::byte> bytes) {
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t done = 0;
  try {
    while (done < bytes.size()) {
      const py::object written = write_(py::bytes(data + done, bytes.size() - done));
      // A raw file may take part of the bytes and say how many; a buffered
      // one takes them all (and some objects say nothing).
      if (written.is_none()) return 0;
      const auto count = written.cast<std::size_t>();
      if (count == 0 || count > bytes.size() - done) return error::kDeviceIo;
      done += count;
    }
    return 0;
  } catch (py::error_already_set& raised) {
    const bool no_memory = raised.matches(PyExc_MemoryError);
    raised_.emplace(std::move(raised));
    return no_memory ? error::kOutOfMemory : error::kDeviceIo;
  } catch (const py::cast_error&) {
    return error::kDeviceIo;  // write() gave something other than a count
  }
}

void FileObjectOutput::RaiseKept() {
  if (!raised_) return;
  py::error_already_set raised = std::move(*raised_);
  raised_.reset();
  throw raised;
}

}  // namespace folharo::python
