#pragma once
// The platforms' OpenReplacing: a pending file that Close commits over the
// path it was opened for.

#include <string>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"

namespace folharo {

class ReplacingOutput final : public OutputFile {
 public:
  ReplacingOutput(std::unique_ptr<PendingFile> file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
  std::int16_t Write(std::span<const std::byte> bytes) override { return file_->Write(bytes); }
  std::int16_t Close() override { return file_->Commit(path_); }

 private:
  std::unique_ptr<PendingFile> file_;
  std::string path_;
};

inline OpenResult OpenReplacingPath(const std::string& path) {
  PendingResult pending = OpenPendingFile(path);
  if (pending.error != 0) return {nullptr, pending.error};
  return {std::make_unique<ReplacingOutput>(std::move(pending.file), path), 0};
}

}  // namespace folharo
