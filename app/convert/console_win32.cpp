/*
 * Implements the console and file calls over the Windows API and the C runtime: UTF-8 names are
 * widened before a file is opened, and a failed open carries errno, while LastSystemError reads
 * the separate GetLastError() value.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <filesystem>

#include "console.hpp"

namespace folharo::convert {
namespace {

std::string ToUtf8(const wchar_t* wide) {
  // Given -1, the size counts the closing null: "ab" gives 3, and so a string of 2. A size of 1 is
  // an empty text and 0 a failure; both return an empty string.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// CommandLineToArgvW returns the pointers and their texts as one block, which LocalFree releases.
struct LocalFreer {
  void operator()(wchar_t** p) const { ::LocalFree(p); }
};

OpenedFile Opened(std::FILE* file) {
  const std::error_code error = file ? std::error_code() : std::error_code(errno, std::generic_category());
  return {UniqueFile(file), error};
}

}  // namespace

// The ANSI argv cannot hold every file name; the wide command line can.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  // If the wide list is missing or differs in length from argv, the arguments are passed on as the
  // runtime gave them.
  if (!wide || count != argc) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(ToUtf8(wide.get()[i]));
  return arguments;
}

void UseBinaryMode(std::FILE* stream) { ::_setmode(::_fileno(stream), _O_BINARY); }

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

OpenedFile OpenForReading(const std::string& utf8_path) { return Opened(::_wfopen(Wide(utf8_path).c_str(), L"rb")); }

// Windows has no FIFOs in the file system; a device name such as NUL opens like a file.
OpenedFile OpenStreamForWriting(const std::string& utf8_path) {
  return Opened(::_wfopen(Wide(utf8_path).c_str(), L"wb"));
}

bool IsOpenOn(std::FILE* stream, const std::filesystem::path& path) {
  const auto open_handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  // Access 0 asks for the file's attributes only, the sharing flags allow for the access other
  // handles already have, and FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened too.
  const HANDLE named = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (open_handle == INVALID_HANDLE_VALUE || named == INVALID_HANDLE_VALUE) {
    if (named != INVALID_HANDLE_VALUE) ::CloseHandle(named);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool known = ::GetFileInformationByHandle(open_handle, &a) && ::GetFileInformationByHandle(named, &b);
  ::CloseHandle(named);
  // Two files are the same when the volume's serial number and both halves of the index match.
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

void ClearSystemError() { ::SetLastError(0); }

std::error_code LastSystemError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

}  // namespace folharo::convert
