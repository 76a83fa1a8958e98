#include "record_stream.hpp"

#include <cstddef>
#include <cstring>

#include "folharo/errors.hpp"

namespace folharo {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kHeadSize = 4;

}  // namespace

RecordStream::RecordStream(std::unique_ptr<OutputFile> file)
    : file_(std::move(file)), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

RecordStream::~RecordStream() {
  if (file_ && failure_ == 0) Flush();
}

std::int16_t RecordStream::Write(std::uint16_t number, std::span<const std::uint8_t> body) {
  if (failure_ != 0) return failure_;
  if (!file_) return error::kBadFileNumber;
  const std::size_t size = kHeadSize + body.size();
  if (body.size() > 0xFFFF || size > kBufferSize) return error::kOverflow;
  if (buffered_ + size > kBufferSize) {
    if (const std::int16_t e = Flush()) return e;
  }
  std::uint8_t* head = buffer_.get() + buffered_;
  const auto length = static_cast<std::uint16_t>(body.size());
  head[0] = static_cast<std::uint8_t>(number);
  head[1] = static_cast<std::uint8_t>(number >> 8);
  head[2] = static_cast<std::uint8_t>(length);
  head[3] = static_cast<std::uint8_t>(length >> 8);
  if (!body.empty()) std::memcpy(head + kHeadSize, body.data(), body.size());
  if (obfuscation_) obfuscation_->Apply({head + kHeadSize, body.size()}, offset_ + kHeadSize);
  buffered_ += size;
  offset_ += size;
  return 0;
}

std::int16_t RecordStream::Flush() {
  if (buffered_ == 0) return 0;
  failure_ = file_->Write(std::as_bytes(std::span(buffer_.get(), buffered_)));
  buffered_ = 0;
  return failure_;
}

std::int16_t RecordStream::Close() {
  if (failure_ != 0) return failure_;
  if (const std::int16_t e = Flush()) return e;
  failure_ = file_->Close();
  file_.reset();
  return failure_;
}

}  // namespace folharo
