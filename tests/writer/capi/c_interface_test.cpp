// The C interface (folharo.h), used from C++ as a binding would: the same
// workbook through the C and the C++ interface gives the same bytes, result
// codes and their names, null handles and pointers, and clsExcelFile's
// operations through their C names.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "folharo/Workbook.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/folharo.h"
#include "support/biff8_stream.hpp"
#include "support/temp_folder.hpp"

namespace folharo::testing {
namespace {

// The styles and cells of both sheets, written once through each interface.
Bytes WriteThroughCpp(const std::string& path) {
  Workbook book;
  EXPECT_EQ(book.Open(path), Status::kOk);
  Style heading;
  heading.font = {.name = "Verdana", .points = 12, .bold = true, .italic = true, .underline = Underline::kDouble,
                  .strike_out = true, .colour = Colour::Index(Colour::kNavy)};
  heading.horizontal = HorizontalAlignment::kCentreAcrossSelection;
  heading.vertical = VerticalAlignment::kCentre;
  heading.wrap = true;
  heading.rotation = -45;
  // The C side reaches the same borders another way: it sets all four edges to dashed red, then
  // replaces top and bottom.
  heading.left = heading.right = {.style = LineStyle::kDashed, .colour = Colour::Index(Colour::kRed)};
  // An empty colour here must mean the same as FOLHARO_COLOUR_AUTOMATIC in the C helper.
  heading.top = {.style = LineStyle::kHair, .colour = {}};
  heading.bottom = {.style = LineStyle::kDouble, .colour = Colour::Rgb(0x00FF00)};
  heading.fill = Colour::Index(Colour::kLightYellow);
  Style amount;
  // The C helper sets index 10 before this text, so its text setter must put the index back to 0
  // for the styles to match.
  amount.number_format = {.built_in = 0, .text = "[Red]-0.00"};
  amount.horizontal = HorizontalAlignment::kRight;
  amount.indent = 3;
  amount.locked = false;
  amount.formula_hidden = true;
  Style percent;
  percent.number_format = {.built_in = 10, .text = {}};
  // The styles are added in the order heading, amount, percent in both helpers. Keep it so, since
  // the comparison covers every byte of the file.
  const StyleId h = book.AddStyle(heading).style;
  const StyleId a = book.AddStyle(amount).style;
  const StyleId p = book.AddStyle(percent).style;

  Sheet first = book.AddSheet("Vendas").sheet;
  EXPECT_EQ(first.Text(0, 0, "Região", h), Status::kOk);
  EXPECT_EQ(first.Number(1, 1, -12.5, a), Status::kOk);
  EXPECT_EQ(first.Number(1, 2, 0.125, p), Status::kOk);
  EXPECT_EQ(first.Boolean(2, 0, true), Status::kOk);
  EXPECT_EQ(first.Error(2, 1, CellError::kDivByZero), Status::kOk);
  EXPECT_EQ(first.Date(3, 0, {.year = 2001, .month = 1, .day = 15, .hour = 6, .minute = 30, .second = 15}),
            Status::kOk);
  EXPECT_EQ(first.Blank(3, 1, h), Status::kOk);
  EXPECT_EQ(first.SetColumnWidth(0, 2, 14.5), Status::kOk);
  EXPECT_EQ(first.HideColumns(5, 6), Status::kOk);
  EXPECT_EQ(first.SetRowHeight(0, 30), Status::kOk);
  EXPECT_EQ(first.HideRow(7), Status::kOk);
  EXPECT_EQ(first.Merge(0, 0, 0, 2), Status::kOk);
  EXPECT_EQ(first.FreezePanes(1, 1), Status::kOk);
  EXPECT_EQ(first.AutoFilter(0, 0, 3, 2), Status::kOk);
  EXPECT_EQ(first.PageBreakBeforeRow(2), Status::kOk);
  EXPECT_EQ(first.PageBreakBeforeColumn(1), Status::kOk);
  EXPECT_EQ(first.Protect("segredo"), Status::kOk);
  // Fields not set below keep their defaults, so the comparison also checks that
  // folharo_page_setup_init fills in the same ones.
  PageSetup page;
  page.orientation = Orientation::kLandscape;
  page.paper_size = 9;
  page.fit_width = 1;
  page.left_margin = 0.4;
  page.footer_margin = 0.3;
  page.header = "&CVendas";
  page.first_title_row = 0;
  page.title_row_count = 1;
  page.print_gridlines = true;
  page.centre_vertically = true;
  EXPECT_EQ(first.SetPageSetup(page), Status::kOk);
  // Adding a sheet finishes the one before it, so everything for the first sheet has to be written
  // by now.
  Sheet second = book.AddSheet("Custos").sheet;
  // The explicit length 3 keeps the NUL and the b; built from the bare literal, the view would
  // stop after the a.
  EXPECT_EQ(second.Text(0, 0, std::string_view("a\0b", 3)), Status::kOk);
  // The last cell of a sheet: row 65536 and column 256 are refused in RefusedCallsGiveTheirCodes.
  EXPECT_EQ(second.Number(65535, 255, 1), Status::kOk);
  EXPECT_EQ(second.Activate(), Status::kOk);
  EXPECT_EQ(book.Close(), Status::kOk);
  return ReadFile(path);
}

// Writes the workbook of WriteThroughCpp with C calls, at times by a detour: flags other than 1,
// and settings made and then overwritten. The bytes must still match, so these odd values are part
// of the test and should not be tidied away.
Bytes WriteThroughC(const std::string& path) {
  folharo_workbook* book = nullptr;
  // Starts at -1 so that the check for 0 after opening proves the call wrote to it.
  int16_t file_error = -1;
  EXPECT_EQ(folharo_workbook_open(path.c_str(), &book, &file_error), FOLHARO_OK);
  EXPECT_EQ(file_error, 0);
  folharo_style* style = folharo_style_new();
  EXPECT_EQ(folharo_style_set_font(style, "Verdana", 12), FOLHARO_OK);
  // 7 stands in for true: the C++ side has a bool here, so a nonzero flag must end up as plain
  // bold.
  EXPECT_EQ(folharo_style_set_bold(style, 7), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_italic(style, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_underline(style, FOLHARO_UNDERLINE_DOUBLE), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_strike_out(style, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_font_colour(style, FOLHARO_COLOUR_NAVY), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_horizontal(style, FOLHARO_ALIGN_CENTRE_ACROSS_SELECTION), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_vertical(style, FOLHARO_VALIGN_CENTRE), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_wrap(style, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_rotation(style, -45), FOLHARO_OK);
  // All edges come first because a later call replaces an earlier one for the edges it names.
  // After the next two calls only left and right are still dashed red; the other way round, this
  // call would wipe out the hair and double lines.
  EXPECT_EQ(folharo_style_set_border(style, FOLHARO_EDGE_ALL, FOLHARO_LINE_DASHED, FOLHARO_COLOUR_RED), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_border(style, FOLHARO_EDGE_TOP, FOLHARO_LINE_HAIR, FOLHARO_COLOUR_AUTOMATIC),
            FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_border(style, FOLHARO_EDGE_BOTTOM, FOLHARO_LINE_DOUBLE, folharo_colour_from_rgb(0x00FF00)),
            FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_fill(style, FOLHARO_COLOUR_LIGHT_YELLOW), FOLHARO_OK);
  folharo_style_id h = 0, a = 0, p = 0;
  EXPECT_EQ(folharo_workbook_add_style(book, style, &h), FOLHARO_OK);
  // Each of the three styles starts from a fresh handle. Reusing this one would carry the Verdana
  // font, borders and fill into the amount style, which has none of them in the C++ helper.
  folharo_style_free(style);

  style = folharo_style_new();
  // Set only to be overridden: the text on the next line must win and leave no trace of index 10.
  // The percent style below tries the opposite order.
  EXPECT_EQ(folharo_style_set_number_format_index(style, 10), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_number_format(style, "[Red]-0.00"), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_horizontal(style, FOLHARO_ALIGN_RIGHT), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_indent(style, 3), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_locked(style, 0), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_formula_hidden(style, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_add_style(book, style, &a), FOLHARO_OK);
  folharo_style_free(style);

  style = folharo_style_new();
  EXPECT_EQ(folharo_style_set_number_format(style, "0.00"), FOLHARO_OK);
  EXPECT_EQ(folharo_style_set_number_format_index(style, 10), FOLHARO_OK);  // clears the text
  EXPECT_EQ(folharo_workbook_add_style(book, style, &p), FOLHARO_OK);
  folharo_style_free(style);

  folharo_sheet* first = nullptr;
  folharo_sheet* second = nullptr;
  EXPECT_EQ(folharo_workbook_add_sheet(book, "Vendas", &first), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_text(first, 0, 0, "Região", h), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_number(first, 1, 1, -12.5, a), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_number(first, 1, 2, 0.125, p), FOLHARO_OK);
  // -1, the usual true of Visual Basic, must be stored as the C++ true is.
  EXPECT_EQ(folharo_sheet_boolean(first, 2, 0, -1, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_error(first, 2, 1, FOLHARO_CELL_ERROR_DIV0, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_date(first, 3, 0, 2001, 1, 15, 6, 30, 15, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_blank(first, 3, 1, h), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_set_column_width(first, 0, 2, 14.5), FOLHARO_OK);
  // The last argument is the flag that hides; the C++ HideColumns call is made without one. The
  // same goes for folharo_sheet_hide_row below.
  EXPECT_EQ(folharo_sheet_hide_columns(first, 5, 6, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_set_row_height(first, 0, 30), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_hide_row(first, 7, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_merge(first, 0, 0, 0, 2), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_freeze_panes(first, 1, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_autofilter(first, 0, 0, 3, 2), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_page_break_before_row(first, 2), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_page_break_before_column(first, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_protect(first, "segredo"), FOLHARO_OK);
  folharo_page_setup page;
  // The struct lives on the stack with no values of its own, so init must run before the fields
  // are set; the ones left alone below would otherwise be garbage.
  folharo_page_setup_init(&page);
  page.orientation = FOLHARO_LANDSCAPE;
  page.paper_size = 9;
  page.fit_width = 1;
  page.left_margin = 0.4;
  page.footer_margin = 0.3;
  page.header = "&CVendas";
  page.first_title_row = 0;
  page.title_row_count = 1;
  page.print_gridlines = 1;
  // 2 is one more nonzero flag that has to match a C++ true.
  page.centre_vertically = 2;
  EXPECT_EQ(folharo_sheet_set_page_setup(first, &page), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_add_sheet(book, "Custos", &second), FOLHARO_OK);
  // The length decides, not the terminator: 3 takes a, NUL and b, and leaves out the rest of the
  // literal.
  EXPECT_EQ(folharo_sheet_text_n(second, 0, 0, "a\0b and more", 3, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_number(second, 65535, 255, 1, FOLHARO_DEFAULT_STYLE), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_activate(second), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_close(book, &file_error), FOLHARO_OK);
  EXPECT_EQ(file_error, 0);
  // Read only after the close, which completes the file.
  return ReadFile(path);
}

TEST(CInterface, WritesTheSameWorkbookAsTheCppInterface) {
  TempFolder folder;
  const Bytes cpp = WriteThroughCpp(Utf8(folder / "cpp.xls"));
  const Bytes c = WriteThroughC(Utf8(folder / "c.xls"));
  // Guards against both helpers failing alike, since two empty byte strings are equal.
  ASSERT_FALSE(cpp.empty());
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the content of two
  // whole files.
  EXPECT_TRUE(c == cpp) << "C " << c.size() << " bytes, C++ " << cpp.size() << " bytes";

  // Not two equal mistakes: the cells are where both interfaces put them.
  const std::vector<biff8::Record> records = biff8::Records(biff8::WorkbookStream(c), nullptr, 3);
  const biff8::SharedStringTable sst = biff8::ReadSst(records);
  // Only the two text cells put strings in the table; numbers, the boolean, the error, the date
  // and the blank cell add none.
  ASSERT_EQ(sst.strings.size(), 2u);
  EXPECT_EQ(sst.strings[0], "Região");
  EXPECT_EQ(sst.strings[1], std::string("a\0b", 3));
  EXPECT_EQ(biff8::Count(records, 0x0085), 2u);  // BOUNDSHEET
  EXPECT_EQ(biff8::Count(records, 0x00E5), 1u);  // MERGEDCELLS
  EXPECT_EQ(biff8::Count(records, 0x0041), 1u);  // PANE
  EXPECT_EQ(biff8::Count(records, 0x0018), 2u);  // NAME: Print_Titles and _FilterDatabase
  EXPECT_EQ(biff8::Count(records, 0x009D), 1u);  // AUTOFILTERINFO
  EXPECT_EQ(biff8::Count(records, 0x001A), 1u);  // VERTICALPAGEBREAKS
  // Index 1 asks for the second PASSWORD record, as Find counts matches from 0.
  const biff8::Record* password = biff8::Find(records, 0x0013, 1);  // the globals' PASSWORD is the first
  // The pointer is dereferenced next, so a missing record has to end the test here.
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(biff8::U16(password->body, 0), 0xE906);  // "segredo"
  const biff8::Record* setup = biff8::Find(records, 0x00A1);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(biff8::U16(setup->body, 0), 9);        // A4
  // The bit with value 2 is set for portrait, so landscape shows as 0.
  EXPECT_EQ(biff8::U16(setup->body, 10) & 2, 0);   // landscape
}

TEST(CInterface, StyleIdsAreSharedByEqualStylesAndBelongToTheirWorkbook) {
  TempFolder folder;
  folharo_workbook* book = nullptr;
  ASSERT_EQ(folharo_workbook_open(Utf8(folder / "ids.xls").c_str(), &book, nullptr), FOLHARO_OK);
  folharo_style* style = folharo_style_new();
  // plain starts at 99 so that finding the default id in it proves the call stored one.
  folharo_style_id plain = 99, bold = 0, bold_again = 0, italic = 0;
  EXPECT_EQ(folharo_workbook_add_style(book, style, &plain), FOLHARO_OK);  // the default cell format
  EXPECT_EQ(plain, FOLHARO_DEFAULT_STYLE);
  EXPECT_EQ(folharo_style_set_bold(style, 1), FOLHARO_OK);
  // The id stands for the style as it is at this moment. The handle stays open and is changed
  // further, yet bold keeps meaning bold alone.
  EXPECT_EQ(folharo_workbook_add_style(book, style, &bold), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_add_style(book, style, &bold_again), FOLHARO_OK);
  // Italic comes on top of bold on the same handle, so the third style is bold and italic, and
  // needs an id of its own.
  EXPECT_EQ(folharo_style_set_italic(style, 1), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_add_style(book, style, &italic), FOLHARO_OK);
  EXPECT_NE(bold, FOLHARO_DEFAULT_STYLE);
  EXPECT_EQ(bold, bold_again);
  EXPECT_NE(italic, bold);

  // A refused style leaves the default id behind.
  EXPECT_EQ(folharo_style_set_font(style, "", 10), FOLHARO_OK);
  // Starts at 5 so that the default id below must have been written by the refused call. The font
  // setter accepted the empty name; it is adding the style to the workbook that checks it.
  folharo_style_id refused = 5;
  EXPECT_EQ(folharo_workbook_add_style(book, style, &refused), FOLHARO_INVALID_TEXT);
  EXPECT_EQ(refused, FOLHARO_DEFAULT_STYLE);
  // The name is valid again, which leaves the size of 500 as the only reason for the refusal, now
  // with the range code.
  EXPECT_EQ(folharo_style_set_font(style, "Arial", 500), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_add_style(book, style, &refused), FOLHARO_OUT_OF_RANGE);
  folharo_style_free(style);

  folharo_sheet* sheet = nullptr;
  ASSERT_EQ(folharo_workbook_add_sheet(book, "S", &sheet), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_number(sheet, 0, 0, 1, italic), FOLHARO_OK);
  // italic is the last id this workbook gave out, so the next number up belongs to no style.
  EXPECT_EQ(folharo_sheet_number(sheet, 0, 1, 1, italic + 1), FOLHARO_UNKNOWN_STYLE);
  // A blank cell has nothing but its style, and the id is checked there too, up to the largest
  // 32-bit value.
  EXPECT_EQ(folharo_sheet_blank(sheet, 0, 2, 0xFFFFFFFFu), FOLHARO_UNKNOWN_STYLE);
  EXPECT_EQ(folharo_workbook_close(book, nullptr), FOLHARO_OK);
}

TEST(CInterface, RefusedCallsGiveTheirCodes) {
  TempFolder folder;
  folharo_workbook* book = nullptr;
  ASSERT_EQ(folharo_workbook_open(Utf8(folder / "refused.xls").c_str(), &book, nullptr), FOLHARO_OK);
  folharo_style* style = folharo_style_new();
  folharo_style_id id = 0;
  folharo_sheet* sheet = nullptr;
  folharo_sheet* other = nullptr;

  // The sheet pointer must still be null after the refusal. The next call then uses the same
  // variable for the sheet that the cases work on.
  EXPECT_EQ(folharo_workbook_add_sheet(book, "", &sheet), FOLHARO_INVALID_SHEET_NAME);
  EXPECT_EQ(sheet, nullptr);
  ASSERT_EQ(folharo_workbook_add_sheet(book, "Dados", &sheet), FOLHARO_OK);
  // One row of the table: a label for the failure message, the code the call returned and the code
  // it should return.
  struct Case {
    const char* call;
    folharo_status got, expected;
  };
  // The calls run while the array is being filled, from top to bottom, so the order of rows
  // matters. The 16-character password is refused and must not count as set, the next one is
  // accepted, and only then is another refused as a second. Likewise "DADOS" is a duplicate
  // because "Dados" was added above, which shows that names are compared without regard to case.
  const Case cases[] = {
      {"set_file_password(NULL password)", folharo_workbook_set_file_password(book, nullptr), FOLHARO_NULL_ARGUMENT},
      {"set_file_password(NULL book)", folharo_workbook_set_file_password(nullptr, "x"), FOLHARO_NULL_ARGUMENT},
      {"set_file_password(16 characters)", folharo_workbook_set_file_password(book, "sixteen chars..."),
       FOLHARO_INVALID_TEXT},
      {"set_file_password", folharo_workbook_set_file_password(book, "secret"), FOLHARO_OK},
      {"set_file_password(a second)", folharo_workbook_set_file_password(book, "again"), FOLHARO_INVALID_ARGUMENT},
      {"duplicate name", folharo_workbook_add_sheet(book, "DADOS", &other), FOLHARO_DUPLICATE_SHEET_NAME},
      {"row past the sheet", folharo_sheet_number(sheet, 65536, 0, 1, 0), FOLHARO_OUT_OF_RANGE},
      {"column past the sheet", folharo_sheet_text(sheet, 0, 256, "x", 0), FOLHARO_OUT_OF_RANGE},
      {"malformed UTF-8", folharo_sheet_text(sheet, 0, 0, "\xC3\x28", 0), FOLHARO_INVALID_TEXT},
      {"no such cell error", folharo_sheet_error(sheet, 0, 0, 3, 0), FOLHARO_OUT_OF_RANGE},
      {"one-cell merge", folharo_sheet_merge(sheet, 1, 1, 1, 1), FOLHARO_INVALID_ARGUMENT},
      {"autofilter past the columns", folharo_sheet_autofilter(sheet, 0, 0, 5, 256), FOLHARO_OUT_OF_RANGE},
      {"break above row 0", folharo_sheet_page_break_before_row(sheet, 0), FOLHARO_OUT_OF_RANGE},
      {"break left of column 0", folharo_sheet_page_break_before_column(sheet, 0), FOLHARO_OUT_OF_RANGE},
      {"password outside Windows-1252", folharo_sheet_protect(sheet, "密码"), FOLHARO_INVALID_TEXT},
      {"null page setup", folharo_sheet_set_page_setup(sheet, nullptr), FOLHARO_NULL_ARGUMENT},
      {"bad date", folharo_sheet_date(sheet, 0, 0, 2023, 2, 29, 0, 0, 0, 0), FOLHARO_OUT_OF_RANGE},
      {"underline 3", folharo_style_set_underline(style, 3), FOLHARO_OUT_OF_RANGE},
      {"colour 7", folharo_style_set_font_colour(style, 7), FOLHARO_OUT_OF_RANGE},
      {"colour 64", folharo_style_set_fill(style, 64), FOLHARO_OUT_OF_RANGE},
      {"alignment 8", folharo_style_set_horizontal(style, 8), FOLHARO_OUT_OF_RANGE},
      {"vertical -1", folharo_style_set_vertical(style, -1), FOLHARO_OUT_OF_RANGE},
      {"indent 16", folharo_style_set_indent(style, 16), FOLHARO_OUT_OF_RANGE},
      {"rotation 91", folharo_style_set_rotation(style, 91), FOLHARO_OUT_OF_RANGE},
      {"no edge", folharo_style_set_border(style, 0, FOLHARO_LINE_THIN, 0), FOLHARO_OUT_OF_RANGE},
      {"line 8", folharo_style_set_border(style, FOLHARO_EDGE_TOP, 8, 0), FOLHARO_OUT_OF_RANGE},
      {"format -1", folharo_style_set_number_format_index(style, -1), FOLHARO_OUT_OF_RANGE},
      {"null workbook", folharo_workbook_add_sheet(nullptr, "x", &other), FOLHARO_NULL_ARGUMENT},
      {"null name", folharo_workbook_add_sheet(book, nullptr, &other), FOLHARO_NULL_ARGUMENT},
      {"null out", folharo_workbook_add_sheet(book, "x", nullptr), FOLHARO_NULL_ARGUMENT},
      {"null style", folharo_workbook_add_style(book, nullptr, &id), FOLHARO_NULL_ARGUMENT},
      {"null id", folharo_workbook_add_style(book, style, nullptr), FOLHARO_NULL_ARGUMENT},
      {"null sheet", folharo_sheet_activate(nullptr), FOLHARO_NULL_ARGUMENT},
      {"null text", folharo_sheet_text(sheet, 0, 0, nullptr, 0), FOLHARO_NULL_ARGUMENT},
      {"null text of a length", folharo_sheet_text_n(sheet, 0, 0, nullptr, 1, 0), FOLHARO_NULL_ARGUMENT},
      {"null style handle", folharo_style_set_bold(nullptr, 1), FOLHARO_NULL_ARGUMENT},
      {"null font name", folharo_style_set_font(style, nullptr, 10), FOLHARO_NULL_ARGUMENT},
      {"null format", folharo_style_set_number_format(style, nullptr), FOLHARO_NULL_ARGUMENT},
      {"null close", folharo_workbook_close(nullptr, nullptr), FOLHARO_NULL_ARGUMENT},
  };
  // The results are compared only after every call has been made; the label tells which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.call;
  // Four of the calls were given other as their out pointer, and none of them may leave a sheet in
  // it.
  EXPECT_EQ(other, nullptr);
  folharo_page_setup page;
  folharo_page_setup_init(&page);
  // Neither portrait nor landscape.
  page.orientation = 2;
  EXPECT_EQ(folharo_sheet_set_page_setup(sheet, &page), FOLHARO_OUT_OF_RANGE);
  // Back to a valid orientation, so that the malformed UTF-8 in the footer is the only thing left
  // to refuse.
  page.orientation = FOLHARO_PORTRAIT;
  page.footer = "\xC3\x28";
  EXPECT_EQ(folharo_sheet_set_page_setup(sheet, &page), FOLHARO_INVALID_TEXT);
  // A refused call changed nothing: the sheet is still current and the style still the default.
  EXPECT_EQ(folharo_sheet_text_n(sheet, 0, 0, nullptr, 0, 0), FOLHARO_OK);
  // Getting the default id shows that the refused setters in the table left the style untouched;
  // one changed property would have given another id.
  EXPECT_EQ(folharo_workbook_add_style(book, style, &id), FOLHARO_OK);
  EXPECT_EQ(id, FOLHARO_DEFAULT_STYLE);
  folharo_style_free(style);
  // Adding this sheet ends the writing of cells to the first one. The number below is therefore
  // refused, but the finished sheet can still be made the active one.
  EXPECT_EQ(folharo_workbook_add_sheet(book, "Outra", &other), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_number(sheet, 0, 0, 1, 0), FOLHARO_SHEET_FINISHED);
  EXPECT_EQ(folharo_sheet_activate(sheet), FOLHARO_OK);
  EXPECT_EQ(folharo_workbook_close(book, nullptr), FOLHARO_OK);
}

TEST(CInterface, OpenFailuresLeaveNoHandleAndNameTheFileError) {
  TempFolder folder;
  // Starts as a non-null pointer to something that is no workbook, since a null start could not
  // show that the failed open stores null.
  folharo_workbook* book = reinterpret_cast<folharo_workbook*>(&folder);  // must be overwritten
  int16_t file_error = 0;
  // The folder "missing" does not exist, so the file cannot be created in it.
  EXPECT_EQ(folharo_workbook_open(Utf8(folder / "missing" / "x.xls").c_str(), &book, &file_error),
            FOLHARO_FILE_ERROR);
  EXPECT_EQ(book, nullptr);
  EXPECT_NE(file_error, 0);
  // The code must have a message other than the one 9999 gets, so a failure to open is reported
  // with a text that tells something.
  EXPECT_STRNE(folharo_error_message(file_error), folharo_error_message(9999));
  EXPECT_EQ(folharo_workbook_open(nullptr, &book, &file_error), FOLHARO_NULL_ARGUMENT);
  // file_error still held the nonzero code of the failed open, so 0 here means that the call
  // resets it even when it refuses its arguments.
  EXPECT_EQ(file_error, 0);
  EXPECT_EQ(folharo_workbook_open("x.xls", nullptr, nullptr), FOLHARO_NULL_ARGUMENT);
  // Passing null has to be harmless, so that cleanup code may discard without testing the handle
  // first.
  folharo_workbook_discard(nullptr);
}

TEST(CInterface, DiscardWritesNothing) {
  TempFolder folder;
  folharo_workbook* book = nullptr;
  ASSERT_EQ(folharo_workbook_open(Utf8(folder / "gone.xls").c_str(), &book, nullptr), FOLHARO_OK);
  folharo_sheet* sheet = nullptr;
  ASSERT_EQ(folharo_workbook_add_sheet(book, "S", &sheet), FOLHARO_OK);
  EXPECT_EQ(folharo_sheet_number(sheet, 0, 0, 1, 0), FOLHARO_OK);
  // Takes the place of close and ends the life of the handle; neither book nor sheet is used after
  // it.
  folharo_workbook_discard(book);
  // Checks the whole folder and not just gone.xls, so a temporary file left behind there would
  // fail the test as well.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(CInterface, EveryCodeHasItsOwnName) {
  std::set<std::string> names;
  // Relies on the codes running without a gap from FOLHARO_OK to FOLHARO_WORKBOOK_TOO_LARGE. A
  // code added after the last one is not visited until this bound is moved, and the unknown-code
  // check below would then fail.
  for (folharo_status code = FOLHARO_OK; code <= FOLHARO_WORKBOOK_TOO_LARGE; ++code) {
    const char* name = folharo_status_message(code);
    // A std::string must not be built from a null pointer, so this has to stop the test before the
    // insert.
    ASSERT_NE(name, nullptr);
    // insert reports false in second when the name is already in the set, that is, when two codes
    // share a message.
    EXPECT_TRUE(names.insert(name).second) << code << ": " << name;
  }
  // Ties the C numbering to the C++ enum at one code in the middle, and below at the last one; a
  // code inserted on one side only would shift them apart.
  EXPECT_EQ(std::string(folharo_status_message(FOLHARO_DUPLICATE_SHEET_NAME)),
            Message(Status::kDuplicateSheetName));
  EXPECT_STREQ(folharo_status_message(-1), "unknown result code");
  // One past the last code, as -1 is one before the first: both ends fall back to the same text.
  EXPECT_STREQ(folharo_status_message(FOLHARO_WORKBOOK_TOO_LARGE + 1), "unknown result code");
  EXPECT_EQ(std::string(folharo_status_message(FOLHARO_WORKBOOK_TOO_LARGE)), Message(Status::kWorkbookTooLarge));
  EXPECT_STREQ(folharo_error_message(FOLHARO_ERROR_OVERFLOW), "Overflow");
  EXPECT_STREQ(folharo_version(), FOLHARO_TEST_PROJECT_VERSION);
}

// The same clsExcelFile calls through each interface, in both formats.
TEST(CInterface, ExcelFileMirrorsClsExcelFile) {
  for (const int format : {FOLHARO_FORMAT_BIFF2, FOLHARO_FORMAT_BIFF8}) {
    SCOPED_TRACE(format);
    TempFolder folder;
    // Both writers are open at the same time and get the same calls in step, each with its own
    // file.
    clsExcelFile cpp(format == FOLHARO_FORMAT_BIFF8 ? FileFormat::kBiff8 : FileFormat::kBiff2);
    folharo_excel_file* c = folharo_excel_file_new(format);
    ASSERT_NE(c, nullptr);
    const std::string cpp_path = Utf8(folder / "cpp.xls"), c_path = Utf8(folder / "c.xls");

    std::vector<std::pair<std::int16_t, std::int16_t>> results;  // (C++, C)
    // The two calls are arguments of one call, so C++ does not fix which of them runs first. That
    // is harmless as they use separate writers, but it is why the file numbers are only checked to
    // differ and not for their order.
    const auto both = [&](std::int16_t from_cpp, std::int16_t from_c) { results.emplace_back(from_cpp, from_c); };
    both(cpp.CreateFile(cpp_path), folharo_excel_file_create(c, c_path.c_str()));
    EXPECT_NE(folharo_excel_file_number(c), 0);  // file numbers are shared: the two writers hold two
    EXPECT_NE(folharo_excel_file_number(c), cpp.FileNumber());
    both(cpp.SetFont("Arial", 10, 1), folharo_excel_file_set_font(c, "Arial", 10, 1));
    both(cpp.SetHeader("Página &P"), folharo_excel_file_set_header(c, "Página &P"));
    both(cpp.SetFooter("fim"), folharo_excel_file_set_footer(c, "fim"));
    both(cpp.SetMargin(38, 0.5), folharo_excel_file_set_margin(c, 38, 0.5));
    // SetColumnWidth returns a variant. std::get throws when the variant holds another type, so
    // this also checks that the result is a 16-bit integer.
    both(std::get<std::int16_t>(cpp.SetColumnWidth(1, 2, 20).storage()),
         folharo_excel_file_set_column_width(c, 1, 2, 20));
    both(std::get<std::int16_t>(cpp.SetDefaultRowHeight(15).storage()),
         folharo_excel_file_set_default_row_height(c, 15));
    both(std::get<std::int16_t>(cpp.SetRowHeight(2, 20).storage()), folharo_excel_file_set_row_height(c, 2, 20));
    // For row 0 the C++ result is held as a 32-bit integer, unlike the 16-bit one for row 2, so
    // the other std::get would throw. The C function returns 16 bits in both cases.
    both(std::get<std::int32_t>(cpp.SetRowHeight(0, 20).storage()), folharo_excel_file_set_row_height(c, 0, 20));
    // C++ picks the overload by the type of the value, where C has a function for each type. The
    // C++ call leaves out the last argument, so its default must agree with the 0 passed in C.
    both(cpp.WriteValue(2, 0, 1, 0, 1, 1, "Total"), folharo_excel_file_write_text(c, 2, 0, 1, 0, 1, 1, "Total", 0));
    both(cpp.WriteValue(1, 0, 3, 0, 1, 2, 1234.5, 4),
         folharo_excel_file_write_double(c, 1, 0, 3, 0, 1, 2, 1234.5, 4));
    // The braces give the value its exact type: a plain 42 is an int and would not select the
    // 16-bit overload.
    both(cpp.WriteValue(0, 0, 3, 0, 2, 1, std::int16_t{42}, 3),
         folharo_excel_file_write_int16(c, 0, 0, 3, 0, 2, 1, 42, 3));
    // 70000 is past 32767, the most a 16-bit integer holds, so a cut anywhere on the way would
    // change the cell.
    both(cpp.WriteValue(0, 0, 0, 0, 2, 2, std::int32_t{70000}, 0),
         folharo_excel_file_write_int32(c, 0, 0, 0, 0, 2, 2, 70000, 0));
    both(cpp.WriteValue(1, 0, 0, 0, 3, 1, DynamicValue::FromDate(36906), 12),
         folharo_excel_file_write_date(c, 1, 0, 0, 0, 3, 1, 36906, 12));
    both(cpp.WriteValue(2, 0, 0, 0, 3, 2, DynamicValue{}, 0), folharo_excel_file_write_empty(c, 2, 0, 0, 0, 3, 2, 0));
    // Value type 1 went with the double above and 2 with the text; here type 1 comes with a text
    // that cannot be read as a number.
    both(cpp.WriteValue(1, 0, 0, 0, 4, 1, "not a number"),
         folharo_excel_file_write_text(c, 1, 0, 0, 0, 4, 1, "not a number", 0));
    // Asks for row 0, while the cells above start at row 1.
    both(cpp.WriteValue(2, 0, 0, 0, 0, 1, "x"), folharo_excel_file_write_text(c, 2, 0, 0, 0, 0, 1, "x", 0));
    both(cpp.InsertHorizPageBreak(40), folharo_excel_file_insert_horiz_page_break(c, 40));
    // Inserted after 40 though it comes before it, so both writers have to treat breaks given out
    // of order alike.
    both(cpp.InsertHorizPageBreak(10), folharo_excel_file_insert_horiz_page_break(c, 10));
    // The C++ method is called on its own line and 0 is entered as its result, since only the C
    // function returns a code. The same is done for ProtectSpreadsheet.
    cpp.PrintGridLines(-1);
    both(0, folharo_excel_file_print_grid_lines(c, -1));
    cpp.ProtectSpreadsheet(0);
    both(0, folharo_excel_file_protect_spreadsheet(c, 0));

    int16_t rows[1] = {0};
    // With no buffer and a size of 0 the call only counts, which lets a caller learn how much room
    // to provide.
    EXPECT_EQ(folharo_excel_file_held_page_breaks(c, nullptr, 0), 2u);
    // Still 2 with room for one: the result is the number of breaks held, not the number copied,
    // and the size keeps the call from writing past the array.
    EXPECT_EQ(folharo_excel_file_held_page_breaks(c, rows, 1), 2u);
    EXPECT_EQ(rows[0], cpp.HeldPageBreaks()[0]);
    both(cpp.CloseFile(), folharo_excel_file_close(c));
    both(cpp.CloseFile(), folharo_excel_file_close(c));  // already closed: 52
    // Closing does not release the handle, as the second close above shows, so it needs its own
    // free.
    folharo_excel_file_free(c);

    std::set<std::int16_t> codes;
    for (const auto& [from_cpp, from_c] : results) {
      EXPECT_EQ(from_c, from_cpp);
      codes.insert(from_c);
    }
    // The set must match exactly: a refusal that stopped happening, or a new code, fails here even
    // when both interfaces agree on it.
    EXPECT_EQ(codes, (std::set<std::int16_t>{0, 6, 13, 52}));  // the refusals above did happen
    // Equal codes alone could hide different output, so the closed files are compared too, once
    // for each format.
    EXPECT_EQ(ReadFile(c_path), ReadFile(cpp_path));
  }
}

TEST(CInterface, ExcelFileRefusesNullHandlesAndTexts) {
  // 2 is not one of the two format constants, and the refusal shows as a null handle because there
  // is no code to return.
  EXPECT_EQ(folharo_excel_file_new(2), nullptr);
  folharo_excel_file* file = folharo_excel_file_new(FOLHARO_FORMAT_BIFF2);
  ASSERT_NE(file, nullptr);
  // Covers null handles as well as null texts on a valid handle; one code answers for both.
  const std::int16_t results[] = {
      folharo_excel_file_create(nullptr, "x.xls"),
      folharo_excel_file_create(file, nullptr),
      folharo_excel_file_close(nullptr),
      folharo_excel_file_write_text(file, 2, 0, 0, 0, 1, 1, nullptr, 0),
      folharo_excel_file_set_font(file, nullptr, 10, 0),
      folharo_excel_file_set_header(file, nullptr),
      folharo_excel_file_set_file_password(file, nullptr),
      folharo_excel_file_print_grid_lines(nullptr, -1),
      folharo_excel_file_write_default_formats(nullptr),
  };
  for (const std::int16_t result : results) EXPECT_EQ(result, FOLHARO_ERROR_INVALID_CALL);
  EXPECT_EQ(folharo_excel_file_number(nullptr), 0);
  // These two functions return a number or a count and not a code, so for a null handle they give
  // 0.
  EXPECT_EQ(folharo_excel_file_held_page_breaks(nullptr, nullptr, 0), 0u);
  // The create call with a null path was refused, and must not have left the writer holding a file
  // number.
  EXPECT_EQ(folharo_excel_file_number(file), 0);  // nothing was created
  // Gives 0 here, while closing a second time after a real file gives 52, as the test above
  // records.
  EXPECT_EQ(folharo_excel_file_close(file), 0);   // a writer that never opened a file
  folharo_excel_file_free(file);
  // Freeing null must do nothing, as with free in C.
  folharo_excel_file_free(nullptr);
}

}  // namespace
}  // namespace folharo::testing
