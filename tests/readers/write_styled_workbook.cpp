// Writes a workbook of several sheets through folharo::Workbook with every
// style element and sheet feature it offers, for the reader checks
// (expected_workbook.py describes what each sheet holds, for every reader check).
//
//   write-styled-workbook OUT.xls [PASSWORD]    (with PASSWORD: enciphered with it)

#include <cstdio>
#include <string>

#include "folharo/Workbook.hpp"

namespace {

using folharo::Status;

// Counts calls that returned a status other than kOk. Check raises it and carries on, so one run
// reports several failures, and main turns the total into its exit code only at the end.
int failures = 0;

// Prints nothing on success. The std::string built from the message lives until fprintf returns,
// so the pointer from c_str stays valid for the whole call.
void Check(Status status, const char* what) {
  if (status == Status::kOk) return;
  std::fprintf(stderr, "%s: %s\n", what, std::string(folharo::Message(status)).c_str());
  ++failures;
}

// Returns the id even when AddStyle fails. The failure is already counted by then, so the run
// still ends with exit code 1.
folharo::StyleId Add(folharo::Workbook& book, const folharo::Style& style) {
  const auto [status, id] = book.AddStyle(style);
  Check(status, "AddStyle");
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2 before the workbook exists, which keeps it apart from the 1 of a
  // failed workbook call.
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s OUT.xls [PASSWORD]\n", argv[0]);
    return 2;
  }
  using namespace folharo;
  Workbook book;
  Check(book.Open(argv[1]), "Open");
  if (argc == 3) Check(book.SetFilePassword(argv[2]), "SetFilePassword");

  // Designated initialisers must follow the order in which Style declares its fields. A field left
  // out keeps its default, so each style below differs from a plain one only in what it names.
  const StyleId header = Add(book, {.font = {.bold = true, .colour = Colour::Index(Colour::kWhite)},
                                    .horizontal = HorizontalAlignment::kCentre,
                                    .vertical = VerticalAlignment::kCentre,
                                    .bottom = {LineStyle::kMedium, Colour::Index(Colour::kBlack)},
                                    .fill = Colour::Index(Colour::kNavy)});
  // The quotes inside the format make the euro sign literal text: 1234.5 shows as 1,234.50 €.
  const StyleId money = Add(book, {.number_format = {.text = "#,##0.00 \"€\""}});
  const StyleId percent = Add(book, {.number_format = {.text = "0.0%"}});
  // The section after the semicolon formats negative numbers and adds no sign of its own, hence
  // the minus written in it: -3.25 shows as -3.25 in red.
  const StyleId red_negative = Add(book, {.number_format = {.text = "0.00;[Red]-0.00"}});
  const StyleId stamp = Add(book, {.number_format = {.text = "yyyy-mm-dd hh:mm"}});
  const StyleId thousands = Add(book, {.number_format = {.built_in = 3}});
  const StyleId italic_red = Add(book, {.font = {.name = "Times New Roman", .points = 12, .italic = true,
                                                 .colour = Colour::Rgb(0xFF0000)}});
  const StyleId underlined = Add(book, {.font = {.underline = Underline::kSingle}});
  const StyleId double_underlined = Add(book, {.font = {.underline = Underline::kDouble, .strike_out = true}});
  const StyleId wrapped = Add(book, {.vertical = VerticalAlignment::kTop, .wrap = true});
  const StyleId indented = Add(book, {.horizontal = HorizontalAlignment::kLeft, .indent = 2});
  const StyleId rotated = Add(book, {.rotation = 45});
  const StyleId rotated_down = Add(book, {.rotation = -30});
  const StyleId boxed = Add(book, {.left = {LineStyle::kThin, Colour::Index(Colour::kRed)},
                                   .right = {LineStyle::kDashed, Colour::Index(Colour::kBlue)},
                                   .top = {LineStyle::kDotted, Colour::Index(Colour::kGreen)},
                                   .bottom = {LineStyle::kDouble, Colour::Index(Colour::kBlack)}});
  const StyleId thick_hair = Add(book, {.left = {LineStyle::kThick, {}}, .right = {LineStyle::kHair, {}}});
  const StyleId yellow = Add(book, {.fill = Colour::Rgb(0xFFFF00)});

  // Sheet "Styles": one row a style element.
  auto [s1, styles] = book.AddSheet("Styles");
  Check(s1, "AddSheet Styles");
  Check(styles.Text(0, 0, "Element", header), "A1");
  Check(styles.Text(0, 1, "Value", header), "B1");
  struct Row {
    const char* name;
    double value;
    StyleId style;
  };
  const Row rows[] = {
      {"money", 1234.5, money},          {"percent", 0.125, percent},
      {"red negative", -3.25, red_negative}, {"thousands", 1234567, thousands},
      {"italic red", 1, italic_red},     {"underlined", 2, underlined},
      {"double underlined", 3, double_underlined}, {"indented", 4, indented},
      {"rotated", 5, rotated},           {"rotated down", 6, rotated_down},
      {"boxed", 7, boxed},               {"thick hair", 8, thick_hair},
      {"yellow", 9, yellow},
  };
  // Row 0 holds the headers. The 13 entries fill rows 1 to 13 and leave r at 14, from where the
  // wrapped, stamp, date and blank rows follow up to row 17.
  std::uint32_t r = 1;
  for (const Row& row : rows) {
    Check(styles.Text(r, 0, row.name), "name");
    Check(styles.Number(r, 1, row.value, row.style), "value");
    ++r;
  }
  Check(styles.Text(r, 0, "wrapped"), "name");
  Check(styles.Text(r, 1, "a text long enough to wrap over several lines", wrapped), "wrapped");
  Check(styles.SetRowHeight(r, 26), "two lines");  // readers keep a row's stored height: room for the wrap
  ++r;
  Check(styles.Text(r, 0, "stamp"), "name");
  // A leap day with a time of day. In the stamp format the mm after hh means minutes, so it shows
  // as 2024-02-29 13:45.
  Check(styles.Date(r, 1, {2024, 2, 29, 13, 45, 0}, stamp), "stamp");
  ++r;
  Check(styles.Text(r, 0, "date"), "name");
  Check(styles.Date(r, 1, {2001, 1, 15}), "date");
  ++r;
  Check(styles.Text(r, 0, "blank boxed"), "name");
  Check(styles.Blank(r, 1, boxed), "blank");
  Check(styles.SetColumnWidth(0, 0, 20), "width A");
  Check(styles.SetColumnWidth(1, 1, 30), "width B");
  Check(styles.FreezePanes(1, 0), "freeze");

  // Sheet "Values": every kind of cell, an autofilter over its header row, page breaks both ways and a
  // page setup of every field.
  auto [s2, values] = book.AddSheet("Values");
  Check(s2, "AddSheet Values");
  Check(values.Text(0, 0, "Kind", header), "A1");
  Check(values.Text(0, 1, "Cell", header), "B1");
  const char* kinds[] = {"number", "integer", "text", "unicode", "true", "false"};
  // Labels go to rows 1 to 6. The order of kinds must match the rows written by the calls below,
  // and the bound 6 must match its length.
  for (std::uint32_t i = 0; i < 6; ++i) Check(values.Text(i + 1, 0, kinds[i]), "kind");
  Check(values.Number(1, 1, 3.14159), "number");
  Check(values.Number(2, 1, 42), "integer");
  Check(values.Text(3, 1, "Styles"), "text shared with sheet 1");
  // Mixes characters of one to four UTF-8 bytes. The last lies above U+FFFF and takes a surrogate
  // pair in UTF-16.
  Check(values.Text(4, 1, "Café ñ € 日本 𝄞"), "unicode");
  Check(values.Boolean(5, 1, true), "true");
  Check(values.Boolean(6, 1, false), "false");
  const struct {
    const char* name;
    CellError error;
  } errors[] = {{"#NULL!", CellError::kNull}, {"#DIV/0!", CellError::kDivByZero}, {"#VALUE!", CellError::kValue},
                {"#REF!", CellError::kRef},   {"#NAME?", CellError::kName},      {"#NUM!", CellError::kNum},
                {"#N/A", CellError::kNA}};
  // Rows 1 to 6 are taken by the kinds, so the seven errors fill rows 7 to 13.
  r = 7;
  for (const auto& e : errors) {
    Check(values.Text(r, 0, e.name), "error name");
    Check(values.Error(r, 1, e.error), "error");
    ++r;
  }
  Check(values.FreezePanes(1, 1), "freeze both");
  // The last row, 13, is the last error row. Adding a kind or an error moves the end of the data,
  // and this range must move with it.
  Check(values.AutoFilter(0, 0, 13, 1), "autofilter A1:B14");
  // Rows count from 0, so the break falls between the "false" row and the first error row.
  Check(values.PageBreakBeforeRow(7), "break above row 8");
  Check(values.PageBreakBeforeColumn(1), "break left of B");
  PageSetup page;
  page.orientation = Orientation::kLandscape;
  page.paper_size = 9;  // A4
  page.fit_width = 1;
  page.fit_height = 0;
  // The six margins all differ, so a reader that swaps two of them gives a visible mismatch.
  page.left_margin = 0.5;
  page.right_margin = 0.6;
  page.top_margin = 1.2;
  page.bottom_margin = 0.9;
  page.header_margin = 0.4;
  page.footer_margin = 0.35;
  page.header = "&CValues";
  // &L and &R choose the left and right sections, &P is the page number and &N the page count, as
  // in "Page 1 of 2".
  page.footer = "&LFolharo&RPage &P of &N";
  page.first_title_row = 0;
  page.title_row_count = 1;
  page.print_gridlines = true;
  page.centre_horizontally = true;
  Check(values.SetPageSetup(page), "page setup");

  // Sheet "Layout": merges, widths, heights, hidden rows and columns, a page break; protected with the
  // password "folharo"; active.
  auto [s3, layout] = book.AddSheet("Layout");
  Check(s3, "AddSheet Layout");
  Check(layout.Text(0, 0, "Merged header", header), "merged header");
  // Gives the cells the merge will cover, B1 to D1, the same style as A1, including its fill and
  // bottom border.
  for (std::uint32_t c = 1; c < 4; ++c) Check(layout.Blank(0, c, header), "merged blank");
  Check(layout.Merge(0, 0, 0, 3), "merge A1:D1");
  Check(layout.Text(2, 0, "tall merge"), "tall");
  Check(layout.Merge(2, 0, 5, 0), "merge A3:A6");
  // Each number encodes its zero-based place: row 7, column 4 holds 74. Columns start at 1, which
  // keeps the grid out of the merged A3:A6.
  for (std::uint32_t row = 1; row < 10; ++row) {
    for (std::uint32_t c = 1; c < 6; ++c) Check(layout.Number(row, c, row * 10 + c), "grid");
  }
  Check(layout.SetColumnWidth(1, 2, 15), "width B:C");
  // Column 4 and, below, row 7 already hold grid numbers, so hidden cells with contents are part
  // of the output.
  Check(layout.HideColumns(4, 4), "hide E");
  Check(layout.SetRowHeight(1, 30), "height 2");
  Check(layout.HideRow(7), "hide 8");
  Check(layout.FreezePanes(0, 1), "freeze column");
  Check(layout.PageBreakBeforeRow(5), "break above row 6");
  // This sheet password is set on every run, whether or not a file password was given.
  Check(layout.Protect("folharo"), "protect");
  Check(layout.Activate(), "activate");

  // Sheet "Empty" has no cells.
  auto [s4, empty] = book.AddSheet("Empty");
  Check(s4, "AddSheet Empty");

  // Close must come before the exit code is worked out, so that a failure in it counts too.
  Check(book.Close(), "Close");
  return failures == 0 ? 0 : 1;
}
