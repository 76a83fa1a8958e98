/*
 * Flush hands the buffered bytes to the file and keeps the result in failure_, which Close and the
 * destructor check before they flush.
 */
#include "record_stream.hpp"


namespace folharo {

RecordStream::RecordStream(std::unique_ptr<OutputFile> file)
    : file_(std::move(file)), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

RecordStream::~RecordStream() {
  if (file_ && failure_ == 0) Flush();
}

std::int16_t RecordStream::Flush() {
  if (buffered_ == 0) return 0;
  failure_ = file_->Write(std::as_bytes(std::span(buffer_.get(), buffered_)));
  // Emptied after a failed write too, so that batch is not sent again.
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
