#pragma once
// A Python binary file object (an open file, io.BytesIO, a socket's file, a
// web framework's response) as a workbook's output: each Write calls its
// write() with a bytes object, the GIL held as every call into the extension
// holds it. A write that raises fails the workbook (file error 57) and its
// exception is kept, for the package to raise as the cause of its FileError.

#include <pybind11/pybind11.h>

#include <optional>

#include "folharo/FileSystem.hpp"

namespace folharo::python {

class FileObjectOutput final : public OutputFile {
 public:
  explicit FileObjectOutput(const pybind11::object& file);
  ~FileObjectOutput() override;
  FileObjectOutput(const FileObjectOutput&) = delete;
  FileObjectOutput& operator=(const FileObjectOutput&) = delete;

  std::int16_t Write(std::span<const std::byte> bytes) override;
  // The file object belongs to the caller: it is neither flushed nor closed.
  std::int16_t Close() override { return 0; }

  // Raises again the exception a write raised, if one did.
  void RaiseKept();

 private:
  pybind11::object write_;
  std::optional<pybind11::error_already_set> raised_;
};

}  // namespace folharo::python
