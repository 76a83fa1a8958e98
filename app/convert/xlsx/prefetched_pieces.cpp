/*
 * Runs a producer thread that copies pieces into a bounded queue, from which Next takes them in
 * order. One mutex guards the queues and flags, and one condition variable serves both sides.
 * Buffers circulate from ready_ to current_ to spare_ and back.
 */
#include "prefetched_pieces.hpp"

namespace folharo::convert::xlsx {

PrefetchedPieces::PrefetchedPieces(std::function<std::string_view()> next)
    : next_(std::move(next)), thread_([this] { Produce(); }) {}

PrefetchedPieces::~PrefetchedPieces() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // The thread uses the members, so it must end before they are destroyed.
  thread_.join();
}

void PrefetchedPieces::Produce() {
  try {
    while (true) {
      const std::string_view piece = next_();
      std::unique_lock lock(mutex_);
      if (piece.empty()) break;
      // This thread alone adds to ready_, so the room found here remains while the lock is
      // released for the copy.
      changed_.wait(lock, [&] { return stop_ || ready_.size() < kAhead; });
      if (stop_) return;
      std::string buffer;
      if (!spare_.empty()) {
        buffer = std::move(spare_.front());
        spare_.pop_front();
      }
      lock.unlock();
      buffer.assign(piece);  // outside the lock: the reader goes on meanwhile
      lock.lock();
      ready_.push_back(std::move(buffer));
      changed_.notify_all();
    }
  } catch (...) {
    const std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  const std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

std::string_view PrefetchedPieces::Next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !ready_.empty() || ended_; });
  if (!current_.empty() || current_.capacity() > 0) spare_.push_back(std::move(current_));
  if (ready_.empty()) {
    current_.clear();
    // Reached only when ready_ is empty, so pieces made before the failure are delivered first.
    if (failure_) std::rethrow_exception(failure_);
    return {};
  }
  current_ = std::move(ready_.front());
  ready_.pop_front();
  changed_.notify_all();
  return current_;
}

}  // namespace folharo::convert::xlsx
