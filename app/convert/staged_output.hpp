#pragma once
// An output written as a pending file of the platform's layer (FileSystem.hpp)
// in the folder of its destination, and put in place of the destination only
// once it is complete, so that a failed, interrupted or killed conversion
// never leaves a half file there and never destroys an existing one: the new
// file has no name until then (or one the system removes with it). A symbolic
// link at the destination stays, and the file it leads to is replaced. The
// finished file gets the permissions of the file it replaces (and its owner
// and group, where the process may give them), or those a new file gets.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "folharo/FileSystem.hpp"

namespace folharo::convert {

class StagedOutput {
 public:
  // Opens the pending file in the folder of `destination`; error() says
  // whether that failed.
  explicit StagedOutput(const std::filesystem::path& destination);
  // Without a Commit, the pending file goes.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  const std::error_code& error() const { return error_; }
  // What the writer writes into; its Close ends the writing, and Commit puts
  // the file in place.
  OutputFile& file();

  // Puts the file in place of `destination`, which must lie in the folder
  // given at construction (the same disk).
  std::error_code Commit(const std::filesystem::path& destination);

 private:
  class Writing;
  std::unique_ptr<PendingFile> pending_;
  std::unique_ptr<Writing> writing_;
  std::error_code error_;
};

// The UTF-8 name of a path, and the path of a UTF-8 name.
std::string Utf8Name(const std::filesystem::path& path);
std::filesystem::path PathOfUtf8(const std::string& name);

}  // namespace folharo::convert
