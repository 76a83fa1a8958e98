#pragma once
// Appends to a scratch file through a buffer and reads ranges of it back. A
// failure is kept: every later call reports it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::unique_ptr<ScratchFile> file);

  // Room for `size` bytes at the end, to be filled and then committed (after a
  // failure, room whose bytes go nowhere).
  std::uint8_t* Reserve(std::size_t size) {
    if (size > kBufferSize - buffered_) Flush();
    return buffer_.get() + buffered_;
  }
  void Commit(std::size_t size) { buffered_ += size; }
  std::int16_t Append(std::span<const std::uint8_t> bytes);

  // The logical size: what was appended, buffered or not.
  std::uint64_t size() const { return flushed_ + buffered_; }
  std::int16_t failure() const { return failure_; }
  std::int16_t Flush();

  // Reads [offset, offset + out.size()) of what was flushed.
  std::int16_t Read(std::uint64_t offset, std::span<std::uint8_t> out);

  // Reads [begin, end), which must start and end on entry boundaries, a chunk
  // at a time: calls `visit(bytes)` with what is at hand, the bytes the last
  // call left and those just read. `visit` takes whole entries from the front
  // (it may change them in place) and returns how many bytes they hold; the
  // rest comes again, with the next read. `chunk` is the read buffer and must
  // hold the largest entry. Flushes first.
  template <typename Visit>
  std::int16_t ForEachRun(std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk, Visit&& visit);

  static constexpr std::size_t kBufferSize = 256 * 1024;

 private:
  std::unique_ptr<ScratchFile> file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t flushed_ = 0;
  std::int16_t failure_ = 0;
};

template <typename Visit>
std::int16_t ScratchBuffer::ForEachRun(std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk,
                                       Visit&& visit) {
  if (const std::int16_t e = Flush()) return e;
  std::size_t carried = 0;  // bytes of an entry cut by the end of the last read
  for (std::uint64_t at = begin; at < end;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size() - carried, end - at));
    if (n == 0) return error::kInternal;  // an entry larger than the chunk
    if (const std::int16_t e = Read(at, chunk.subspan(carried, n))) return e;
    at += n;
    const std::size_t filled = carried + n;
    const std::size_t taken = visit(chunk.first(filled));
    carried = filled - taken;
    if (carried != 0 && taken != 0) std::copy(chunk.begin() + static_cast<std::ptrdiff_t>(taken), chunk.begin() + static_cast<std::ptrdiff_t>(filled), chunk.begin());
  }
  return carried == 0 ? 0 : error::kInternal;
}

// Calls each(entry) with every whole entry at the front of `bytes` and returns
// the bytes they hold. `entry_size(p, available)` is the size of the entry at
// p, or 0 when `available` bytes are too few to tell.
template <typename EntrySize, typename Each>
std::size_t ForEachWholeEntry(std::span<std::uint8_t> bytes, EntrySize&& entry_size, Each&& each) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t size = entry_size(bytes.data() + at, bytes.size() - at);
    if (size == 0 || size > bytes.size() - at) return at;
    each(bytes.data() + at);
    at += size;
  }
}

}  // namespace folharo::biff8
