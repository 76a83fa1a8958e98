// Formula cells through the C interface: the same cells as through
// folharo::Workbook give the same bytes, and a refused formula's reason, cell
// and position come back through folharo_workbook_formula_error.

#include <gtest/gtest.h>

#include <string>

#include "folharo/Workbook.hpp"
#include "folharo/folharo.h"
#include "support/biff8_stream.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

// Two helpers each build a workbook with an empty Data sheet and a Calc sheet of five formulas,
// then return the bytes of the closed file. The first test compares the two results and counts
// records in one of them, so a cell added to one helper must be added to the other. The second
// test keeps one workbook open through a run of refusals: a formula that does not parse, or names
// an unknown sheet, replaces the error the workbook remembers, while the bad arguments tried after
// it leave that error as it was.
Bytes WriteThroughCpp(const std::string& path) {
  Workbook book;
  EXPECT_EQ(book.Open(path), Status::kOk);
  const StyleId bold = book.AddStyle({.font = {.bold = true}}).style;
  EXPECT_EQ(book.AddSheet("Data").status, Status::kOk);
  Sheet sheet = book.AddSheet("Calc").sheet;
  EXPECT_EQ(sheet.Formula(0, 0, "=SUM(Data!A1:A3)"), Status::kOk);
  EXPECT_EQ(sheet.Formula(1, 0, "=1/4", bold, 0.25), Status::kOk);
  EXPECT_EQ(sheet.Formula(2, 0, "=\"a\"&\"b\"", {}, std::string("ab")), Status::kOk);
  EXPECT_EQ(sheet.Formula(3, 0, "=1<2", {}, true), Status::kOk);
  EXPECT_EQ(sheet.Formula(4, 0, "=NA()", {}, CellError::kNA), Status::kOk);
  EXPECT_EQ(book.Close(), Status::kOk);
  return ReadFile(path);
}

// Follows WriteThroughCpp step by step; sheets, styles and cells must keep the same order and
// values, or the byte comparison fails.
Bytes WriteThroughC(const std::string& path) {
  folharo_workbook* book = nullptr;
  EXPECT_EQ(folharo_workbook_open(path.c_str(), &book, nullptr), FOLHARO_OK);
  folharo_style* style = folharo_style_new();
  folharo_style_set_bold(style, 1);
  folharo_style_id bold = FOLHARO_DEFAULT_STYLE;
  EXPECT_EQ(folharo_workbook_add_style(book, style, &bold), FOLHARO_OK);
  // The handle can go as soon as the style is added: the workbook needs only the id, which is used
  // for a cell further down.
  folharo_style_free(style);
  folharo_sheet *data = nullptr, *sheet = nullptr;
  // Data holds no cells, but it must exist before the SUM formula names it; an unknown sheet name
  // is refused, as the next test shows.
  EXPECT_EQ(folharo_workbook_add_sheet(book, "Data", &data), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_add_sheet(book, "Calc", &sheet), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_formula(sheet, 0, 0, "=SUM(Data!A1:A3)", FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  // The C calls take the stored result before the style, the C++ ones after it.
  EXPECT_EQ(folharo_sheet_formula_number(sheet, 1, 0, "=1/4", 0.25, bold), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_formula_text(sheet, 2, 0, "=\"a\"&\"b\"", "ab", FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  // 7 has to give the same bytes as the C++ true, so a nonzero flag may not reach the file as
  // passed.
  EXPECT_EQ(folharo_sheet_formula_boolean(sheet, 3, 0, "=1<2", 7, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_formula_error(sheet, 4, 0, "=NA()", FOLHARO_CELL_ERROR_NA, FOLHARO_DEFAULT_STYLE),
            FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_close(book, nullptr), FOLHARO_OK);
  return ReadFile(path);
}

TEST(CFormula, WritesTheSameCellsAsTheCppInterface) {
  TempFolder folder;
  const Bytes cpp = WriteThroughCpp(Utf8(folder / "cpp.xls"));
  const Bytes c = WriteThroughC(Utf8(folder / "c.xls"));
  // Two empty results would compare equal, so this must hold before the comparison means anything.
  ASSERT_FALSE(cpp.empty());
  EXPECT_TRUE(c == cpp) << "C " << c.size() << " bytes, C++ " << cpp.size() << " bytes";
  // Not two equal mistakes: five formulas, one STRING, one EXTERNSHEET.
  const std::vector<biff8::Record> records = biff8::Records(biff8::WorkbookStream(c), nullptr, 3);
  EXPECT_EQ(biff8::Count(records, 0x0006), 5u);
  // Of the five results only "ab" is text, hence a single STRING record.
  EXPECT_EQ(biff8::Count(records, 0x0207), 1u);
  EXPECT_EQ(biff8::Count(records, 0x0017), 1u);
}

TEST(CFormula, RefusedFormulaAndArguments) {
  TempFolder folder;
  const std::string path = Utf8(folder / "refused.xls");
  folharo_workbook* book = nullptr;
  ASSERT_EQ(folharo_workbook_open(path.c_str(), &book, nullptr), FOLHARO_OK);
  folharo_sheet* sheet = nullptr;
  ASSERT_EQ(folharo_workbook_add_sheet(book, "Sheet1", &sheet), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_formula_error(book, nullptr, nullptr, nullptr), nullptr);  // none refused yet

  EXPECT_EQ(folharo_sheet_formula(sheet, 6, 2, "=SUM(A1", FOLHARO_DEFAULT_STYLE), FOLHARO_INVALID_FORMULA);
  uint32_t row = 0, column = 0;
  size_t position = 0;
  const char* reason = folharo_workbook_formula_error(book, &row, &column, &position);
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, "the ( after SUM is never closed");
  EXPECT_EQ(row, 6u);
  EXPECT_EQ(column, 2u);
  // Counting the = as 1, position 5 is the open parenthesis that the reason speaks of.
  EXPECT_EQ(position, 5u);
  EXPECT_STREQ(folharo_status_message(FOLHARO_INVALID_FORMULA),
               "the formula cannot be encoded (see last_formula_error())");
  EXPECT_EQ(folharo_sheet_formula_text(sheet, 0, 1, "=Other!A1", "x", FOLHARO_DEFAULT_STYLE), FOLHARO_INVALID_FORMULA);
  EXPECT_STREQ(folharo_workbook_formula_error(book, nullptr, nullptr, nullptr),
               "the workbook has no sheet named 'Other'");

  EXPECT_EQ(folharo_sheet_formula(sheet, 0, 0, nullptr, FOLHARO_DEFAULT_STYLE), FOLHARO_NULL_ARGUMENT);
  EXPECT_EQ(folharo_sheet_formula(nullptr, 0, 0, "=1", FOLHARO_DEFAULT_STYLE), FOLHARO_NULL_ARGUMENT);
  EXPECT_EQ(folharo_sheet_formula_text(sheet, 0, 0, "=1", nullptr, FOLHARO_DEFAULT_STYLE), FOLHARO_NULL_ARGUMENT);
  // This workbook never gave out a style id 99.
  EXPECT_EQ(folharo_sheet_formula(sheet, 0, 0, "=1", 99), FOLHARO_UNKNOWN_STYLE);
  EXPECT_EQ(folharo_sheet_formula_error(sheet, 0, 0, "=1", 3, FOLHARO_DEFAULT_STYLE), FOLHARO_OUT_OF_RANGE);
  // Cut down to one byte, 0x12A would become 0x2A, the BIFF code of #N/A, so the whole value must
  // be checked.
  EXPECT_EQ(folharo_sheet_formula_error(sheet, 0, 0, "=1", 0x12A, FOLHARO_DEFAULT_STYLE), FOLHARO_OUT_OF_RANGE);
  EXPECT_EQ(folharo_sheet_formula_number(sheet, 0, 0, "=1", 1.0 / 0.0, FOLHARO_DEFAULT_STYLE), FOLHARO_OUT_OF_RANGE);
  // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it.
  EXPECT_EQ(folharo_sheet_formula_text(sheet, 0, 0, "=1", "\xC3\x28", FOLHARO_DEFAULT_STYLE), FOLHARO_INVALID_TEXT);
  EXPECT_EQ(folharo_workbook_formula_error(nullptr, &row, &column, &position), nullptr);
  // The last refusal is still the one the workbook reports.
  EXPECT_STREQ(folharo_workbook_formula_error(book, nullptr, nullptr, nullptr),
               "the workbook has no sheet named 'Other'");
  EXPECT_EQ(folharo_workbook_close(book, nullptr), FOLHARO_OK);
}

}  // namespace
}  // namespace folharo::testing
