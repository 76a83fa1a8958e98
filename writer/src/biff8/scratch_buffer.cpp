#include "biff8/scratch_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace folharo::biff8 {

ScratchBuffer::ScratchBuffer(std::unique_ptr<ScratchFile> file)
    : file_(std::move(file)), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

std::int16_t ScratchBuffer::Flush() {
  if (failure_ != 0) return failure_;
  if (buffered_ == 0) return 0;
  failure_ = file_->Append(std::as_bytes(std::span(buffer_.get(), buffered_)));
  if (failure_ == 0) flushed_ += buffered_;
  buffered_ = 0;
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
  failure_ = file_->ReadAt(offset, std::as_writable_bytes(out));
  return failure_;
}

}  // namespace folharo::biff8
