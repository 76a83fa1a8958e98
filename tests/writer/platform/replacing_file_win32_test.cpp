// The Windows part of the safe replacement: a pending file is a hidden file
// marked for deletion, so that nothing of it stays unless it is committed;
// the old file stays until the commit; a device (NUL) is written directly.

#include <windows.h>
#undef CreateFile  // clsExcelFile::CreateFile keeps its name

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "folharo/FileSystem.hpp"
#include "folharo/Workbook.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::wstring> Names(const fs::path& folder) {
  std::set<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().wstring());
  return names;
}

Bytes Utf8Bytes(const char* text) { return Ascii(text); }

TEST(Win32Replacing, TheOldFileStaysUntilTheCommitAndAReleasedFileLeavesNothing) {
  TempFolder folder;
  const fs::path path = folder / "out.xls";
  const Bytes data = Utf8Bytes("new bytes");
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "released");
    WriteFile(path, Utf8Bytes("old"));
    {
      OpenResult opened = PlatformFileSystem()->OpenReplacing(Utf8(path));
      ASSERT_EQ(opened.error, 0);
      ASSERT_EQ(opened.file->Write(std::as_bytes(std::span(data))), 0);
      EXPECT_EQ(ReadFile(path), Utf8Bytes("old"));
      if (commit) {
        EXPECT_EQ(opened.file->Close(), 0);
      }
    }
    EXPECT_EQ(ReadFile(path), commit ? data : Utf8Bytes("old"));
    EXPECT_EQ(Names(folder.path()), std::set<std::wstring>{L"out.xls"});
  }
}

// A pending file is opened beside one name and may be put under another there.
TEST(Win32Replacing, APendingFileCommitsUnderTheNameGiven) {
  TempFolder folder;
  PendingResult pending = OpenPendingFile(Utf8(folder / "first.xls"));
  ASSERT_EQ(pending.error, 0);
  const Bytes data = Utf8Bytes("abc");
  ASSERT_EQ(pending.file->Write(std::as_bytes(std::span(data))), 0);
  EXPECT_EQ(pending.file->Commit(Utf8(folder / "part-1.xls")), 0);
  EXPECT_EQ(pending.file->Commit(Utf8(folder / "part-2.xls")), error::kBadFileNumber);
  EXPECT_EQ(ReadFile(folder / "part-1.xls"), data);
  EXPECT_EQ(Names(folder.path()), std::set<std::wstring>{L"part-1.xls"});
}

TEST(Win32Replacing, AWorkbookWritesADeviceDirectly) {
  Workbook book;
  ASSERT_EQ(book.Open("NUL"), Status::kOk);
  ASSERT_EQ(book.AddSheet("S").sheet.Number(0, 0, 1), Status::kOk);
  EXPECT_EQ(book.Close(), Status::kOk);
}

TEST(Win32Replacing, AReadOnlyFileIsRefusedAndKept) {
  TempFolder folder;
  const fs::path path = folder / "kept.xls";
  WriteFile(path, Utf8Bytes("old"));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  Workbook book;
  EXPECT_EQ(book.Open(Utf8(path)), Status::kFileError);
  EXPECT_EQ(book.file_error(), error::kPermissionDenied);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile(path), Utf8Bytes("old"));
}

}  // namespace
}  // namespace folharo::testing
