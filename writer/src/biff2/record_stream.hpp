#pragma once
// The one place that frames records: head (number, body length) then body,
// buffered on the way to an open file. Once a write to the file fails (an
// error number, or an exception out of a caller's file layer), every later
// write and the close report that failure, so no lost byte goes unnoticed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "biff2/records.hpp"
#include "biff2/xor_obfuscation.hpp"

namespace folharo {

class RecordStream {
 public:
  RecordStream() = default;
  // Releases an open file (see Release).
  ~RecordStream() { Release(); }
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // Starts writing into `file` from its first byte, unobfuscated, with no
  // failure. The first file allocates the buffer, which may throw
  // std::bad_alloc; `file` is then left untouched.
  void Open(std::unique_ptr<OutputFile>& file);

  // Flushes what is buffered (unless a write has failed) and releases the
  // handle, adding nothing, whatever the flush does.
  void Release() noexcept;

  // Appends one record (a layout of records.hpp), building its body in place;
  // 0, 52 when no file is open, or the number of this or an earlier write failure.
  template <typename Record>
  std::int16_t Write(const Record& record);

  // For records that a caller frames itself, straight into the buffer: a
  // record of n bytes may go at buffer() + buffered() when buffered() + n
  // <= direct_limit(), with kSlack bytes after it that the caller may
  // overwrite; set_buffered() then adds it. direct_limit() is 0 unless a file
  // is open, no write has failed and nothing is obfuscated, so that one test
  // covers all of it.
  static constexpr std::size_t kSlack = 8;
  std::size_t buffered() const { return buffered_; }
  std::size_t direct_limit() const { return direct_limit_; }
  std::uint8_t* buffer() const { return buffer_.get(); }
  void set_buffered(std::size_t buffered) { buffered_ = buffered; }

  // Obfuscates the body of every record written from now on.
  void Obfuscate(const XorObfuscation& obfuscation) {
    obfuscation_ = obfuscation;
    direct_limit_ = 0;
  }

  // Flushes and closes the file. When a write has failed, now or earlier, the
  // file stays open and that failure is returned. A failed close releases the
  // handle all the same.
  std::int16_t Close() noexcept;
  bool is_open() const { return file_ != nullptr; }

 private:
  // 1 MiB: few, large writes. It holds the largest record, 4 + 32766 bytes.
  static constexpr std::size_t kBufferSize = 1024 * 1024;
  static constexpr std::size_t kHeadSize = 4;

  std::int16_t Flush() noexcept;

  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
  std::size_t direct_limit_ = 0;  // kBufferSize - kSlack while Room may give room, else 0
  std::uint64_t flushed_ = 0;     // bytes handed to the file so far
  std::int16_t failure_ = 0;
  std::optional<XorObfuscation> obfuscation_;
};

template <typename Record>
std::int16_t RecordStream::Write(const Record& record) {
  if (!file_) return error::kBadFileNumber;
  if (failure_ != 0) return failure_;
  const std::size_t body_size = record.size();
  const std::size_t size = kHeadSize + body_size;
  if (size > kBufferSize) return error::kOverflow;
  if (buffered_ + size > kBufferSize) {
    if (const std::int16_t e = Flush()) return e;
  }
  std::uint8_t* head = buffer_.get() + buffered_;
  ByteWriter(head)
      .U16(record.number)
      .U16(static_cast<std::uint16_t>(body_size));
  ByteWriter body(head + kHeadSize);
  record.Put(body);
  if (obfuscation_) obfuscation_->Apply({head + kHeadSize, body_size}, flushed_ + buffered_ + kHeadSize);
  buffered_ += size;
  return 0;
}

}  // namespace folharo
