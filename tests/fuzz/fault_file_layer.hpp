#pragma once
// The fuzz harnesses' file layer: it passes everything to the platform's and
// records every byte that reaches each file it opens, in order, so a harness
// sees the bytes as the writer flushes them. Scratch files pass through too,
// watched: who uses and releases them, and that only appended bytes are read
// back. A fault armed in a writer's layer fails it: after a countdown of its
// calls (of every kind, or of one: Open, Delete, OpenScratch, Write, Close,
// Append, a scratch file's ReadAt), one call or every call from then on
// returns an error number, throws std::bad_alloc or throws
// std::runtime_error. IsOrdinaryFile never fails.

#include <folharo/FileSystem.hpp>
#include <folharo/errors.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/input_reader.hpp"

namespace folharo::fuzz {

// The calls of a file layer, each a bit of FaultPlan::calls.
enum class LayerCall : std::uint8_t {
  kOpen, kDelete, kOpenScratch, kWrite, kClose, kAppend, kScratchReadAt,
};
constexpr unsigned kLayerCallCount = 7;

constexpr std::uint16_t Bit(LayerCall call) { return static_cast<std::uint16_t>(1U << static_cast<unsigned>(call)); }
constexpr std::uint16_t kEveryLayerCall = (1U << kLayerCallCount) - 1;

enum class Failure : std::uint8_t { kErrorNumber, kBadAlloc, kRuntimeError };

// A fault armed in one writer's file layer.
struct FaultPlan {
  std::uint16_t calls = 0;      // the LayerCall bits that may fail; 0 when none is armed
  std::uint32_t countdown = 0;  // the matching calls that pass before the first failure
  Failure failure = Failure::kErrorNumber;
  std::int16_t error = 0;       // what a kErrorNumber failure returns
  bool persistent = false;      // every matching call after the first fails too
  bool spent = false;           // a one-time failure has happened
};

// The code a writer must report for a failure: the number the layer returned,
// or the one for what it threw.
inline std::int16_t ReportedCode(const FaultPlan& plan) {
  switch (plan.failure) {
    case Failure::kErrorNumber: return plan.error;
    case Failure::kBadAlloc: return folharo::error::kOutOfMemory;
    case Failure::kRuntimeError: return folharo::error::kDeviceIo;
  }
  return 0;
}

constexpr std::array<std::int16_t, 6> kLayerErrors = {
    folharo::error::kFileNotFound, folharo::error::kDeviceIo, folharo::error::kDiskFull,
    folharo::error::kPermissionDenied, folharo::error::kPathFileAccess, folharo::error::kPathNotFound};

constexpr std::array<std::uint32_t, 24> kEdgeCountdown = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 32, 50, 64, 100, 128, 200, 256, 500, 1000, 4096};

inline FaultPlan DecodeFault(InputReader& in) {
  FaultPlan plan;
  // Every call, or one kind of call.
  const unsigned target = in.Byte() % (kLayerCallCount + 1);
  if (target == kLayerCallCount) {
    plan.calls = kEveryLayerCall;
  } else {
    plan.calls = Bit(static_cast<LayerCall>(target));
  }
  const unsigned failure = in.Byte() % (kLayerErrors.size() + 2);
  if (failure < kLayerErrors.size()) {
    plan.error = kLayerErrors[failure];
  } else {
    plan.failure = failure == kLayerErrors.size() ? Failure::kBadAlloc : Failure::kRuntimeError;
  }
  plan.persistent = in.Byte() % 2 == 1;
  const std::uint8_t tag = in.Byte();
  plan.countdown = tag < 0xC0 ? kEdgeCountdown[tag % kEdgeCountdown.size()] : in.Raw<std::uint16_t>();
  return plan;
}

struct FileLog {
  unsigned owner = 0;
  std::string path;
  std::vector<std::byte> bytes;
  bool closed = false;    // through OutputFile::Close
  bool released = false;  // destroyed without Close
  std::string password;   // the one the writer accepted for this file
  std::int16_t failure = 0;  // the code of the first failure the layer gave for it or its scratch files
  bool operator==(const FileLog&) const = default;
};

// What the file layers of one run saw and are set to do, for writers 0 and 1.
struct LayerLog {
  std::vector<std::shared_ptr<FileLog>> files;  // in the order they were opened
  unsigned active_writer = 0;                   // the writer whose call is running
  std::array<int, 2> open_scratch_files{};      // per writer
  std::array<FaultPlan, 2> faults{};            // per writer
  std::uint64_t layer_calls_so_far = 0;
  std::array<std::uint32_t, kLayerCallCount> failures_given{};  // by LayerCall
  std::uint32_t throws_given = 0;
  // The calls whose failure may be a throw; any other returns the number instead.
  std::uint16_t may_throw = kEveryLayerCall;
};

// Counts a call of `owner`'s file layer and fails it when the writer's fault
// plan says so: returns the failure's error number, or throws. The code the
// writer must report goes to `failure` unless a failure is there already.
inline std::int16_t Inject(LayerLog& observation, unsigned owner, LayerCall call, std::int16_t& failure) {
  ++observation.layer_calls_so_far;
  FaultPlan& plan = observation.faults[owner];
  if ((plan.calls & Bit(call)) == 0 || plan.spent) return 0;
  if (plan.countdown > 0) {
    --plan.countdown;
    return 0;
  }
  plan.spent = !plan.persistent;
  const std::int16_t code = ReportedCode(plan);
  if (failure == 0) failure = code;
  ++observation.failures_given[static_cast<unsigned>(call)];
  if ((observation.may_throw & Bit(call)) == 0) return code;
  if (plan.failure != Failure::kErrorNumber) ++observation.throws_given;
  switch (plan.failure) {
    case Failure::kErrorNumber: return code;
    case Failure::kBadAlloc: throw std::bad_alloc();
    case Failure::kRuntimeError: throw std::runtime_error("a failure of the file layer");
  }
  return code;
}

class RecordingOutputFile final : public folharo::OutputFile {
 public:
  RecordingOutputFile(std::unique_ptr<folharo::OutputFile> real, std::shared_ptr<FileLog> log,
                      LayerLog& observation)
      : real_(std::move(real)), log_(std::move(log)), observation_(observation) {}

  ~RecordingOutputFile() override {
    if (!log_->closed) {
      FUZZ_CHECK(observation_.active_writer == log_->owner, "a writer released another writer's file");
      log_->released = true;
    }
  }

  std::int16_t Write(std::span<const std::byte> bytes) override {
    FUZZ_CHECK(!log_->closed, "write after Close");
    FUZZ_CHECK(observation_.active_writer == log_->owner, "a writer wrote into another writer's file");
    if (const std::int16_t e = Inject(observation_, log_->owner, LayerCall::kWrite, log_->failure)) return e;
    const std::int16_t code = real_->Write(bytes);
    if (code == 0) log_->bytes.insert(log_->bytes.end(), bytes.begin(), bytes.end());
    return code;
  }

  std::int16_t Close() override {
    FUZZ_CHECK(!log_->closed, "Close called twice");
    FUZZ_CHECK(observation_.active_writer == log_->owner, "a writer closed another writer's file");
    log_->closed = true;
    if (const std::int16_t e = Inject(observation_, log_->owner, LayerCall::kClose, log_->failure)) return e;
    return real_->Close();
  }

 private:
  std::unique_ptr<folharo::OutputFile> real_;
  std::shared_ptr<FileLog> log_;
  LayerLog& observation_;
};

// A scratch file of the platform's layer, watched: who uses and releases it,
// and that only appended bytes are read back. Its failures are those of the
// file it was opened for (`failure`).
class RecordingScratchFile final : public folharo::ScratchFile {
 public:
  RecordingScratchFile(std::unique_ptr<folharo::ScratchFile> real, unsigned owner, LayerLog& observation,
                       std::int16_t& failure)
      : real_(std::move(real)), owner_(owner), observation_(observation), failure_(failure) {
    ++observation_.open_scratch_files[owner_];
  }
  ~RecordingScratchFile() override {
    FUZZ_CHECK(observation_.active_writer == owner_, "a writer released another writer's scratch file");
    --observation_.open_scratch_files[owner_];
  }
  RecordingScratchFile(const RecordingScratchFile&) = delete;
  RecordingScratchFile& operator=(const RecordingScratchFile&) = delete;

  std::int16_t Append(std::span<const std::byte> bytes) override {
    FUZZ_CHECK(observation_.active_writer == owner_, "a writer appended to another writer's scratch file");
    if (const std::int16_t e = Inject(observation_, owner_, LayerCall::kAppend, failure_)) return e;
    const std::int16_t code = real_->Append(bytes);
    if (code == 0) appended_ += bytes.size();
    return code;
  }

  std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) override {
    FUZZ_CHECK(observation_.active_writer == owner_, "a writer read another writer's scratch file");
    FUZZ_CHECK(offset <= appended_ && bytes.size() <= appended_ - offset, "a read of scratch bytes never appended");
    if (const std::int16_t e = Inject(observation_, owner_, LayerCall::kScratchReadAt, failure_)) return e;
    return real_->ReadAt(offset, bytes);
  }

 private:
  std::unique_ptr<folharo::ScratchFile> real_;
  unsigned owner_;
  LayerLog& observation_;
  std::int16_t& failure_;
  std::uint64_t appended_ = 0;
};

class RecordingFileSystem final : public folharo::FileSystem {
 public:
  RecordingFileSystem(unsigned owner, LayerLog& observation)
      : owner_(owner), observation_(observation), real_(folharo::PlatformFileSystem()) {}

  bool IsOrdinaryFile(const std::string& path) override { return real_->IsOrdinaryFile(path); }

  std::int16_t Delete(const std::string& path) override {
    // Besides the file CreateFile names (an old one in its way), a writer may
    // remove only a file it made itself and released unfinished.
    const bool in_the_way = path == requested_path_;
    FUZZ_CHECK(in_the_way || ReleasedUnfinished(path),
               "deleted a file other than the one CreateFile names or one it left unfinished");
    // Removing an unfinished file is no part of the next CreateFile: its failure is not that call's.
    std::int16_t discard_failure = 0;
    if (const std::int16_t e = Inject(observation_, owner_, LayerCall::kDelete, in_the_way ? creation_failure_ : discard_failure)) {
      return e;
    }
    return real_->Delete(path);
  }

  folharo::OpenResult Open(const std::string& path) override {
    FUZZ_CHECK(path == requested_path_, "opened a file other than the one CreateFile names");
    if (const std::int16_t e = Inject(observation_, owner_, LayerCall::kOpen, creation_failure_)) return {nullptr, e};
    folharo::OpenResult result = real_->Open(path);
    if (result.error != 0) {
      FUZZ_CHECK(result.file == nullptr, "a failed open returned a file");
      return result;
    }
    auto log = std::make_shared<FileLog>();
    log->owner = owner_;
    log->path = path;
    observation_.files.push_back(log);
    last_ = log;
    created_ = log;
    result.file = std::make_unique<RecordingOutputFile>(std::move(result.file), log, observation_);
    return result;
  }

  folharo::ScratchResult OpenScratch(const std::string& near_path) override {
    FUZZ_CHECK(near_path == requested_path_, "a scratch file asked for beside another file");
    std::int16_t& failure = created_ != nullptr ? created_->failure : creation_failure_;
    if (const std::int16_t e = Inject(observation_, owner_, LayerCall::kOpenScratch, failure)) return {nullptr, e};
    folharo::ScratchResult result = real_->OpenScratch(near_path);
    if (result.error != 0) {
      FUZZ_CHECK(result.file == nullptr, "a failed scratch file open returned a file");
      return result;
    }
    result.file = std::make_unique<RecordingScratchFile>(std::move(result.file), owner_, observation_, failure);
    return result;
  }

  // Called before each CreateFile, with the name it is given.
  void Expect(const std::string& path) {
    requested_path_ = path;
    created_ = nullptr;
    creation_failure_ = 0;
  }
  // The file the last CreateFile opened (open or not), and the first failure
  // the layer gave for it; or null and the failure of Delete or Open.
  std::shared_ptr<FileLog> Created() const { return created_; }
  std::int16_t CreationFailure() const { return created_ != nullptr ? created_->failure : creation_failure_; }
  // The file this writer opened last, while it is still open.
  std::shared_ptr<FileLog> OpenFile() const {
    return last_ != nullptr && !last_->closed && !last_->released ? last_ : nullptr;
  }

  // Whether this writer made a file at `path` that it let go of: released, or
  // closed by a Close that may have failed (a failed Close leaves it unfinished).
  bool ReleasedUnfinished(const std::string& path) const {
    return std::any_of(observation_.files.begin(), observation_.files.end(), [&](const std::shared_ptr<FileLog>& f) {
      return f->owner == owner_ && f->path == path && (f->released || f->closed);
    });
  }

 private:
  unsigned owner_;
  LayerLog& observation_;
  std::shared_ptr<folharo::FileSystem> real_;
  std::string requested_path_;
  std::shared_ptr<FileLog> last_;
  std::shared_ptr<FileLog> created_;
  std::int16_t creation_failure_ = 0;
};

}  // namespace folharo::fuzz
