// Where the running program lives, on Windows.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "program_location.hpp"
#include "platform/win32_utf16.hpp"

namespace folharo::app {
namespace {

// The full path of the program's file; nullopt when Windows cannot give it.
std::optional<std::wstring> ProgramFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD capacity = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), capacity);
    if (length == 0) return std::nullopt;
    if (length < capacity) {  // a cut-off path fills the whole buffer
      path.resize(length);
      return path;
    }
    if (capacity >= 32768) return std::nullopt;  // beyond the longest path Windows allows
    path.resize(static_cast<std::size_t>(capacity) * 2);
  }
}

// The folder part of a program path: "C:\Apps\folharo.exe" gives "C:\Apps". A
// folder that is the root keeps its backslash ("C:\", "\\server\share\"), as a
// root has no name without it.
std::wstring FolderOf(const std::wstring& file_path) {
  const std::size_t last = file_path.find_last_of(L"\\/");
  if (last == std::wstring::npos) return std::wstring();
  std::wstring folder = file_path.substr(0, last);
  const bool drive_root = folder.size() == 2 && folder[1] == L':';
  const std::size_t server_end = folder.starts_with(L"\\\\") ? folder.find_first_of(L"\\/", 2) : std::wstring::npos;
  const bool share_root =
      server_end != std::wstring::npos && folder.find_first_of(L"\\/", server_end + 1) == std::wstring::npos;
  if (drive_root || share_root) folder += file_path[last];
  return folder;
}

}  // namespace

std::optional<std::string> ProgramFolder() {
  const auto path = ProgramFilePath();
  if (!path) return std::nullopt;
  const std::wstring folder = FolderOf(*path);
  if (folder.empty()) return std::nullopt;
  return folharo::win32::ToUtf8(folder);
}

std::string_view PathSeparator() { return "\\"; }

}  // namespace folharo::app
