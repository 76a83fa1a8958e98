#include "staged_output.hpp"

#include <array>
#include <random>

#include "console.hpp"
#include "interrupt_cleanup.hpp"

namespace folharo::convert {
namespace {

std::filesystem::path TemporaryBeside(const std::filesystem::path& destination) {
  std::random_device random;
  const std::string tag = std::to_string(random()) + std::to_string(random());
  if (destination.empty()) {
    return std::filesystem::temp_directory_path() / PathOfUtf8(".folharo-convert-" + tag + ".tmp");
  }
  // A hidden name beside the destination: the same file system, so the rename is atomic.
  const std::filesystem::path name = PathOfUtf8("." + Utf8Name(destination.filename()) + "." + tag + ".tmp");
  return destination.parent_path() / name;
}

}  // namespace

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path PathOfUtf8(const std::string& name) { return std::filesystem::path(std::u8string(name.begin(), name.end())); }

StagedOutput::StagedOutput(const std::filesystem::path& destination) : temporary_(TemporaryBeside(destination)) {
  RemoveOnInterrupt(temporary_);
}

StagedOutput::~StagedOutput() {
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
  ForgetOnInterrupt(temporary_);
}

std::string StagedOutput::temporary_utf8() const { return Utf8Name(temporary_); }

std::error_code StagedOutput::Commit(const std::filesystem::path& destination) {
  std::error_code failure;
  std::filesystem::rename(temporary_, destination, failure);
  committed_ = !failure;
  return failure;
}

std::error_code StagedOutput::CommitTo(std::FILE* stream) {
  const UniqueFile file = OpenForReading(temporary_utf8());
  if (!file) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::array<char, 64 * 1024> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;) {
    if (std::fwrite(buffer.data(), 1, got, stream) != got) return std::make_error_code(std::errc::io_error);
  }
  if (std::ferror(file.get()) || std::fflush(stream) != 0) return std::make_error_code(std::errc::io_error);
  return {};  // the destructor removes the temporary file
}

}  // namespace folharo::convert
