#include "writer_files.hpp"

#include <cerrno>

#include "console.hpp"
#include "folharo/errors.hpp"

namespace folharo::convert {
namespace {

// Runs one call of the platform's layer and keeps the system's error when it fails.
template <typename Call>
std::int16_t Noting(std::error_code& failure, Call&& call) {
  // Cleared first, so that an error left by an earlier call is not taken for this one's cause.
  ClearSystemError();
  const std::int16_t e = call();
  if (e != 0) {
    const std::error_code system = LastSystemError();
    if (system) failure = system;
  }
  return e;
}

// The conversion's output as the writer opens it: the calls go through, noting the system's errors.
class NotingOutput final : public OutputFile {
 public:
  NotingOutput(OutputFile& output, std::shared_ptr<std::error_code> failure)
      : output_(output), failure_(std::move(failure)) {}
  std::int16_t Write(std::span<const std::byte> bytes) override {
    return Noting(*failure_, [&] { return output_.Write(bytes); });
  }
  std::int16_t Close() override {
    return Noting(*failure_, [&] { return output_.Close(); });
  }

 private:
  OutputFile& output_;
  std::shared_ptr<std::error_code> failure_;
};

// A scratch file that keeps the system's error, as NotingFile: a full disk
// shows first where the workbook's cells go.
class NotingScratch final : public ScratchFile {
 public:
  NotingScratch(std::unique_ptr<ScratchFile> file, std::shared_ptr<std::error_code> failure)
      : file_(std::move(file)), failure_(std::move(failure)) {}
  std::int16_t Append(std::span<const std::byte> bytes) override {
    return Noting(*failure_, [&] { return file_->Append(bytes); });
  }
  std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) override {
    return Noting(*failure_, [&] { return file_->ReadAt(offset, bytes); });
  }

 private:
  std::unique_ptr<ScratchFile> file_;
  std::shared_ptr<std::error_code> failure_;
};

// A stream the caller holds (standard output, a FIFO, a device), written through stdio.
class StreamFile final : public OutputFile {
 public:
  StreamFile(std::FILE* stream, std::shared_ptr<std::error_code> failure)
      : stream_(stream), failure_(std::move(failure)) {}
  std::int16_t Write(std::span<const std::byte> bytes) override {
    errno = 0;
    // A short count is a failure; an empty span succeeds, as fwrite then returns 0.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size()) return 0;
    return Failed();
  }
  // The stream belongs to the caller: only flushed.
  std::int16_t Close() override {
    errno = 0;
    return std::fflush(stream_) == 0 ? 0 : Failed();
  }

 private:
  std::int16_t Failed() {
    const int cause = errno;
    if (cause != 0) *failure_ = std::error_code(cause, std::generic_category());
    // Only a full disk has its own number here; other causes, an errno of 0 included, become
    // kDeviceIo.
    return cause == ENOSPC ? error::kDiskFull : error::kDeviceIo;
  }

  std::FILE* stream_;
  std::shared_ptr<std::error_code> failure_;
};

}  // namespace

WriterFiles::WriterFiles(OutputFile& output, std::string scratch_near)
    : failure_(std::make_shared<std::error_code>()),
      platform_(PlatformFileSystem()),
      output_(output),
      scratch_near_(std::move(scratch_near)) {}

WriterFiles::WriterFiles(std::FILE* stream)
    : failure_(std::make_shared<std::error_code>()),
      platform_(PlatformFileSystem()),
      stream_file_(std::make_unique<StreamFile>(stream, failure_)),
      output_(*stream_file_),
      scratch_near_(TemporaryFolder()) {}

WriterFiles::~WriterFiles() = default;

bool WriterFiles::IsOrdinaryFile(const std::string&) { return false; }

std::int16_t WriterFiles::Delete(const std::string&) { return 0; }

OpenResult WriterFiles::Open(const std::string& path) {
  if (path != kOutputName) return {nullptr, error::kPathFileAccess};
  return {std::make_unique<NotingOutput>(output_, failure_), 0};
}

OpenResult WriterFiles::OpenReplacing(const std::string& path) { return Open(path); }

ScratchResult WriterFiles::OpenScratch(const std::string&) {
  ScratchResult scratch;
  Noting(*failure_, [&] {
    scratch = platform_->OpenScratch(scratch_near_);
    return scratch.error;
  });
  if (scratch.file) scratch.file = std::make_unique<NotingScratch>(std::move(scratch.file), failure_);
  return scratch;
}

}  // namespace folharo::convert
