// Scratch files of the Windows file layer on the real file system: a hidden
// name that the system removes with the last handle, and their failures.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folharo/FileSystem.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
};

// Lists hidden files too, as FindFirstFileW reports them without being asked. A failed search
// gives an empty list, just like an empty folder.
std::vector<Entry> Entries(const std::filesystem::path& folder) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  // FindFirstFileW has already filled in the first entry, so the body runs before FindNextFileW is
  // called.
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

TEST(Win32ScratchFile, IsHiddenWhileOpenAndGoneOnceReleased) {
  TempFolder folder;
  WriteFile(folder / "keep.txt", Bytes{1});
  {
    ScratchResult opened = PlatformFileSystem()->OpenScratch(Utf8(folder / "out.xls"));
    ASSERT_EQ(opened.error, 0);
    const Bytes bytes(70000, 0x3C);
    ASSERT_EQ(opened.file->Append(std::as_bytes(std::span(bytes))), 0);
    const std::vector<Entry> entries = Entries(folder.path());
    ASSERT_EQ(entries.size(), 2u) << "the scratch file is not in the output's folder";
    for (const Entry& entry : entries) {
      if (entry.name == L"keep.txt") continue;
      EXPECT_NE(entry.attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << "a scratch file the user sees";
      // No other program opens it, not even to read it.
      const HANDLE other = CreateFileW((folder.path() / entry.name).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
      // The open above shares reading, writing and deleting, so a refusal comes from the share
      // mode of the scratch file's own handle.
      EXPECT_EQ(other, INVALID_HANDLE_VALUE);
      // Should the open succeed after all, a handle left open would keep the scratch file from
      // disappearing and spoil the check below.
      if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
  }
  const std::vector<Entry> after = Entries(folder.path());
  ASSERT_EQ(after.size(), 1u) << "releasing the scratch file left it behind";
  EXPECT_EQ(after[0].name, L"keep.txt");
}

// The same output path is given twenty times, so the names of the scratch files must not depend on
// it alone.
TEST(Win32ScratchFile, ManyAtOnceGetTheirOwnFiles) {
  TempFolder folder;
  std::vector<std::unique_ptr<ScratchFile>> open;
  for (int i = 0; i < 20; ++i) {
    ScratchResult opened = PlatformFileSystem()->OpenScratch(Utf8(folder / "out.xls"));
    ASSERT_EQ(opened.error, 0) << i;
    const Bytes mark(10, static_cast<std::uint8_t>(i));
    ASSERT_EQ(opened.file->Append(std::as_bytes(std::span(mark))), 0);
    // Moving the file into the vector keeps it open past this iteration; otherwise it would be
    // released before the next one is made.
    open.push_back(std::move(opened.file));
  }
  // Reading starts only after the last append. If two scratch files shared storage, an earlier one
  // would now hold a later mark.
  for (int i = 0; i < 20; ++i) {
    std::vector<std::byte> back(10);
    ASSERT_EQ(open[i]->ReadAt(0, back), 0);
    EXPECT_EQ(back, std::vector<std::byte>(10, static_cast<std::byte>(i))) << i;
  }
  // The handles have to be released before the listing, since the system removes each file with
  // its last handle.
  open.clear();
  EXPECT_TRUE(Entries(folder.path()).empty());
}

TEST(Win32ScratchFile, FailuresCarryTheFileLayersNumbers) {
  TempFolder folder;
  const std::string base = Utf8(folder.path());
  const struct {
    const char* what;
    std::string near_path;
    std::int16_t error;
  } cases[] = {
      {"missing folder", base + "\\no such folder\\a.xls", error::kPathNotFound},
      {"malformed UTF-8", base + "\\\xC3(\\a.xls", error::kBadFileNumber},
  };
  // In the malformed name the byte C3 announces a two-byte character, but "(" cannot continue it.
  // The bad bytes are in the folder part, which shows that this part is checked too.
  for (const auto& c : cases) {
    ScratchResult opened = PlatformFileSystem()->OpenScratch(c.near_path);
    EXPECT_EQ(opened.error, c.error) << c.what;
    EXPECT_EQ(opened.file, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace folharo::testing
