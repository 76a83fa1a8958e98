/*
 * Wraps a pending file so that a writer can fill it without being able to finish it. The
 * constructor opens it, file() hands out the wrapper, and Commit gives the file its place. Both
 * calls need a construction that left error() empty, since otherwise there is no pending file
 * behind them.
 */
#include "staged_output.hpp"

#include "console.hpp"

namespace folharo::convert {
namespace {

// The system's error behind a failed call of the file layer, or an I/O error
// when no system call failed.
std::error_code CauseOf() {
  const std::error_code system = LastSystemError();
  return system ? system : std::make_error_code(std::errc::io_error);
}

}  // namespace

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path PathOfUtf8(const std::string& name) { return std::filesystem::path(std::u8string(name.begin(), name.end())); }

class StagedOutput::Writing final : public OutputFile {
 public:
  explicit Writing(PendingFile& file) : file_(file) {}
  std::int16_t Write(std::span<const std::byte> bytes) override { return file_.Write(bytes); }
  // The writer's Close leaves the pending file open, because Commit still has to work on it.
  std::int16_t Close() override { return 0; }

 private:
  PendingFile& file_;
};

StagedOutput::StagedOutput(const std::filesystem::path& destination) {
  // Cleared first, so that CauseOf cannot report an error left over from an earlier call.
  ClearSystemError();
  PendingResult opened = OpenPendingFile(Utf8Name(destination));
  if (opened.error != 0) {
    error_ = CauseOf();
    return;
  }
  pending_ = std::move(opened.file);
  // Holds a reference to the pending file; `writing_` is declared after `pending_` and so is
  // destroyed before it.
  writing_ = std::make_unique<Writing>(*pending_);
}

// Defined here because the unique_ptr to Writing needs the complete class to delete it.
StagedOutput::~StagedOutput() = default;

OutputFile& StagedOutput::file() { return *writing_; }

std::error_code StagedOutput::Commit(const std::filesystem::path& destination) {
  ClearSystemError();
  if (const std::int16_t e = pending_->Commit(Utf8Name(destination))) return CauseOf();
  return {};
}

}  // namespace folharo::convert
