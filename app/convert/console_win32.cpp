#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <filesystem>

#include "console.hpp"

namespace folharo::convert {
namespace {

std::string ToUtf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

struct LocalFreer {
  void operator()(wchar_t** p) const { ::LocalFree(p); }
};

}  // namespace

// The ANSI argv cannot hold every file name; the wide command line can.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide || count != argc) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(ToUtf8(wide.get()[i]));
  return arguments;
}

void UseBinaryMode(std::FILE* stream) { ::_setmode(::_fileno(stream), _O_BINARY); }

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

UniqueFile OpenForReading(const std::string& utf8_path) {
  const std::u8string u8(utf8_path.begin(), utf8_path.end());
  return UniqueFile(::_wfopen(std::filesystem::path(u8).wstring().c_str(), L"rb"));
}

}  // namespace folharo::convert
