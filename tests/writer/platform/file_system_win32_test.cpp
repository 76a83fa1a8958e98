// The Windows file layer on the real file system: what the existence test sees,
// UTF-16 names, replacing, sharing and the error numbers of its failures.

#include <windows.h>
#undef CreateFile  // clsExcelFile::CreateFile keeps its name

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folharo/FileSystem.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

// A handle the test opens itself, closed when the test ends.
class TestHandle {
 public:
  // OPEN_EXISTING opens what is there and never creates a file, so a missing path and a sharing
  // conflict both show up as an invalid handle.
  TestHandle(const std::filesystem::path& path, DWORD access, DWORD share)
      : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~TestHandle() {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null, and that value must not
    // reach CloseHandle.
    if (valid()) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  TestHandle(const TestHandle&) = delete;
  TestHandle& operator=(const TestHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A file with Windows attributes; they are cleared at the end so that the
// temporary folder can be removed.
class AttributedFile {
 public:
  // The content goes in before the attributes, because a file that is already read-only refuses to
  // be opened for writing.
  AttributedFile(std::filesystem::path path, const Bytes& content, DWORD attributes) : path_(std::move(path)) {
    WriteFile(path_, content);
    // The result is kept instead of asserted, since gtest's ASSERT macros return from the function
    // and cannot be used in a constructor. The tests assert set() themselves.
    set_ = SetFileAttributesW(path_.c_str(), attributes) != 0;
  }
  // Declare the TempFolder before this object: locals are destroyed in reverse order, so the
  // attributes are then cleared before the folder goes.
  ~AttributedFile() { SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL); }
  AttributedFile(const AttributedFile&) = delete;
  AttributedFile& operator=(const AttributedFile&) = delete;
  bool set() const { return set_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool set_ = false;
};

// Writes content in one call through the layer under test, closes the file and returns what the
// ReadFile helper then finds at the path. A failed open returns no bytes, so a caller that
// compares with non-empty content fails as well.
Bytes WriteThroughLayer(FileSystem& files, const std::filesystem::path& path, const Bytes& content) {
  OpenResult opened = files.Open(Utf8(path));
  EXPECT_EQ(opened.error, 0);
  // EXPECT_EQ lets the function run on after a failure, so a null file has to be caught here
  // before it is dereferenced.
  if (!opened.file) return {};
  EXPECT_EQ(opened.file->Write(std::as_bytes(std::span(content))), 0);
  EXPECT_EQ(opened.file->Close(), 0);
  EXPECT_EQ(opened.file->Close(), error::kBadFileNumber) << "a closed file has no handle left";
  return ReadFile(path);
}

TEST(Win32FileSystem, OnlyOrdinaryFilesExist) {
  TempFolder folder;
  const auto files = PlatformFileSystem();
  std::filesystem::create_directory(folder / "a folder.xls");
  WriteFile(folder / "plain.xls", Bytes{1});
  const AttributedFile read_only(folder / "read-only.xls", Bytes{1}, FILE_ATTRIBUTE_READONLY);
  const AttributedFile archived(folder / "archived.xls", Bytes{1}, FILE_ATTRIBUTE_ARCHIVE);
  const AttributedFile hidden(folder / "hidden.xls", Bytes{1}, FILE_ATTRIBUTE_HIDDEN);
  const AttributedFile system(folder / "system.xls", Bytes{1}, FILE_ATTRIBUTE_SYSTEM);
  // If an attribute did not take, its row below would be testing a plain file, so the test stops
  // here.
  ASSERT_TRUE(read_only.set() && archived.set() && hidden.set() && system.set());

  const struct {
    std::string path;
    bool ordinary;
  } cases[] = {
      {Utf8(folder / "plain.xls"), true},
      {Utf8(folder / "read-only.xls"), true},
      {Utf8(folder / "archived.xls"), true},
      {Utf8(folder / "a folder.xls"), false},
      {Utf8(folder / "hidden.xls"), false},
      {Utf8(folder / "system.xls"), false},
      {Utf8(folder / "missing.xls"), false},
      {Utf8(folder / "plain.xls") + std::string(1, '\0') + "x", false},  // a name cut at NUL is another name
      {Utf8(folder.path()) + "\\pl\xE1in.xls", false},                          // malformed UTF-8
  };
  // The path travels as a std::string with its length, so "plain.xls", NUL, "x" arrives whole. A
  // layer that stopped at the NUL would find plain.xls and answer true.
  for (const auto& c : cases) EXPECT_EQ(files->IsOrdinaryFile(c.path), c.ordinary) << c.path;
}

TEST(Win32FileSystem, AHiddenFileIsNotDeletedByCreateFile) {
  TempFolder folder;
  const Bytes content(100, 0x5A);
  const AttributedFile hidden(folder / "exemp_excel.xls", content, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(hidden.set());

  clsExcelFile writer;
  // The existence test does not see it, and the open does not replace it.
  EXPECT_EQ(writer.CreateFile(Utf8(hidden.path())), error::kPermissionDenied);
  // After a refused name or a refused deletion CloseFile returns 0 in the tests below. The error
  // here fits a failure that comes later, once the file number is taken but no file stands behind
  // it.
  EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
  EXPECT_EQ(ReadFile(hidden.path()), content);
  // INVALID_FILE_ATTRIBUTES has this bit set too, so it is the content check above that proves the
  // file is still there. DWORD{} gives both sides the same unsigned type.
  EXPECT_EQ(GetFileAttributesW(hidden.path().c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
}

// Cut at its NUL, a name here would become report.xls itself or its folder. The writer has to
// refuse the whole name before it deletes or creates anything.
TEST(Win32FileSystem, CreateFileRefusesAnEmbeddedNulAndLeavesTheFileItWouldHit) {
  TempFolder folder;
  const auto path = folder / "report.xls";
  const Bytes content(700, 0x5C);
  WriteFile(path, content);
  // The lengths are given because a std::string built from a bare literal ends at the first NUL. 5
  // counts the NUL and ".bak"; 12 counts the NUL, the backslash and the ten characters of
  // report.xls.
  const std::string cases[] = {
      Utf8(path) + std::string("\0.bak", 5),
      Utf8(path) + std::string(1, '\0'),
      Utf8(folder.path()) + std::string("\0\\report.xls", 12),
  };
  for (const auto& name : cases) {
    // A new writer for each name keeps the state of one refusal out of the next case.
    clsExcelFile writer;
    EXPECT_EQ(writer.CreateFile(name), error::kBadFileNumber);
    EXPECT_EQ(writer.FileNumber(), 0);
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kBadFileNumber);
    // No file was opened and the file number is still 0, so closing is no error.
    EXPECT_EQ(writer.CloseFile(), 0);
    EXPECT_EQ(ReadFile(path), content);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1u) << "nothing was created beside report.xls";
  }
}

TEST(Win32FileSystem, NonAsciiNamesAreUtf16OnDisk) {
  TempFolder folder;
  // The u8 literals make the path from UTF-8. A plain char literal would be read in the ANSI code
  // page on Windows, which may lack these letters.
  const std::filesystem::path sub = folder.path() / std::filesystem::path(u8"Relatórios ação Ωμέγα 日本");
  std::filesystem::create_directory(sub);
  const std::filesystem::path file = sub / std::filesystem::path(u8"exemp_excel ñ.xls");

  const auto files = PlatformFileSystem();
  EXPECT_EQ(WriteThroughLayer(*files, file, Bytes{1, 2, 3}), (Bytes{1, 2, 3}));
  // The name on disk is the UTF-16 form of the UTF-8 text, not its bytes read as ANSI.
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(files->IsOrdinaryFile(Utf8(file)));

  clsExcelFile writer;
  // The three bytes written above are still in the file, so this also replaces an existing file
  // under a non-ASCII name.
  ASSERT_EQ(writer.CreateFile(Utf8(file)), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  EXPECT_EQ(ReadFile(file).size(), 381u);  // BOF, CODEPAGE, the format table and EOF
  EXPECT_EQ(files->Delete(Utf8(file)), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Win32FileSystem, OpenReplacesAndWritesEveryByte) {
  TempFolder folder;
  const auto files = PlatformFileSystem();
  const auto path = folder / "replaced.xls";
  WriteFile(path, Bytes(5000, 0xEE));
  Bytes content(3 * 1024 * 1024 / 2);  // more than the writer's largest write, its 1 MiB buffer
  // 7 is odd, so the low byte of i * 7 runs through 256 different values before it repeats; i = 37
  // gives 259, stored as 3. A lost or shifted piece therefore shows, unless the shift is a
  // multiple of 256.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(WriteThroughLayer(*files, path, content), content);
  // One byte over a file of 1.5 MiB: if the open did not empty the file, the old tail would come
  // back too.
  EXPECT_EQ(WriteThroughLayer(*files, path, Bytes{9}), Bytes{9});
}

TEST(Win32FileSystem, AnOpenFileIsSharedForReadingWritingAndDeleting) {
  TempFolder folder;
  const auto files = PlatformFileSystem();
  const auto path = folder / "shared.xls";
  OpenResult opened = files->Open(Utf8(path));
  ASSERT_EQ(opened.error, 0);
  // Windows checks sharing in both directions. These handles share everything, so a refusal can
  // come only from the share mode of the layer's own handle. Each temporary closes at the end of
  // its statement, so the two opens do not meet.
  EXPECT_TRUE(TestHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE).valid());
  EXPECT_TRUE(TestHandle(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE).valid());
  EXPECT_EQ(opened.file->Close(), 0);
}

TEST(Win32FileSystem, AFileHeldOpenByAnotherProgramIsNeitherDeletedNorWritten) {
  TempFolder folder;
  const auto path = folder / "exemp_excel.xls";
  const Bytes content(300, 0x11);
  WriteFile(path, content);
  // Another program reads the file and lets others read and write it, but not delete it.
  const TestHandle other(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(other.valid());

  EXPECT_EQ(PlatformFileSystem()->Delete(Utf8(path)), error::kPermissionDenied);
  clsExcelFile writer;
  // CreateFile sees this ordinary file and tries to delete it first, so it reports the same error
  // as the direct Delete above.
  EXPECT_EQ(writer.CreateFile(Utf8(path)), error::kPermissionDenied);
  EXPECT_EQ(writer.FileNumber(), 0) << "a failed deletion comes before the file number is taken";
  EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kBadFileNumber);
  EXPECT_EQ(writer.CloseFile(), 0);
  // The other handle is still open here; the file can be read back because that handle shares
  // reading.
  EXPECT_EQ(ReadFile(path), content);
}

TEST(Win32FileSystem, FailuresCarryTheFileLayersNumbers) {
  TempFolder folder;
  const auto files = PlatformFileSystem();
  std::filesystem::create_directory(folder / "folder.xls");
  const AttributedFile read_only(folder / "read-only.xls", Bytes{1}, FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(read_only.set());
  // The paths are joined as plain strings, so malformed UTF-8 and NUL bytes reach the layer
  // unchanged.
  const std::string base = Utf8(folder.path());

  const struct {
    const char* what;
    std::int16_t open;    // Open of the path
    std::int16_t remove;  // Delete of the path
    std::string path;
  } cases[] = {
      {"missing file", 0, error::kFileNotFound, base + "\\missing.xls"},
      {"missing folder", error::kPathNotFound, error::kPathNotFound, base + "\\no such folder\\a.xls"},
      {"folder", error::kPathFileAccess, error::kPathFileAccess, base + "\\folder.xls"},
      {"read-only file", error::kPermissionDenied, error::kPermissionDenied, base + "\\read-only.xls"},
      {"forbidden character", error::kBadFileNumber, error::kBadFileNumber, base + "\\a<b.xls"},
      {"malformed UTF-8", error::kBadFileNumber, error::kBadFileNumber, base + "\\\xC3("},
      {"embedded NUL", error::kBadFileNumber, error::kBadFileNumber, base + "\\a" + std::string(1, '\0') + ".xls"},
  };
  // Open runs before Delete in each case. For the missing file Open creates it and returns 0, the
  // first Delete removes it with 0, and only the second Delete meets kFileNotFound. Where Open
  // fails, the single Delete works on the untouched path.
  for (const auto& c : cases) {
    OpenResult opened = files->Open(c.path);
    EXPECT_EQ(opened.error, c.open) << c.what;
    // A file comes back exactly when the error is 0, so callers may test either one.
    EXPECT_EQ(opened.file != nullptr, c.open == 0) << c.what;
    if (opened.file) {
      EXPECT_EQ(opened.file->Close(), 0) << c.what;
      // The missing file now exists; delete it to see the failure next.
      EXPECT_EQ(files->Delete(c.path), 0) << c.what;
    }
    EXPECT_EQ(files->Delete(c.path), c.remove) << c.what;
  }
  // Neither the refused open nor the refused deletion may have touched the read-only file.
  EXPECT_EQ(ReadFile(read_only.path()), Bytes{1});
}

}  // namespace
}  // namespace folharo::testing
