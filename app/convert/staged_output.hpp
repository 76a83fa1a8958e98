#pragma once
// An output written under a temporary name in the folder of its destination
// and renamed over the destination only once it is complete, so a failed or
// interrupted conversion never leaves a half file there and never destroys an
// existing one. The temporary file is its owner's alone while it is written;
// the finished file gets the permissions of the file it replaces (and its
// owner and group, where the process may give them), or those a new file gets.

#include <filesystem>
#include <string>
#include <system_error>

namespace folharo::convert {

class StagedOutput {
 public:
  // Creates an empty temporary file in the folder of `destination`; error()
  // says whether that failed.
  explicit StagedOutput(const std::filesystem::path& destination);
  // Removes the temporary file unless it was committed.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  const std::error_code& error() const { return error_; }
  const std::filesystem::path& temporary() const { return temporary_; }
  // The temporary name as the writer takes it: UTF-8.
  std::string temporary_utf8() const;

  // Renames the temporary file over `destination`, which must lie in the
  // folder given at construction. A file there is replaced, and so is a
  // symbolic link, which is never followed.
  std::error_code Commit(const std::filesystem::path& destination);

 private:
  std::filesystem::path temporary_;
  std::error_code error_;
  bool created_ = false;
  bool committed_ = false;
};

// The UTF-8 name of a path, and the path of a UTF-8 name.
std::string Utf8Name(const std::filesystem::path& path);
std::filesystem::path PathOfUtf8(const std::string& name);

}  // namespace folharo::convert
