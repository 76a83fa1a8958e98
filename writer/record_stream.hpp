#pragma once
// The one place that frames records: head (number, body length) then body,
// buffered on the way to an open file. Once a write to the file fails, every
// later write and the close report that failure, so no lost byte goes unnoticed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "folharo/FileSystem.hpp"
#include "xor_obfuscation.hpp"

namespace folharo {

class RecordStream {
 public:
  // Allocates the buffer: may throw std::bad_alloc.
  explicit RecordStream(std::unique_ptr<OutputFile> file);
  // Flushes what is buffered and releases the handle, adding nothing.
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // Appends one record; 0, or the number of this or an earlier write failure.
  std::int16_t Write(std::uint16_t number, std::span<const std::uint8_t> body);

  // Obfuscates the body of every record written from now on.
  void Obfuscate(const XorObfuscation& obfuscation) { obfuscation_ = obfuscation; }

  // Flushes and closes the file. When a write has failed, now or earlier, the
  // file stays open and that failure is returned.
  std::int16_t Close();
  bool is_open() const { return file_ != nullptr; }

 private:
  std::int16_t Flush();

  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t offset_ = 0;  // file offset of the next record
  std::int16_t failure_ = 0;
  std::optional<XorObfuscation> obfuscation_;
};

}  // namespace folharo
