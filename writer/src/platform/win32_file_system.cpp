// The Windows file layer: UTF-16 paths through the wide-character API.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "platform/replacing_output.hpp"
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

// An OVERLAPPED that names a file offset; on a synchronous handle the call
// still completes before it returns.
OVERLAPPED AtOffset(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

constexpr std::size_t kLargestCall = std::size_t{1} << 30;  // what one ReadFile or WriteFile is given

// Writes all of `bytes` from `offset` on.
std::int16_t WriteAllAt(HANDLE handle, std::uint64_t offset, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    OVERLAPPED at = AtOffset(offset);
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, &at)) return ErrorNumber(GetLastError());
    if (written == 0) return error::kDeviceIo;  // no progress and no error: give up instead of spinning
    offset += written;
    bytes = bytes.subspan(written);
  }
  return 0;
}

// Writes all of `bytes` at the file's position (for outputs that may be pipes
// or devices, where there is no offset to give).
std::int16_t WriteAll(HANDLE handle, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return ErrorNumber(GetLastError());
    if (written == 0) return error::kDeviceIo;  // no progress and no error: give up instead of spinning
    bytes = bytes.subspan(written);
  }
  return 0;
}

// Reads all of `bytes` from `offset` on; a file that ends first lost bytes written to it.
std::int16_t ReadAllAt(HANDLE handle, std::uint64_t offset, std::span<std::byte> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    OVERLAPPED at = AtOffset(offset);
    DWORD read = 0;
    if (!ReadFile(handle, bytes.data(), chunk, &read, &at)) return ErrorNumber(GetLastError());
    if (read == 0) return error::kDeviceIo;
    offset += read;
    bytes = bytes.subspan(read);
  }
  return 0;
}

class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(UniqueHandle handle) : handle_(std::move(handle)) {}

  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (!handle_.valid()) return error::kBadFileNumber;
    return WriteAll(handle_.get(), bytes);
  }

  std::int16_t Close() override {
    if (!handle_.valid()) return error::kBadFileNumber;
    return handle_.Reset() ? 0 : ErrorNumber(GetLastError());
  }

 private:
  UniqueHandle handle_;
};

class Win32ScratchFile final : public ScratchFile {
 public:
  explicit Win32ScratchFile(UniqueHandle handle) : handle_(std::move(handle)) {}

  std::int16_t Append(std::span<const std::byte> bytes) override {
    const std::int16_t code = WriteAllAt(handle_.get(), size_, bytes);
    if (code == 0) size_ += bytes.size();
    return code;
  }

  std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) override {
    if (offset > size_ || bytes.size() > size_ - offset) return error::kInternal;  // never appended
    return ReadAllAt(handle_.get(), offset, bytes);
  }

 private:
  UniqueHandle handle_;
  std::uint64_t size_ = 0;  // bytes appended
};

// The part of a path up to and including its last separator; for a bare name
// "" or, on another drive's current folder, "C:".
std::wstring FolderPrefix(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return std::wstring();
}

void AppendHex(std::wstring& text, std::uint64_t value) {
  wchar_t digits[16];
  int count = 0;
  do {
    digits[count++] = L"0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count > 0) text.push_back(digits[--count]);
}

// A name that no other scratch file of this or another process is using: the
// process, a count within it and the time.
std::wstring ScratchName(const std::wstring& prefix) {
  static std::atomic<std::uint32_t> counter{0};
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  std::wstring name = prefix + L".folharo-";
  AppendHex(name, GetCurrentProcessId());
  name.push_back(L'-');
  AppendHex(name, counter++);
  name.push_back(L'-');
  AppendHex(name, static_cast<std::uint64_t>(ticks.QuadPart));
  name += L".tmp";
  return name;
}

// What an existing name leads to: its handle (no access asked) tells the kind
// of file and its final name.
struct ExistingTarget {
  bool exists = false;
  bool on_disk = true;      // false for a character device or a pipe
  std::wstring final_name;  // of a file on disk, links followed
};

ExistingTarget Examine(const std::wstring& path) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  UniqueHandle handle(CreateFileW(path.c_str(), 0, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ExistingTarget target;
  if (!handle.valid()) return target;
  target.exists = true;
  target.on_disk = GetFileType(handle.get()) == FILE_TYPE_DISK;
  if (!target.on_disk) return target;
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle.get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle.get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  }
  if (length == 0 || length >= name.size()) {
    target.final_name = path;  // the name as given: a link there is then replaced itself
  } else {
    name.resize(length);
    target.final_name = std::move(name);
  }
  return target;
}

// A pending file: made in the folder of the file it will replace, with a
// hidden name, and marked for deletion, so that the system removes it when its
// handle goes, also when the process is killed. Commit takes the mark off and
// puts the file in place: ReplaceFileW, which keeps the old file's attributes
// and access rights, or MoveFileExW for a new name.
class Win32PendingFile final : public PendingFile {
 public:
  Win32PendingFile(UniqueHandle handle, std::wstring hidden_name)
      : handle_(std::move(handle)), hidden_name_(std::move(hidden_name)) {}

  // Still marked for deletion, the file goes with its handle.
  ~Win32PendingFile() override = default;
  Win32PendingFile(const Win32PendingFile&) = delete;
  Win32PendingFile& operator=(const Win32PendingFile&) = delete;

  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (!handle_.valid()) return error::kBadFileNumber;
    return WriteAll(handle_.get(), bytes);
  }

  std::int16_t Commit(const std::string& path) override try {
    if (!handle_.valid()) return error::kBadFileNumber;
    const auto wide = win32::ToUtf16(path);
    if (!wide || wide->empty()) return Dropped(error::kBadFileNumber);
    if (IsFolder(wide->c_str())) return Dropped(error::kPathFileAccess);
    if (IsKeptFile(wide->c_str())) return Dropped(error::kPermissionDenied);  // as Open refuses it
    const ExistingTarget existing = Examine(*wide);
    if (existing.exists && !existing.on_disk) return Dropped(error::kPathFileAccess);
    const std::wstring target = existing.exists ? existing.final_name : *wide;
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    if (!SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &keep, sizeof keep)) {
      return Dropped(ErrorNumber(GetLastError()));
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle_.get(), FileBasicInfo, &basic, sizeof basic);  // not hidden any more
    if (!handle_.Reset()) return Dropped(ErrorNumber(GetLastError()));
    if (existing.exists && ReplaceFileW(target.c_str(), hidden_name_.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                                        nullptr)) {
      return 0;
    }
    if (!MoveFileExW(hidden_name_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return Dropped(ErrorNumber(GetLastError(), target.c_str()));
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return Dropped(error::kOutOfMemory);
  }

 private:
  // A failed Commit: the new file goes, by its mark or by its name.
  std::int16_t Dropped(std::int16_t e) {
    if (handle_.valid()) {
      handle_.Reset();
    } else {
      DeleteFileW(hidden_name_.c_str());
    }
    return e;
  }

  UniqueHandle handle_;
  std::wstring hidden_name_;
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
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE opened =
        CreateFileW(wide->c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    UniqueHandle handle(opened);
    if (!handle.valid()) return {nullptr, ErrorNumber(GetLastError(), wide->c_str())};
    return {std::make_unique<Win32OutputFile>(std::move(handle)), 0};
  } catch (const std::bad_alloc&) {
    return {nullptr, error::kOutOfMemory};
  }

  // A character device or a pipe (NUL, CON, \\.\pipe\...) is written
  // directly; anything else through a pending file.
  OpenResult OpenReplacing(const std::string& path) override try {
    const auto wide = win32::ToUtf16(path);
    if (!wide) return {nullptr, error::kBadFileNumber};
    if (wide->empty()) return {nullptr, error::kPathNotFound};
    if (IsFolder(wide->c_str())) return {nullptr, error::kPathFileAccess};
    if (IsKeptFile(wide->c_str())) return {nullptr, error::kPermissionDenied};  // as Open refuses it
    const ExistingTarget existing = Examine(*wide);
    if (existing.exists && !existing.on_disk) {
      constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      UniqueHandle handle(
          CreateFileW(wide->c_str(), GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!handle.valid()) return {nullptr, ErrorNumber(GetLastError(), wide->c_str())};
      return {std::make_unique<Win32OutputFile>(std::move(handle)), 0};
    }
    return OpenReplacingPath(path);
  } catch (const std::bad_alloc&) {
    return {nullptr, error::kOutOfMemory};
  }

  // Windows gives a file no handle without a name, so the scratch file has a
  // hidden one that the system removes when the last handle goes, also when
  // the process ends abnormally.
  ScratchResult OpenScratch(const std::string& near_path) override try {
    const auto wide = win32::ToUtf16(near_path);  // nullopt for malformed UTF-8 or an embedded NUL
    if (!wide) return {nullptr, error::kBadFileNumber};
    const std::wstring prefix = FolderPrefix(*wide);
    for (unsigned attempt = 0;; ++attempt) {
      const std::wstring name = ScratchName(prefix);
      UniqueHandle handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr));
      if (handle.valid()) return {std::make_unique<Win32ScratchFile>(std::move(handle)), 0};
      const DWORD code = GetLastError();
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 100) {
        return {nullptr, ErrorNumber(code)};  // denied in a folder is a missing permission
      }
    }
  } catch (const std::bad_alloc&) {
    return {nullptr, error::kOutOfMemory};
  }
};

}  // namespace

std::shared_ptr<FileSystem> PlatformFileSystem() {
  static const auto files = std::make_shared<Win32FileSystem>();
  return files;
}

// In the folder of the file a link at `near_path` leads to, when there is one.
PendingResult OpenPendingFile(const std::string& near_path) try {
  const auto wide = win32::ToUtf16(near_path);
  if (!wide) return {nullptr, error::kBadFileNumber};
  if (wide->empty()) return {nullptr, error::kPathNotFound};
  const ExistingTarget existing = Examine(*wide);
  const std::wstring prefix = FolderPrefix(existing.exists && existing.on_disk ? existing.final_name : *wide);
  for (unsigned attempt = 0;; ++attempt) {
    std::wstring name = ScratchName(prefix);
    // Only this handle writes it; readers and a later rename may share it.
    UniqueHandle handle(CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!handle.valid()) {
      const DWORD code = GetLastError();
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 100) {
        return {nullptr, ErrorNumber(code)};
      }
      continue;
    }
    FILE_DISPOSITION_INFO drop{};
    drop.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &drop, sizeof drop)) {
      const DWORD code = GetLastError();
      handle.Reset();
      DeleteFileW(name.c_str());
      return {nullptr, ErrorNumber(code)};
    }
    return {std::make_unique<Win32PendingFile>(std::move(handle), std::move(name)), 0};
  }
} catch (const std::bad_alloc&) {
  return {nullptr, error::kOutOfMemory};
}

std::string TemporaryFolder() {
  wchar_t folder[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, folder);
  if (length == 0 || length > MAX_PATH + 1) return ".\\";
  return win32::ToUtf8(std::wstring_view(folder, length));
}

}  // namespace folharo
