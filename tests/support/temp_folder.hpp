/*
 * Gives tests that touch the real disk a private directory and byte-exact file access. A
 * TempFolder creates its directory when constructed and deletes the whole tree when destroyed, so
 * streams on files inside should be closed before it goes out of scope.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/bytes.hpp"

namespace folharo::testing {

// A path as the writer takes it: UTF-8.
inline std::string Utf8(const std::filesystem::path& p) {
  // In C++20 u8string() yields char8_t units, so they are copied one by one into a plain
  // std::string.
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

inline Bytes ReadFile(const std::filesystem::path& p) {
  // Binary mode keeps line-end bytes untranslated; a file that cannot be opened reads as empty.
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    // The random number separates test processes, the counter separates folders within one
    // process.
    path_ = std::filesystem::temp_directory_path() /
            ("folharo-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace folharo::testing
