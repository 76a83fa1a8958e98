// A workbook holds 4,096 sheets: the next AddSheet is refused and changes
// nothing, and the 4,096 are written, one BOUNDSHEET and one substream each.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "folharo/Workbook.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

TEST(WorkbookSheetLimit, The4097thSheetIsRefused) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, "book.xls"), Status::kOk);
  Sheet last;
  for (int k = 0; k < 4096; ++k) {
    SheetResult added = book.AddSheet("S" + std::to_string(k));
    ASSERT_EQ(added.status, Status::kOk) << k;
    last = added.sheet;
  }
  EXPECT_EQ(book.AddSheet("S4096").status, Status::kTooManySheets);
  EXPECT_EQ(last.Number(0, 0, 1), Status::kOk);  // the last sheet is still the current one
  ASSERT_EQ(book.Close(), Status::kOk);

  bool padded = false;
  const auto records = biff8::Records(biff8::WorkbookStream(files->Contents("book.xls")), &padded, 4097);
  EXPECT_TRUE(padded);
  EXPECT_EQ(biff8::Count(records, 0x0085), 4096u);  // BOUNDSHEET
  EXPECT_EQ(biff8::Count(records, 0x0809), 4097u);  // BOF: the globals and each sheet
  EXPECT_EQ(biff8::StringAt(biff8::Find(records, 0x0085, 4095)->body, 6, true), "S4095");
}

}  // namespace
}  // namespace folharo::testing
