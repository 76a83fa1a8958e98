#pragma once
// Writes the Workbook stream to the output, in order, through a buffer. When
// the file has a password, every record body is enciphered here as it leaves
// the buffer, except the bodies that stay in the clear (BOF, FILEPASS,
// INTERFACEHDR, and the sheet offset at the start of BOUNDSHEET). Record heads
// always stay in the clear; the key stream depends on the stream position only.

#include <cstdint>
#include <memory>
#include <span>

#include "biff8/rc4_encryption.hpp"
#include "biff8/records.hpp"
#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

class StreamOutput {
 public:
  // The stream goes on from where the file stands, at stream position `start`
  // (which, with a cipher, must be 0). `cipher` is null without a password.
  StreamOutput(OutputFile& file, Rc4Encryption* cipher, std::uint64_t start = 0);
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  // Whole records, or any piece of a run of records.
  std::int16_t Put(std::span<const std::uint8_t> bytes);

  template <typename Record>
  std::int16_t Add(const Record& record) {
    const std::size_t size = FramedSize(record);
    if (size > kBufferSize - buffered_) {
      if (const std::int16_t e = Flush()) return e;
    }
    Frame(record, buffer_.get() + buffered_);
    buffered_ += size;
    return 0;
  }

  // Room at the end of the buffer to fill in place, then Commit(n) of it;
  // empty after a failure.
  std::span<std::uint8_t> Space();
  void Commit(std::size_t n) { buffered_ += n; }

  // Zero bytes, outside any record (the padding after the sheet's EOF).
  std::int16_t Pad(std::uint64_t count);

  std::int16_t Flush();
  std::uint64_t offset() const { return flushed_ + buffered_; }  // stream position

 private:
  static constexpr std::size_t kBufferSize = 256 * 1024;
  void Encipher(std::span<std::uint8_t> bytes, std::uint64_t offset);

  OutputFile& file_;
  Rc4Encryption* cipher_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::unique_ptr<std::uint8_t[]> keys_;
  std::size_t buffered_ = 0;
  std::uint64_t flushed_ = 0;
  std::int16_t failure_ = 0;
  // Where the enciphering walk stands in the record sequence.
  std::uint8_t head_[kHeadSize] = {};
  std::size_t head_filled_ = 0;
  std::size_t body_left_ = 0;
  std::size_t clear_left_ = 0;  // body bytes still to leave in the clear
  bool padding_ = false;       // past the last record: nothing more to encipher
};

}  // namespace folharo::biff8
