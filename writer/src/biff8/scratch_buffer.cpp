#include "biff8/scratch_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace folharo::biff8 {

ScratchBuffer::ScratchBuffer(std::unique_ptr<ScratchFile> file)
    : file_(std::move(file)), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

std::int16_t ScratchBuffer::Flush() {
  if (failure_ != 0) {
    // Nothing more reaches the file: what comes is dropped, so that the
    // buffer always has the room Reserve promises.
    buffered_ = 0;
    return failure_;
  }
  if (buffered_ == 0) return 0;
  // Emptied first, and failed until the file takes the bytes: a file layer
  // that throws leaves a buffer with room and a failure that stays.
  const std::size_t n = buffered_;
  buffered_ = 0;
  failure_ = error::kInternal;
  failure_ = file_->Append(std::as_bytes(std::span(buffer_.get(), n)));
  if (failure_ == 0) flushed_ += n;
  return failure_;
}

std::int16_t ScratchBuffer::Append(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (buffered_ == kBufferSize && Flush() != 0) return failure_;
    const std::size_t n = std::min(bytes.size(), kBufferSize - buffered_);
    std::memcpy(buffer_.get() + buffered_, bytes.data(), n);
    buffered_ += n;
    bytes = bytes.subspan(n);
  }
  return failure_;
}

std::int16_t ScratchBuffer::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (failure_ != 0) return failure_;
  failure_ = error::kInternal;  // stays if the file layer throws
  failure_ = file_->ReadAt(offset, std::as_writable_bytes(out));
  return failure_;
}

}  // namespace folharo::biff8
