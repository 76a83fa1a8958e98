#include "record_stream.hpp"

#include <cstddef>

#include "folharo/errors.hpp"

namespace folharo {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kHeadSize = 4;

}  // namespace

RecordStream::RecordStream(std::unique_ptr<OutputFile> file) : file_(std::move(file)) { buffer_.reserve(kBufferSize); }

RecordStream::~RecordStream() {
  if (file_ && failure_ == 0) Flush();
}

std::int16_t RecordStream::Write(std::uint16_t number, std::span<const std::uint8_t> body) {
  if (failure_ != 0) return failure_;
  if (!file_) return error::kBadFileNumber;
  const std::size_t size = kHeadSize + body.size();
  if (body.size() > 0xFFFF || size > kBufferSize) return error::kOverflow;
  if (buffer_.size() + size > kBufferSize) {
    if (const std::int16_t e = Flush()) return e;
  }
  const auto length = static_cast<std::uint16_t>(body.size());
  buffer_.insert(buffer_.end(), {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                 static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)});
  const std::size_t body_start = buffer_.size();
  buffer_.insert(buffer_.end(), body.begin(), body.end());
  if (obfuscation_) {
    obfuscation_->Apply(std::span(buffer_).subspan(body_start), offset_ + kHeadSize);
  }
  offset_ += size;
  return 0;
}

std::int16_t RecordStream::Flush() {
  if (buffer_.empty()) return 0;
  failure_ = file_->Write(std::as_bytes(std::span(buffer_)));
  buffer_.clear();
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
