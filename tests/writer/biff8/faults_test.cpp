// The workbook under a file layer that fails: by a code or by throwing, once
// or from some write on. The failure sticks (every later call and Close give
// it, a second Close too), nothing is left corrupt (these run under ASan), and
// no scratch file or handle stays behind.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "biff8/workbook.hpp"
#include "folharo/errors.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::biff8 {
namespace {

using testing::MemoryFileSystem;
using Throws = MemoryFileSystem::Throws;

constexpr CellAttributes kPlain{0, 0, 0};

// Calls `operation`, which may throw as the file layer does; the code it
// returns, or the one the workbook now keeps after an exception.
template <typename Operation>
std::int16_t Call(Operation&& operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return -7;
  } catch (const std::runtime_error&) {
    return -57;
  }
}

struct Case {
  const char* name;
  Throws throws;
  int first_failing;  // the first write that fails (scratch appends included), and every one after it
  bool at_close;      // counted from the first write of Close instead
  bool by_columns;
};

// 65,536 rows of one NUMBER, in row order (or a sheet column by column), while
// every write from some point on throws: the first exception fails the
// workbook for good, and no exception leaves it (the call returns its code).
TEST(Biff8Faults, AFileLayerThatKeepsThrowingFailsTheWorkbookForGood) {
  for (const Case c : {Case{"bad_alloc from the first write", Throws::kBadAlloc, 1, false, false},
                       Case{"runtime_error from the first write", Throws::kRuntimeError, 1, false, false},
                       Case{"bad_alloc from the third write", Throws::kBadAlloc, 3, false, false},
                       Case{"runtime_error from Close's second write", Throws::kRuntimeError, 2, true, false},
                       Case{"bad_alloc, column by column", Throws::kBadAlloc, 2, false, true}}) {
    SCOPED_TRACE(c.name);
    auto files = std::make_shared<MemoryFileSystem>();
    {
      OpenedWorkbook opened = Workbook::Open(files->Open("book.xls").file, *files, "book.xls");
      ASSERT_EQ(opened.error, 0);
      Workbook& book = *opened.workbook;
      if (!c.at_close) files->ThrowFromWrite(c.first_failing, c.throws);
      const std::int16_t kept = c.throws == Throws::kBadAlloc ? error::kOutOfMemory : error::kDeviceIo;
      std::int16_t first = 0;
      const std::uint32_t rows = c.by_columns ? 4000 : 65536, columns = c.by_columns ? 12 : 1;
      for (std::uint32_t k = 0; k < rows * columns; ++k) {
        const auto row = static_cast<std::uint16_t>(c.by_columns ? k % rows : k);
        const auto column = static_cast<std::uint16_t>(c.by_columns ? k / rows : 0);
        const std::int16_t e = Call([&] {
          return k % 5 == 4 ? book.Text(row, column, kPlain, "t" + std::to_string(k)) : book.Number(row, column, kPlain, k * 0.5);
        });
        if (first == 0 && e != 0) {
          first = e;
          EXPECT_EQ(e, kept) << "the first failure is the exception's code, returned";
        } else if (first != 0) {
          ASSERT_EQ(e, kept) << "every call after it reports it";
        }
      }
      EXPECT_EQ(Call([&] { return book.SetRowHeight(3, 300); }), first != 0 ? kept : 0);
      if (c.at_close) files->ThrowFromWrite(files->writes() + c.first_failing, c.throws);
      const std::int16_t closed = Call([&] { return book.Close({}); });
      EXPECT_EQ(closed, kept);
      EXPECT_EQ(Call([&] { return book.Close({}); }), kept) << "a second Close never gives 0 for a broken file";
      EXPECT_EQ(Call([&] { return book.Integer(0, 0, kPlain, 1); }), kept);
    }
    EXPECT_EQ(files->open_scratch_files(), 0);
    EXPECT_EQ(files->open_handles(), 0);
  }
}

// A single failure, by a code or an exception, at each write in turn of a
// small workbook: whatever write it hits, the workbook reports it from then
// on and never writes a file it calls good.
TEST(Biff8Faults, OneFailureAtAnyWriteSticks) {
  for (const Throws throws : {Throws::kNothing, Throws::kBadAlloc, Throws::kRuntimeError}) {
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(failing);
      auto files = std::make_shared<MemoryFileSystem>();
      bool reached = false;
      {
        OpenedWorkbook opened = Workbook::Open(files->Open("book.xls").file, *files, "book.xls");
        ASSERT_EQ(opened.error, 0);
        Workbook& book = *opened.workbook;
        if (throws == Throws::kNothing) {
          files->FailWrite(failing, error::kDiskFull);
        } else {
          files->ThrowOnWrite(failing, throws);
        }
        std::int16_t first = 0;
        for (std::uint16_t r = 0; r < 3000 && first == 0; ++r) {
          for (std::uint16_t col = 0; col < 8 && first == 0; ++col) {
            first = Call([&] {
              return col % 2 ? book.Text(r, col, kPlain, "text " + std::to_string(r * 8 + col)) : book.Number(r, col, kPlain, r);
            });
          }
        }
        const std::int16_t closed = Call([&] { return book.Close({}); });
        reached = files->writes() >= failing;
        if (reached) {
          EXPECT_NE(closed, 0);
          EXPECT_NE(Call([&] { return book.Close({}); }), 0);
        } else {
          EXPECT_EQ(first, 0);
          EXPECT_EQ(closed, 0);
        }
      }
      EXPECT_EQ(files->open_scratch_files(), 0);
      if (!reached) break;
    }
  }
}

}  // namespace
}  // namespace folharo::biff8
