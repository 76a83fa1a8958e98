// Workbook and clsExcelFile writing to a caller's OutputFile and to memory:
// the same bytes as to a path, and a failing or throwing output that gives
// its status, sticks, and leaves nothing that looks complete.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "folharo/MemoryOutput.hpp"
#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

Bytes AsBytes(const std::vector<std::byte>& bytes) {
  Bytes out(bytes.size());
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

// Two sheets with texts and numbers, enough for several writes at close.
Status FillBook(Workbook& book) {
  for (const char* name : {"One", "Two"}) {
    auto [added, sheet] = book.AddSheet(name);
    if (added != Status::kOk) return added;
    for (std::uint32_t r = 0; r < 3000; ++r) {
      if (const Status s = sheet.Text(r, 0, "text " + std::to_string(r % 700)); s != Status::kOk) return s;
      if (const Status s = sheet.Number(r, 1, r * 0.25); s != Status::kOk) return s;
    }
  }
  return Status::kOk;
}

std::int16_t FillSheet(clsExcelFile& writer) {
  for (std::int32_t r = 1; r <= 2000; ++r) {
    if (const std::int16_t e = writer.WriteValue(2, 0, 0, 0, r, 1, "row " + std::to_string(r))) return e;
    if (const std::int16_t e = writer.WriteValue(1, 0, 0, 0, r, 2, r * 1.5)) return e;
  }
  return 0;
}

// An output whose Write runs `on_write` with the number of the call (from 1).
class ScriptedOutput final : public OutputFile {
 public:
  explicit ScriptedOutput(std::function<std::int16_t(int)> on_write) : on_write_(std::move(on_write)) {}
  std::int16_t Write(std::span<const std::byte> bytes) override {
    if (const std::int16_t e = on_write_(++writes_)) return e;
    received.insert(received.end(), bytes.begin(), bytes.end());
    return 0;
  }
  std::int16_t Close() override {
    ++closes;
    return 0;
  }
  std::vector<std::byte> received;
  int closes = 0;

 private:
  std::function<std::int16_t(int)> on_write_;
  int writes_ = 0;
};

TEST(OutputTargets, MemoryHoldsTheBytesAPathGets) {
  TempFolder folder;
  {
    Workbook to_path;
    ASSERT_EQ(to_path.Open(Utf8(folder / "book.xls")), Status::kOk);
    ASSERT_EQ(FillBook(to_path), Status::kOk);
    ASSERT_EQ(to_path.Close(), Status::kOk);
  }
  MemoryOutput memory;
  Workbook book;
  ASSERT_EQ(book.Open(memory), Status::kOk);
  ASSERT_EQ(FillBook(book), Status::kOk);
  EXPECT_FALSE(memory.complete());
  EXPECT_TRUE(memory.Take().empty()) << "nothing before the close";
  ASSERT_EQ(book.Close(), Status::kOk);
  const Bytes bytes = AsBytes(memory.Take());
  EXPECT_EQ(bytes, ReadFile(folder / "book.xls"));
  EXPECT_GT(bytes.size(), 40'000u);
  EXPECT_TRUE(memory.Take().empty()) << "taken once";
}

// clsExcelFile in both formats: BIFF2 goes out record by record, BIFF8 at close.
TEST(OutputTargets, ClsExcelFileWritesTheSameBytesToAStreamAsToAPath) {
  for (const FileFormat format : {FileFormat::kBiff2, FileFormat::kBiff8}) {
    SCOPED_TRACE(format == FileFormat::kBiff2 ? "BIFF2" : "BIFF8");
    TempFolder folder;
    {
      clsExcelFile writer(format);
      ASSERT_EQ(writer.CreateFile(Utf8(folder / "sheet.xls")), 0);
      ASSERT_EQ(FillSheet(writer), 0);
      ASSERT_EQ(writer.CloseFile(), 0);
    }
    ScriptedOutput stream([](int) -> std::int16_t { return 0; });
    clsExcelFile writer(format);
    ASSERT_EQ(writer.CreateFile(stream), 0);
    EXPECT_NE(writer.FileNumber(), 0);
    ASSERT_EQ(FillSheet(writer), 0);
    if (format == FileFormat::kBiff8) {
      EXPECT_TRUE(stream.received.empty()) << "BIFF8 writes at close";
    }
    ASSERT_EQ(writer.CloseFile(), 0);
    EXPECT_EQ(stream.closes, 1);
    EXPECT_EQ(AsBytes(stream.received), ReadFile(folder / "sheet.xls"));
  }
}

// A failure at any of the first writes of the close, by a code or an
// exception: the workbook reports it, keeps it, never closes the output, and
// a MemoryOutput behind it gives nothing.
TEST(OutputTargets, AFailingOutputFailsTheWorkbookForGood) {
  struct Case {
    const char* what;
    std::function<std::int16_t()> fail;
    Status status;
    std::optional<std::int16_t> file_error;  // unset: not the file layer's
  };
  const std::vector<Case> cases = {
      {"a full disk", [] { return error::kDiskFull; }, Status::kFileError, error::kDiskFull},
      {"std::runtime_error", []() -> std::int16_t { throw std::runtime_error("gone"); }, Status::kFileError,
       error::kDeviceIo},
      {"std::bad_alloc", []() -> std::int16_t { throw std::bad_alloc(); }, Status::kOutOfMemory, std::nullopt},
  };
  int writes = 0;  // of the whole workbook
  {
    ScriptedOutput counting([&](int write) {
      writes = write;
      return std::int16_t{0};
    });
    Workbook book;
    ASSERT_EQ(book.Open(counting), Status::kOk);
    ASSERT_EQ(FillBook(book), Status::kOk);
    ASSERT_EQ(book.Close(), Status::kOk);
  }
  ASSERT_GE(writes, 2);
  for (const Case& c : cases) {
    for (const int failing : {1, writes / 2 + 1, writes}) {
      SCOPED_TRACE(std::string(c.what) + " at write " + std::to_string(failing));
      ScriptedOutput output([&](int write) { return write >= failing ? c.fail() : std::int16_t{0}; });
      Workbook book;
      ASSERT_EQ(book.Open(output), Status::kOk);
      ASSERT_EQ(FillBook(book), Status::kOk);
      EXPECT_EQ(book.Close(), c.status);
      if (c.file_error) {
        EXPECT_EQ(book.file_error(), *c.file_error);
      }
      EXPECT_EQ(book.Close(), c.status) << "it sticks";
      EXPECT_EQ(book.AddSheet("Three").status, c.status);
      EXPECT_EQ(output.closes, 0) << "a failed workbook never closes its output";
    }
  }
}

TEST(OutputTargets, AFailingOutputFailsClsExcelFileForGood) {
  for (const FileFormat format : {FileFormat::kBiff2, FileFormat::kBiff8}) {
    SCOPED_TRACE(format == FileFormat::kBiff2 ? "BIFF2" : "BIFF8");
    ScriptedOutput output([](int) { return error::kDiskFull; });
    clsExcelFile writer(format);
    ASSERT_EQ(writer.CreateFile(output), 0);
    std::int16_t first = 0;
    for (std::int32_t cell = 0; cell < 16384 * 64 && first == 0; ++cell) {
      first = writer.WriteValue(1, 0, 0, 0, cell / 64 + 1, cell % 64 + 1, 1.0 * cell);
    }
    EXPECT_EQ(first, format == FileFormat::kBiff2 ? error::kDiskFull : 0) << "BIFF2 meets it as it writes";
    EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
    EXPECT_EQ(writer.CloseFile(), error::kDiskFull) << "it sticks";
    EXPECT_EQ(output.closes, 0);
  }
}

// Released unclosed, a workbook never closes its output: a MemoryOutput stays incomplete.
TEST(OutputTargets, AReleasedWorkbookLeavesTheMemoryEmpty) {
  MemoryOutput memory;
  {
    Workbook book;
    ASSERT_EQ(book.Open(memory), Status::kOk);
    ASSERT_EQ(FillBook(book), Status::kOk);
  }
  EXPECT_FALSE(memory.complete());
  EXPECT_TRUE(memory.Take().empty());
}

}  // namespace
}  // namespace folharo::testing
