#pragma once
// The pieces of a stream made ahead on a thread of their own, a few at a
// time: the inflating of a zip member then runs beside the reading of its
// XML. What the producer throws is thrown again where its piece was due.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace folharo::convert::xlsx {

class PrefetchedPieces {
 public:
  // `next` gives the pieces, empty at the end; it runs on the thread only.
  explicit PrefetchedPieces(std::function<std::string_view()> next);
  // Stops the thread, between two pieces.
  ~PrefetchedPieces();
  PrefetchedPieces(const PrefetchedPieces&) = delete;
  PrefetchedPieces& operator=(const PrefetchedPieces&) = delete;

  // The next piece, valid until the next call; empty at the end.
  std::string_view Next();

 private:
  static constexpr std::size_t kAhead = 4;  // pieces made and not yet taken
  void Produce();

  std::function<std::string_view()> next_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> ready_;
  std::deque<std::string> spare_;  // taken pieces' buffers, for reuse
  std::string current_;
  bool ended_ = false;  // the producer has made its last piece
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // last: it starts once everything else is made
};

}  // namespace folharo::convert::xlsx
