#pragma once
// A file layer in memory for the writer's tests: it keeps every byte that
// reaches each file and can be told to fail a given write or close, by a
// result code or, as a caller's own layer might, by throwing.

#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "folharo/FileSystem.hpp"

namespace folharo::testing {

class MemoryFileSystem final : public FileSystem, public std::enable_shared_from_this<MemoryFileSystem> {
 public:
  using Bytes = std::vector<std::uint8_t>;
  enum class Throws { kNothing, kBadAlloc, kRuntimeError };

  // The n-th write (1-based, counted over all files) fails with `error`.
  void FailWrite(int n, std::int16_t error) {
    fail_write_ = n;
    write_error_ = error;
    write_throws_ = Throws::kNothing;
  }
  // The n-th write throws std::bad_alloc, or a std::runtime_error.
  void ThrowOnWrite(int n, Throws what) {
    fail_write_ = n;
    write_throws_ = what;
  }
  void ThrowOnClose(Throws what) { close_throws_ = what; }
  void FailClose(std::int16_t error) { close_error_ = error; }
  void FailOpen(std::int16_t error) { open_error_ = error; }
  void FailDelete(std::int16_t error) { delete_error_ = error; }

  const Bytes& Contents(const std::string& path) const { return files_.at(path); }
  bool Exists(const std::string& path) const { return files_.contains(path); }
  void Put(const std::string& path, Bytes bytes) { files_[path] = std::move(bytes); }
  int writes() const { return writes_; }
  int open_handles() const { return open_handles_; }

  bool IsOrdinaryFile(const std::string& path) override { return files_.contains(path); }
  std::int16_t Delete(const std::string& path) override {
    if (delete_error_ != 0) return delete_error_;
    files_.erase(path);
    return 0;
  }
  OpenResult Open(const std::string& path) override;

 private:
  class File;
  std::map<std::string, Bytes> files_;
  int writes_ = 0;
  int fail_write_ = 0;
  int open_handles_ = 0;
  std::int16_t write_error_ = 0;
  Throws write_throws_ = Throws::kNothing;
  Throws close_throws_ = Throws::kNothing;
  std::int16_t close_error_ = 0;
  std::int16_t open_error_ = 0;
  std::int16_t delete_error_ = 0;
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
    if (++owner_->writes_ == owner_->fail_write_) {
      Throw(owner_->write_throws_);
      return owner_->write_error_;
    }
    auto& file = owner_->files_[path_];
    for (std::byte b : bytes) file.push_back(static_cast<std::uint8_t>(b));
    return 0;
  }
  std::int16_t Close() override {
    Throw(owner_->close_throws_);  // before the handle goes, as a layer failing half-way might
    open_ = false;
    --owner_->open_handles_;
    return owner_->close_error_;
  }

 private:
  static void Throw(Throws what) {
    if (what == Throws::kBadAlloc) throw std::bad_alloc();
    if (what == Throws::kRuntimeError) throw std::runtime_error("injected file layer failure");
  }

  std::shared_ptr<MemoryFileSystem> owner_;
  std::string path_;
  bool open_ = true;
};

inline OpenResult MemoryFileSystem::Open(const std::string& path) {
  if (open_error_ != 0) return {nullptr, open_error_};
  files_[path].clear();
  return {std::make_unique<File>(shared_from_this(), path), 0};
}

}  // namespace folharo::testing
