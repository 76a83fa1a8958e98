#include "staged_output.hpp"

#include <random>

#include "console.hpp"
#include "interrupt_cleanup.hpp"

namespace folharo::convert {
namespace {

// A hidden name beside the destination: the same file system, so the rename is atomic.
std::filesystem::path TemporaryBeside(const std::filesystem::path& destination) {
  std::random_device random;
  const std::string tag = std::to_string(random()) + std::to_string(random());
  const std::filesystem::path name = PathOfUtf8(std::string(HiddenNamePrefix()) + Utf8Name(destination.filename()) +
                                                "." + tag + ".tmp");
  return destination.parent_path() / name;
}

}  // namespace

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path PathOfUtf8(const std::string& name) { return std::filesystem::path(std::u8string(name.begin(), name.end())); }

StagedOutput::StagedOutput(const std::filesystem::path& destination) : temporary_(TemporaryBeside(destination)) {
  // Registered first: an interrupt right after the creation finds the name.
  RemoveOnInterrupt(temporary_);
  error_ = CreateNewFile(temporary_utf8(), true);
  created_ = !error_;
  if (!created_) ForgetOnInterrupt(temporary_);  // the name may be another's
}

StagedOutput::~StagedOutput() {
  if (created_ && !committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
  ForgetOnInterrupt(temporary_);
}

std::string StagedOutput::temporary_utf8() const { return Utf8Name(temporary_); }

std::error_code StagedOutput::Commit(const std::filesystem::path& destination) {
  std::error_code failure;
  const std::filesystem::file_status replaced = std::filesystem::symlink_status(destination, failure);
  const bool replaces_a_file = std::filesystem::is_regular_file(replaced);
  const std::filesystem::perms permissions =
      replaces_a_file ? replaced.permissions() & std::filesystem::perms::all : NewFilePermissions();
  // Before the permissions: a change of owner clears the set-user and set-group bits.
  if (replaces_a_file) KeepOwnerAndGroup(temporary_, destination);
  std::filesystem::permissions(temporary_, permissions, failure);
  if (failure) return failure;
  std::filesystem::rename(temporary_, destination, failure);
  committed_ = !failure;
  return failure;
}

}  // namespace folharo::convert
