#pragma once
// The file layer the writer is given: the platform's, with two differences.
// It keeps the system's own error of a failed call, so that a message can say
// "No space left on device" rather than a writer error number; and it can
// hand the writer a stream (standard output, a FIFO, a device) as the file
// it opens, written from the first byte to the last, never deleted.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "folharo/FileSystem.hpp"

namespace folharo::convert {

class WriterFiles final : public FileSystem {
 public:
  // The name under which the writer opens the stream.
  static constexpr std::string_view kStreamName = "folharo-convert output stream";

  // Named files through the platform's layer.
  WriterFiles();
  // The file named kStreamName is `stream`; scratch files go to the
  // temporary folder.
  explicit WriterFiles(std::FILE* stream);

  // The converter names only files it has just created itself: nothing to
  // delete before opening them.
  bool IsOrdinaryFile(const std::string& path) override;
  std::int16_t Delete(const std::string& path) override;
  OpenResult Open(const std::string& path) override;
  ScratchResult OpenScratch(const std::string& near_path) override;

  // The system's error behind the latest failure, if a system call failed.
  std::error_code failure() const { return *failure_; }

 private:
  std::shared_ptr<FileSystem> platform_;
  std::FILE* stream_ = nullptr;
  std::shared_ptr<std::error_code> failure_;  // shared with the files opened
};

}  // namespace folharo::convert
