// A failed or closed folharo::Workbook says so whatever a call's arguments:
// the calls that check their arguments before they reach the workbook give its
// failure, or kNotOpen, as every other call does, and file_error() is the file
// layer's number only after kFileError.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "folharo/Workbook.hpp"
#include "folharo/errors.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

constexpr const char* kPath = "book.xls";

// Calls whose arguments are refused on an open workbook, each with that refusal.
struct RefusedCall {
  const char* name;
  std::function<Status(Sheet&)> call;
  Status refusal;
};

const RefusedCall kRefusedCalls[] = {
    {"a column width past 255", [](Sheet& s) { return s.SetColumnWidth(0, 0, 256); }, Status::kOutOfRange},
    {"a NaN row height", [](Sheet& s) { return s.SetRowHeight(0, std::nan("")); }, Status::kOutOfRange},
    {"29 February 1900", [](Sheet& s) { return s.Date(0, 0, {1900, 2, 29}); }, Status::kOutOfRange},
    {"an error code no cell holds", [](Sheet& s) { return s.Error(0, 0, static_cast<CellError>(1)); },
     Status::kInvalidArgument},
    {"a scale of 5 %", [](Sheet& s) { return s.SetPageSetup({.scale = 5}); }, Status::kOutOfRange},
    {"a margin of 50 inches", [](Sheet& s) { return s.SetPageSetup({.left_margin = 50}); }, Status::kOutOfRange},
    {"a row past the sheet", [](Sheet& s) { return s.Number(65536, 0, 1); }, Status::kOutOfRange},
};

TEST(WorkbookFailureSticks, RefusedArgumentsOfAnOpenWorkbook) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("A");
  ASSERT_EQ(status, Status::kOk);
  for (const RefusedCall& c : kRefusedCalls) EXPECT_EQ(c.call(sheet), c.refusal) << c.name;
  EXPECT_EQ(book.Close(), Status::kOk);
}

TEST(WorkbookFailureSticks, AFailureWinsOverEveryRefusal) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("A");
  ASSERT_EQ(sheet.Number(0, 0, 1), Status::kOk);
  files->FailOpenScratch(error::kDiskFull);
  ASSERT_EQ(book.AddSheet("B").status, Status::kFileError);
  for (const RefusedCall& c : kRefusedCalls) {
    EXPECT_EQ(c.call(sheet), Status::kFileError) << c.name;
    EXPECT_EQ(book.file_error(), error::kDiskFull) << c.name;
  }
}

TEST(WorkbookFailureSticks, AClosedWorkbookIsNotOpenWhateverTheArguments) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("A");
  ASSERT_EQ(book.Close(), Status::kOk);
  for (const RefusedCall& c : kRefusedCalls) EXPECT_EQ(c.call(sheet), Status::kNotOpen) << c.name;
  EXPECT_EQ(book.Close(), Status::kNotOpen);
}

// A file layer that throws while the workbook closes: a runtime_error is a
// failure of the device, bad_alloc want of memory with no file error.
TEST(WorkbookFailureSticks, AThrowingFileLayerSticks) {
  struct Case {
    MemoryFileSystem::Throws throws;
    Status status;
    int file_error;
  };
  for (const Case c : {Case{MemoryFileSystem::Throws::kRuntimeError, Status::kFileError, error::kDeviceIo},
                       Case{MemoryFileSystem::Throws::kBadAlloc, Status::kOutOfMemory, 0}}) {
    SCOPED_TRACE(c.status == Status::kFileError ? "runtime_error" : "bad_alloc");
    auto files = std::make_shared<MemoryFileSystem>();
    {
      Workbook book;
      ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
      auto [status, sheet] = book.AddSheet("A");
      ASSERT_EQ(sheet.Text(0, 0, "x"), Status::kOk);
      files->ThrowFromWrite(files->writes() + 1, c.throws);
      EXPECT_EQ(book.Close(), c.status);
      EXPECT_EQ(book.file_error(), c.file_error);
      EXPECT_EQ(sheet.Number(0, 0, 1), c.status);
      EXPECT_EQ(book.file_error(), c.file_error);
    }
    // A workbook released without a successful Close leaves no file.
    EXPECT_FALSE(files->Exists(kPath));
  }
}

}  // namespace
}  // namespace folharo::testing
