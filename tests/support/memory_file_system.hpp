#pragma once
// A file layer in memory for the writer's tests: it keeps every byte that
// reaches each file and can be told to fail a given write, scratch file read
// or close, by a result code or, as a caller's own layer might, by throwing.
// Scratch files live apart from the named files: they have no name.

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"

namespace folharo::testing {

class MemoryFileSystem final : public FileSystem, public std::enable_shared_from_this<MemoryFileSystem> {
 public:
  using Bytes = std::vector<std::uint8_t>;
  enum class Throws { kNothing, kBadAlloc, kRuntimeError };

  // The n-th write (1-based, counted over all files: Write and
  // ScratchFile::Append alike) fails with `error`.
  void FailWrite(int n, std::int16_t error) {
    fail_write_ = n;
    write_error_ = error;
    write_throws_ = Throws::kNothing;
  }
  // The n-th write throws std::bad_alloc, or a std::runtime_error.
  void ThrowOnWrite(int n, Throws what) {
    fail_write_ = n;
    write_throws_ = what;
    keeps_failing_ = false;
  }
  // The n-th write and every one after it throw.
  void ThrowFromWrite(int n, Throws what) {
    ThrowOnWrite(n, what);
    keeps_failing_ = true;
  }
  void ThrowOnClose(Throws what) { close_throws_ = what; }
  // The n-th ScratchFile::ReadAt (1-based, over all scratch files) fails with `error`.
  void FailRead(int n, std::int16_t error) {
    fail_read_ = n;
    read_error_ = error;
  }
  void FailClose(std::int16_t error) { close_error_ = error; }
  void FailOpen(std::int16_t error) { open_error_ = error; }
  void FailOpenScratch(std::int16_t error) { open_scratch_error_ = error; }
  void FailDelete(std::int16_t error) { delete_error_ = error; }
  void ThrowOnOpenScratch(Throws what) { open_scratch_throws_ = what; }
  void ThrowOnIsOrdinaryFile(Throws what) { is_ordinary_throws_ = what; }

  const Bytes& Contents(const std::string& path) const { return files_.at(path); }
  bool Exists(const std::string& path) const { return files_.contains(path); }
  void Put(const std::string& path, Bytes bytes) { files_[path] = std::move(bytes); }
  int writes() const { return writes_; }
  int reads() const { return reads_; }
  int open_handles() const { return open_handles_; }
  // Scratch files not yet released, and the path the last one was asked to be near.
  int open_scratch_files() const { return open_scratch_files_; }
  const std::string& last_scratch_near() const { return last_scratch_near_; }
  // The most bytes any scratch file held.
  std::size_t largest_scratch() const { return largest_scratch_; }

  bool IsOrdinaryFile(const std::string& path) override {
    Throw(is_ordinary_throws_);
    return files_.contains(path);
  }
  std::int16_t Delete(const std::string& path) override {
    if (delete_error_ != 0) return delete_error_;
    files_.erase(path);
    return 0;
  }
  OpenResult Open(const std::string& path) override;
  ScratchResult OpenScratch(const std::string& near_path) override;

 private:
  class File;
  class Scratch;
  // True when this write is the one told to fail.
  // Counts a write over all files; true when this one is to fail, after
  // throwing when told to.
  bool CountWrite() {
    ++writes_;
    if (writes_ != fail_write_ && !(keeps_failing_ && fail_write_ != 0 && writes_ > fail_write_)) return false;
    Throw(write_throws_);
    return true;
  }
  static void Throw(Throws what) {
    if (what == Throws::kBadAlloc) throw std::bad_alloc();
    if (what == Throws::kRuntimeError) throw std::runtime_error("injected file layer failure");
  }

  std::map<std::string, Bytes> files_;
  int writes_ = 0;
  int fail_write_ = 0;
  int reads_ = 0;
  int fail_read_ = 0;
  int open_handles_ = 0;
  int open_scratch_files_ = 0;
  std::string last_scratch_near_;
  std::size_t largest_scratch_ = 0;
  std::int16_t write_error_ = 0;
  Throws write_throws_ = Throws::kNothing;
  bool keeps_failing_ = false;
  Throws close_throws_ = Throws::kNothing;
  std::int16_t read_error_ = 0;
  std::int16_t close_error_ = 0;
  std::int16_t open_error_ = 0;
  std::int16_t open_scratch_error_ = 0;
  std::int16_t delete_error_ = 0;
  Throws open_scratch_throws_ = Throws::kNothing;
  Throws is_ordinary_throws_ = Throws::kNothing;
};

class MemoryFileSystem::File final : public OutputFile {
 public:
  File(std::shared_ptr<MemoryFileSystem> owner, std::string path) : owner_(std::move(owner)), path_(std::move(path)) {
    ++owner_->open_handles_;
  }
  ~File() override {
    if (open_) --owner_->open_handles_;
  }
  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (!open_) return error::kBadFileNumber;
    if (owner_->CountWrite()) return owner_->write_error_;
    auto& file = owner_->files_[path_];
    for (std::byte b : bytes) file.push_back(static_cast<std::uint8_t>(b));
    return 0;
  }
  std::int16_t Close() override {
    if (!open_) return error::kBadFileNumber;
    MemoryFileSystem::Throw(owner_->close_throws_);  // before the handle goes, as a layer failing half-way might
    open_ = false;
    --owner_->open_handles_;
    return owner_->close_error_;
  }

 private:
  std::shared_ptr<MemoryFileSystem> owner_;
  std::string path_;
  bool open_ = true;
};

class MemoryFileSystem::Scratch final : public ScratchFile {
 public:
  explicit Scratch(std::shared_ptr<MemoryFileSystem> owner) : owner_(std::move(owner)) {
    ++owner_->open_scratch_files_;
  }
  ~Scratch() override { --owner_->open_scratch_files_; }
  std::int16_t Append(std::span<const std::byte> bytes) override {
    if (owner_->CountWrite()) return owner_->write_error_;
    for (std::byte b : bytes) bytes_.push_back(static_cast<std::uint8_t>(b));
    owner_->largest_scratch_ = std::max(owner_->largest_scratch_, bytes_.size());
    return 0;
  }
  std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) override {
    if (++owner_->reads_ == owner_->fail_read_) return owner_->read_error_;
    if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) return error::kInternal;
    std::transform(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(offset + bytes.size()), bytes.begin(),
                   [](std::uint8_t b) { return static_cast<std::byte>(b); });
    return 0;
  }

 private:
  std::shared_ptr<MemoryFileSystem> owner_;
  Bytes bytes_;
};

inline OpenResult MemoryFileSystem::Open(const std::string& path) {
  if (open_error_ != 0) return {nullptr, open_error_};
  files_[path].clear();
  return {std::make_unique<File>(shared_from_this(), path), 0};
}

inline ScratchResult MemoryFileSystem::OpenScratch(const std::string& near_path) {
  last_scratch_near_ = near_path;
  Throw(open_scratch_throws_);
  if (open_scratch_error_ != 0) return {nullptr, open_scratch_error_};
  return {std::make_unique<Scratch>(shared_from_this()), 0};
}

}  // namespace folharo::testing
