#include "biff2/record_stream.hpp"

#include <utility>

#include "common/exception_trap.hpp"

namespace folharo {
namespace {

// A file layer's Write and Close do not throw by contract, but a caller's own
// layer may: whatever it throws counts as a failure of that write or close.
template <typename Call>
std::int16_t FileLayerResult(Call&& call) noexcept {
  return Trapped(std::forward<Call>(call));
}

}  // namespace

void RecordStream::Open(std::unique_ptr<OutputFile>& file) {
  Release();
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  file_ = std::move(file);
  buffered_ = 0;
  flushed_ = 0;
  failure_ = 0;
  obfuscation_.reset();
  direct_limit_ = kBufferSize - kSlack;
}

void RecordStream::Release() noexcept {
  if (!file_) return;
  if (failure_ == 0) Flush();
  file_.reset();
  direct_limit_ = 0;
}

std::int16_t RecordStream::Flush() noexcept {
  if (buffered_ == 0) return 0;
  failure_ = FileLayerResult([&] { return file_->Write(std::as_bytes(std::span(buffer_.get(), buffered_))); });
  flushed_ += buffered_;
  buffered_ = 0;
  if (failure_ != 0) direct_limit_ = 0;
  return failure_;
}

std::int16_t RecordStream::Close() noexcept {
  if (!file_) return error::kBadFileNumber;
  if (failure_ != 0) return failure_;
  if (const std::int16_t e = Flush()) return e;
  failure_ = FileLayerResult([&] { return file_->Close(); });
  file_.reset();
  direct_limit_ = 0;
  return failure_;
}

}  // namespace folharo
