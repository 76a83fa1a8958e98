#pragma once
// An output written under a temporary name in the folder of its destination
// and renamed over the destination only once it is complete, so a failed or
// interrupted conversion never leaves a half file there and never destroys an
// existing one.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace folharo::convert {

class StagedOutput {
 public:
  // A temporary name in the folder of `destination`, or in the system's
  // temporary folder for standard output (an empty path).
  explicit StagedOutput(const std::filesystem::path& destination);
  // Removes the temporary file unless it was committed.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  const std::filesystem::path& temporary() const { return temporary_; }
  // The temporary name as the writer takes it: UTF-8.
  std::string temporary_utf8() const;

  // Renames the temporary file over `destination` (replacing a file there),
  // which must lie in the folder given at construction.
  std::error_code Commit(const std::filesystem::path& destination);
  // Copies the temporary file to `stream` and removes it.
  std::error_code CommitTo(std::FILE* stream);

 private:
  std::filesystem::path temporary_;
  bool committed_ = false;
};

// The UTF-8 name of a path, and the path of a UTF-8 name.
std::string Utf8Name(const std::filesystem::path& path);
std::filesystem::path PathOfUtf8(const std::string& name);

}  // namespace folharo::convert
