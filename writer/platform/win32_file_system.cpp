// The Windows file layer: UTF-16 paths through the wide-character API.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "platform/win32_utf16.hpp"

namespace folharo {
namespace {

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An existing file that CREATE_ALWAYS may not replace with an ordinary one.
bool IsKeptFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & kKept) != 0;
}

// The error number of a GetLastError() code; `path` names what the failed call
// was given, when it was given a path.
std::int16_t ErrorNumber(DWORD code, const wchar_t* path = nullptr) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return error::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return error::kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return error::kBadFileNumber;
    // Denied on a folder is a path that names the wrong kind of thing; on a
    // file it is a read-only attribute or an access-control rule.
    case ERROR_ACCESS_DENIED: return path != nullptr && IsFolder(path) ? error::kPathFileAccess : error::kPermissionDenied;
    // Another program holds the file (or a range of it) open: permission for
    // this program is what is missing, the path itself is fine.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return error::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return error::kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES: return error::kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return error::kOutOfMemory;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_CRC:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE: return error::kDeviceIo;
    default: return error::kPathFileAccess;
  }
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle& operator=(UniqueHandle&&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Closes the handle; false (with GetLastError() set) when CloseHandle fails.
  bool Reset() {
    if (!valid()) return true;
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(UniqueHandle handle) : handle_(std::move(handle)) {}

  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (!handle_.valid()) return error::kBadFileNumber;
    while (!bytes.empty()) {
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data(), chunk, &written, nullptr)) return ErrorNumber(GetLastError());
      if (written == 0) return error::kDeviceIo;  // no progress and no error: give up instead of spinning
      bytes = bytes.subspan(written);
    }
    return 0;
  }

  std::int16_t Close() override {
    if (!handle_.valid()) return error::kBadFileNumber;
    return handle_.Reset() ? 0 : ErrorNumber(GetLastError());
  }

 private:
  UniqueHandle handle_;
};

// The path strings are the only allocations; their failure is error 7.
class Win32FileSystem final : public FileSystem {
 public:
  bool IsOrdinaryFile(const std::string& path) override try {
    const auto wide = win32::ToUtf16(path);  // nullopt for malformed UTF-8 or an embedded NUL
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotOrdinary) == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }

  std::int16_t Delete(const std::string& path) override try {
    const auto wide = win32::ToUtf16(path);
    if (!wide) return error::kBadFileNumber;
    return DeleteFileW(wide->c_str()) ? 0 : ErrorNumber(GetLastError(), wide->c_str());
  } catch (const std::bad_alloc&) {
    return error::kOutOfMemory;
  }

  OpenResult Open(const std::string& path) override try {
    const auto wide = win32::ToUtf16(path);
    if (!wide) return {nullptr, error::kBadFileNumber};
    // Windows refuses CREATE_ALWAYS with FILE_ATTRIBUTE_NORMAL on an existing
    // read-only, hidden or system file (ERROR_ACCESS_DENIED); Wine replaces
    // such a file. Refusing it here gives Windows' answer everywhere: the file
    // keeps its content.
    if (IsKeptFile(wide->c_str())) return {nullptr, error::kPermissionDenied};
    UniqueHandle handle(CreateFileW(wide->c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return {nullptr, ErrorNumber(GetLastError(), wide->c_str())};
    return {std::make_unique<Win32OutputFile>(std::move(handle)), 0};
  } catch (const std::bad_alloc&) {
    return {nullptr, error::kOutOfMemory};
  }
};

}  // namespace

std::shared_ptr<FileSystem> PlatformFileSystem() {
  static const auto files = std::make_shared<Win32FileSystem>();
  return files;
}

}  // namespace folharo
