/*
 * Gathers record bytes in one fixed buffer and hands them to the file whenever it fills,
 * enciphering the bodies on the way if there is a cipher. Put, Space and Pad all empty the buffer
 * through Flush, the one place that writes to the file. The enciphering walk keeps its place
 * between flushes, so a record may straddle two buffers.
 */
#include "biff8/stream_output.hpp"

#include <algorithm>
#include <cstring>

#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

// How many body bytes of a record stay in the clear.
std::size_t ClearBodyBytes(std::uint16_t record_number, std::size_t body_size) {
  switch (record_number) {
    case number::kBof:
    case number::kFilePass:
    case number::kInterfaceHdr:
      return body_size;
    case number::kBoundSheet:
      return std::min<std::size_t>(4, body_size);  // the sheet offset
    default:
      return 0;
  }
}

}  // namespace

StreamOutput::StreamOutput(OutputFile& file, Rc4Encryption* cipher, std::uint64_t start)
    : file_(file),
      cipher_(cipher),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)),
      keys_(cipher ? std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize) : nullptr),
      flushed_(start) {}

std::int16_t StreamOutput::Put(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (buffered_ == kBufferSize) {
      if (const std::int16_t e = Flush()) return e;
    }
    const std::size_t n = std::min(bytes.size(), kBufferSize - buffered_);
    std::memcpy(buffer_.get() + buffered_, bytes.data(), n);
    buffered_ += n;
    bytes = bytes.subspan(n);
  }
  // A failed Flush leaves the buffer empty, so later bytes may fit without another Flush; the kept
  // failure still reaches the caller here.
  return failure_;
}

std::span<std::uint8_t> StreamOutput::Space() {
  if (buffered_ == kBufferSize && Flush() != 0) return {};
  if (failure_ != 0) return {};
  return {buffer_.get() + buffered_, kBufferSize - buffered_};
}

std::int16_t StreamOutput::Pad(std::uint64_t count) {
  // The last records must leave first: once padding_ is set, Flush enciphers nothing more.
  if (const std::int16_t e = Flush()) return e;
  padding_ = true;
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBufferSize));
    std::memset(buffer_.get(), 0, n);
    buffered_ = n;
    if (const std::int16_t e = Flush()) return e;
    count -= n;
  }
  return 0;
}

void StreamOutput::Encipher(std::span<std::uint8_t> bytes, std::uint64_t offset) {
  // One key-stream run for the whole piece, applied to the body bytes only.
  std::memset(keys_.get(), 0, bytes.size());
  cipher_->Apply(offset, {keys_.get(), bytes.size()});
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (head_filled_ < kHeadSize) {
      head_[head_filled_++] = bytes[i++];
      if (head_filled_ == kHeadSize) {
        body_left_ = little_endian::Load16(head_ + 2);
        clear_left_ = ClearBodyBytes(little_endian::Load16(head_), body_left_);
        // A record without a body ends with its head, so the next byte opens another head.
        if (body_left_ == 0) head_filled_ = 0;
      }
      continue;
    }
    const std::size_t n = std::min(body_left_, bytes.size() - i);
    // The clear part may span two pieces: with 4 clear bytes and only 3 body bytes at hand, 1
    // stays in clear_left_ for the next piece.
    const std::size_t clear = std::min(clear_left_, n);
    for (std::size_t k = i + clear; k < i + n; ++k) bytes[k] ^= keys_[k];
    clear_left_ -= clear;
    body_left_ -= n;
    i += n;
    if (body_left_ == 0) head_filled_ = 0;
  }
}

std::int16_t StreamOutput::Flush() {
  if (failure_ != 0) return failure_;
  if (buffered_ == 0) return 0;
  // flushed_ is still the stream position of the buffer's first byte here, so this must come
  // before it is advanced.
  if (cipher_ && !padding_) Encipher({buffer_.get(), buffered_}, flushed_);
  // Emptied first, and failed until the file takes the bytes: a file layer
  // that throws leaves a buffer with room and a failure that stays.
  const std::size_t n = buffered_;
  buffered_ = 0;
  flushed_ += n;
  failure_ = error::kInternal;
  failure_ = file_.Write(std::as_bytes(std::span(buffer_.get(), n)));
  return failure_;
}

}  // namespace folharo::biff8
