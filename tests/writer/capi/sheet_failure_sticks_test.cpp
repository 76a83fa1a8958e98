// The C calls that check an argument of their own (an error code, a page
// orientation) give a failed workbook's status, as every other call does, and
// refuse the argument with FOLHARO_OUT_OF_RANGE on a workbook that goes on.
// The handle is opened on a failing file layer through its Workbook, which
// folharo_workbook_open, taking a path, cannot give.

#include <gtest/gtest.h>

#include <memory>

#include "capi/handles.hpp"
#include "folharo/errors.hpp"
#include "folharo/folharo.h"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

folharo_status BadErrorCode(folharo_sheet* sheet) { return folharo_sheet_error(sheet, 0, 0, 1, FOLHARO_DEFAULT_STYLE); }

folharo_status BadOrientation(folharo_sheet* sheet) {
  folharo_page_setup setup;
  folharo_page_setup_init(&setup);
  setup.orientation = 2;
  return folharo_sheet_set_page_setup(sheet, &setup);
}

TEST(CSheetFailureSticks, OwnArgumentChecksComeAfterTheWorkbooksState) {
  auto files = std::make_shared<MemoryFileSystem>();
  auto* book = new folharo_workbook;
  ASSERT_EQ(book->book.Open(*files, "book.xls"), Status::kOk);
  folharo_sheet* sheet = nullptr;
  ASSERT_EQ(folharo_workbook_add_sheet(book, "A", &sheet), FOLHARO_OK);
  EXPECT_EQ(BadErrorCode(sheet), FOLHARO_OUT_OF_RANGE);
  EXPECT_EQ(BadOrientation(sheet), FOLHARO_OUT_OF_RANGE);
  EXPECT_EQ(folharo_sheet_error(sheet, 0, 0, FOLHARO_CELL_ERROR_NA, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);

  files->FailOpenScratch(error::kDiskFull);
  folharo_sheet* second = nullptr;
  ASSERT_EQ(folharo_workbook_add_sheet(book, "B", &second), FOLHARO_FILE_ERROR);
  EXPECT_EQ(BadErrorCode(sheet), FOLHARO_FILE_ERROR);
  EXPECT_EQ(BadOrientation(sheet), FOLHARO_FILE_ERROR);
  EXPECT_EQ(folharo_workbook_file_error(book), error::kDiskFull);
  int16_t file_error = 0;
  EXPECT_EQ(folharo_workbook_close(book, &file_error), FOLHARO_FILE_ERROR);
  EXPECT_EQ(file_error, error::kDiskFull);
  EXPECT_FALSE(files->Exists("book.xls"));
}

}  // namespace
}  // namespace folharo::testing
