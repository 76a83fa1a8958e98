#pragma once
// UTF-8 <-> UTF-16 for the Windows file and locale layers, which speak the
// wide-character (W) API.

#include <windows.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "common/c_string.hpp"

namespace folharo::win32 {

// nullopt for malformed UTF-8, a text too long for the API, or one with an
// embedded NUL: the W functions read their texts up to the first NUL, so such
// a text would reach them cut short (a path would name another file).
inline std::optional<std::wstring> ToUtf16(std::string_view utf8) {
  if (!FitsCString(utf8)) return std::nullopt;
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(utf8.size());
  const int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wide_length) != wide_length)
    return std::nullopt;
  return wide;
}

// Unpaired surrogates become U+FFFD.
inline std::string ToUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return std::string();
  const int length = static_cast<int>(wide.size());
  const int utf8_length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8_length <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

}  // namespace folharo::win32
