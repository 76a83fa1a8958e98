// folharo::Workbook written into memory and read back: sheet names, styles
// and their limits, several sheets with shared strings, and failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folharo/Workbook.hpp"
#include "folharo/errors.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

using biff8::Count;
using biff8::U16;
using biff8::U32;

// Read() takes its file from this path, so a test that reads back through it must save its
// workbook here.
constexpr const char* kPath = "book.xls";

// The records of a workbook of `sheets` sheets, split into its substreams.
struct ReadBook {
  // The flat list serves checks that need the globals and the sheets together, such as reading the
  // SST or matching its strings with the cells.
  std::vector<biff8::Record> all;
  // With the globals at 0, sheet s, counted from 1, is at index s.
  std::vector<std::vector<biff8::Record>> substreams;  // globals first
};

// Splits the stream at each BOF, which becomes the first record of its substream. `sheets` must be
// the true count, as one substream more, the globals, is asked of Records.
ReadBook Read(const MemoryFileSystem& files, int sheets) {
  ReadBook book;
  bool padded = false;
  book.all = biff8::Records(biff8::WorkbookStream(files.Contents(kPath)), &padded, sheets + 1);
  EXPECT_TRUE(padded);
  for (const biff8::Record& r : book.all) {
    if (r.number == 0x0809) book.substreams.emplace_back();
    // Guards back() on an empty vector, should a record come before the first BOF.
    if (!book.substreams.empty()) book.substreams.back().push_back(r);
  }
  return book;
}

std::vector<std::string> SheetNames(const ReadBook& book) {
  std::vector<std::string> names;
  for (const biff8::Record& r : book.substreams.at(0)) {
    // A BOUNDSHEET body starts with a 4-byte stream offset and 2 bytes of flags, so the name is at
    // 6. Its length takes one byte, where a FORMAT text has two; the last argument tells StringAt
    // which.
    if (r.number == 0x0085) names.push_back(biff8::StringAt(r.body, 6, true));
  }
  return names;
}

TEST(WorkbookSheetNames, RefusedAndAccepted) {
  struct Case {
    std::string name;
    Status status;
  };
  // The order matters, since all names go into one workbook: a duplicate is refused only because
  // the same name in another case was accepted above it. The 32 letters differ from the 31 before
  // them, so length alone refuses them. The last accepted name has 15 + 16 = 31 UTF-16 units but
  // 63 bytes, which shows that bytes are not what is counted.
  const Case cases[] = {
      {"", Status::kInvalidSheetName},
      {std::string(31, 'x'), Status::kOk},
      {std::string(32, 'y'), Status::kInvalidSheetName},
      {"a[b", Status::kInvalidSheetName}, {"a]b", Status::kInvalidSheetName}, {"a:b", Status::kInvalidSheetName},
      {"a*b", Status::kInvalidSheetName}, {"a?b", Status::kInvalidSheetName}, {"a/b", Status::kInvalidSheetName},
      {"a\\b", Status::kInvalidSheetName},
      {"'quoted", Status::kInvalidSheetName}, {"quoted'", Status::kInvalidSheetName},
      {"it's", Status::kOk},
      {"Data", Status::kOk}, {"DATA", Status::kDuplicateSheetName}, {"data", Status::kDuplicateSheetName},
      {"Ärger", Status::kOk}, {"äRGER", Status::kDuplicateSheetName},
      {"Łódź", Status::kOk}, {"łÓDŹ", Status::kDuplicateSheetName},
      {"Σύνολο", Status::kOk}, {"σύνολο", Status::kDuplicateSheetName},
      {"Жук", Status::kOk}, {"жук", Status::kDuplicateSheetName},
      {"日本語のシート", Status::kOk},
      {std::string(15, 'z') + "日本語日本語日本語日本語日本語日", Status::kOk},  // 31 UTF-16 units
      {"\xC3\x28", Status::kInvalidSheetName},                                 // not UTF-8
  };
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  std::vector<std::string> accepted;
  for (const Case& c : cases) {
    SheetResult added = book.AddSheet(c.name);
    EXPECT_EQ(added.status, c.status) << c.name;
    // Nine names are accepted, so Read looks for ten substreams, and the BOUNDSHEET records must
    // list the names in the order they were added.
    if (added.status == Status::kOk) accepted.push_back(c.name);
    // A refused name leaves the sheet before current.
    EXPECT_EQ(added.sheet.Number(0, 0, 1), added.status == Status::kOk ? Status::kOk : Status::kNoSheet) << c.name;
  }
  ASSERT_EQ(book.Close(), Status::kOk);
  EXPECT_EQ(SheetNames(Read(*files, static_cast<int>(accepted.size()))), accepted);
}

TEST(WorkbookStyles, EqualStylesShareRecords) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  Style red;
  red.font.colour = Colour::Rgb(0xFF0000);
  red.number_format.text = "0.0%";
  Style red_again = red;
  // The same red given as a palette index; it must yield the same style as the RGB value.
  red_again.font.colour = Colour::Index(Colour::kRed);
  Style bold = red;
  bold.font.bold = true;
  // Shares only the number format with `red`: a new XF, but no new FORMAT.
  Style percent;
  percent.number_format.text = "0.0%";
  Style builtin_text;
  builtin_text.number_format.text = "0.00%";  // the text of built-in 10
  const StyleResult a = book.AddStyle(red), b = book.AddStyle(red_again), c = book.AddStyle(bold),
                    d = book.AddStyle(percent), e = book.AddStyle(builtin_text), f = book.AddStyle(Style{});
  for (const StyleResult& r : {a, b, c, d, e, f}) ASSERT_EQ(r.status, Status::kOk);
  EXPECT_EQ(a.style, b.style);
  EXPECT_NE(a.style, c.style);
  // The default style is the one a default StyleId stands for, so it adds no record.
  EXPECT_EQ(f.style, StyleId());
  auto [status, sheet] = book.AddSheet("S");
  ASSERT_EQ(status, Status::kOk);
  // Only one of the styles is used by a cell, yet the counts below include them all: a style is
  // written once it is added, used or not.
  ASSERT_EQ(sheet.Number(0, 0, 0.5, a.style), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);
  const ReadBook read = Read(*files, 1);
  const auto& globals = read.substreams.at(0);
  // 4 default fonts, then red and red bold; 8 carried formats and "0.0%"; 16 + red, bold, percent, 0.00%.
  EXPECT_EQ(Count(globals, 0x0031), 6u);
  EXPECT_EQ(Count(globals, 0x041E), 9u);
  EXPECT_EQ(Count(globals, 0x00E0), 20u);
  // Index 8 is the ninth FORMAT, the first after the eight carried ones; its number, 164, is where
  // custom formats begin.
  const biff8::Record* custom = biff8::Find(globals, 0x041E, 8);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(U16(custom->body, 0), 164);
  EXPECT_EQ(biff8::StringAt(custom->body, 2, false), "0.0%");
  // XFs follow the order of the AddStyle calls: 16 red, 17 red bold, 18 percent, 19 the built-in
  // text. Bytes 2 and 3 of an XF hold its format number.
  const biff8::Record* percent_xf = biff8::Find(globals, 0x00E0, 19);
  ASSERT_NE(percent_xf, nullptr);
  EXPECT_EQ(U16(percent_xf->body, 2), 10);  // built-in, no FORMAT record
}

TEST(WorkbookStyles, LimitsGiveClearErrors) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  // 4,000 cell formats from alignment, indent and rotation alone.
  int added = 0;
  Status last = Status::kOk;
  // The loops offer 181 * 16 * 2 = 5,792 distinct styles, more than the limit. Each rotation gives
  // 32, so 125 of them, -90 to 34, make exactly 4,000 and the first style at 35 is refused.
  for (int rotation = -90; rotation <= 90 && last == Status::kOk; ++rotation) {
    for (int indent = 0; indent < 16 && last == Status::kOk; ++indent) {
      for (int h = 0; h < 2 && last == Status::kOk; ++h) {
        Style s;
        s.rotation = static_cast<std::int8_t>(rotation);
        s.indent = static_cast<std::uint8_t>(indent);
        s.horizontal = h == 0 ? HorizontalAlignment::kLeft : HorizontalAlignment::kRight;
        last = book.AddStyle(s).status;
        added += last == Status::kOk;
      }
    }
  }
  EXPECT_EQ(last, Status::kTooManyStyles);
  EXPECT_EQ(added, 4000);
  // The very first style of the loops, with the default indent of 0.
  Style first;
  first.rotation = -90;
  first.horizontal = HorizontalAlignment::kLeft;
  EXPECT_EQ(book.AddStyle(first).status, Status::kOk);  // an existing one still comes back

  // A fresh workbook, since the first one has no room for another style. The 506 and 210 styles
  // added here stay far below 4,000, so the font and format limits are met first.
  Workbook fonts;
  ASSERT_EQ(fonts.Open(*files, "fonts.xls"), Status::kOk);
  for (int i = 0; i < 506; ++i) {
    Style s;
    // A point is 20 twips, so a step of 0.05 is one twip and each size is a font of its own, from
    // 20 to 525 twips.
    s.font.points = 1 + i * 0.05;  // 20, 21, ... twips
    s.font.bold = true;
    ASSERT_EQ(fonts.AddStyle(s).status, Status::kOk) << i;
  }
  // A size not used above, so it needs a new font and cannot share one.
  Style one_more;
  one_more.font.points = 300;
  EXPECT_EQ(fonts.AddStyle(one_more).status, Status::kTooManyFonts);
  // Each text is one '#' longer than the last, so none is shared. The full font table does not
  // matter here, because these styles keep the default font.
  for (int i = 0; i < 210; ++i) {
    Style s;
    s.number_format.text = "0.0" + std::string(static_cast<std::size_t>(i), '#');
    ASSERT_EQ(fonts.AddStyle(s).status, Status::kOk) << i;
  }
  Style format_more;
  format_more.number_format.text = "#.#";
  EXPECT_EQ(fonts.AddStyle(format_more).status, Status::kTooManyFormats);

  // Fonts and formats are both full by now, yet the faults below are reported as what they are: a
  // style's values are checked before room is sought for them.
  Style bad;
  bad.font.points = 500;
  EXPECT_EQ(fonts.AddStyle(bad).status, Status::kOutOfRange);
  // Reset before each fault, so that the status can come only from the one value set next.
  bad = Style{};
  bad.indent = 16;
  EXPECT_EQ(fonts.AddStyle(bad).status, Status::kOutOfRange);
  bad = Style{};
  bad.rotation = 91;
  EXPECT_EQ(fonts.AddStyle(bad).status, Status::kOutOfRange);
  bad = Style{};
  bad.number_format.built_in = 30;  // no built-in format
  EXPECT_EQ(fonts.AddStyle(bad).status, Status::kOutOfRange);
  bad = Style{};
  bad.font.name = "";
  EXPECT_EQ(fonts.AddStyle(bad).status, Status::kInvalidText);
}

// A style refused for one of its parts adds none of the others: the file is
// the one written without the call.
TEST(WorkbookStyles, ARefusedStyleAddsNothing) {
  // Each entry joins a new, valid part to an invalid one, the fault being in the font for the
  // first two and in the format for the others. Whichever part were stored first, one of them
  // would leave something behind.
  const Style refused[] = {
      {.font = {.points = 500}, .number_format = {.text = "0.000%"}},
      {.font = {.name = "Palatino", .underline = static_cast<Underline>(7)}, .number_format = {.text = "#,##0.0"}},
      {.font = {.name = "Palatino"}, .number_format = {.text = std::string(300, '0')}},
      {.font = {.name = "Palatino"}, .number_format = {.built_in = 99}},
  };
  // Returns the whole file, so it uses EXPECT: the ASSERT macros cannot be used in a function that
  // returns a value.
  auto write = [&](bool with_refused) {
    auto files = std::make_shared<MemoryFileSystem>();
    Workbook book;
    EXPECT_EQ(book.Open(*files, kPath), Status::kOk);
    if (with_refused) {
      for (const Style& style : refused) EXPECT_NE(book.AddStyle(style).status, Status::kOk);
    }
    // Added after the refused styles, so a leftover font or format would shift its indices as well
    // as add a record.
    const StyleId kept = book.AddStyle({.font = {.name = "Georgia"}, .number_format = {.text = "0.0"}}).style;
    EXPECT_EQ(book.AddSheet("A").sheet.Number(0, 0, 1.5, kept), Status::kOk);
    EXPECT_EQ(book.Close(), Status::kOk);
    return files->Contents(kPath);
  };
  // Compared inside EXPECT_TRUE so that a mismatch does not print both files.
  EXPECT_TRUE(write(true) == write(false));
}

TEST(WorkbookSheets, SeveralSheetsShareOneSst) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  const StyleId bold = book.AddStyle({.font = {.bold = true}}).style;
  const char* names[] = {"First", "Second", "Third"};
  for (int s = 0; s < 3; ++s) {
    auto [status, sheet] = book.AddSheet(names[s]);
    ASSERT_EQ(status, Status::kOk);
    // Out of order, over several row blocks, every kind of cell.
    for (std::uint32_t row = 100; row-- > 0;) {
      ASSERT_EQ(sheet.Text(row, 0, "shared", bold), Status::kOk);
      ASSERT_EQ(sheet.Text(row, 1, std::string(names[s]) + " " + std::to_string(row)), Status::kOk);
      ASSERT_EQ(sheet.Number(row, 2, row * 1.5), Status::kOk);
      ASSERT_EQ(sheet.Boolean(row, 3, row % 2 == 0), Status::kOk);
      ASSERT_EQ(sheet.Error(row, 4, CellError::kDivByZero), Status::kOk);
      ASSERT_EQ(sheet.Blank(row, 5, bold), Status::kOk);
    }
    ASSERT_EQ(sheet.Merge(0, 6, 1, 7), Status::kOk);
    EXPECT_EQ(sheet.Merge(1, 7, 3, 8), Status::kOverlappingMerge);
    // One row is frozen on each sheet, and 0, 1 and 2 columns in turn, which the PANE check below
    // reads back.
    ASSERT_EQ(sheet.FreezePanes(1, static_cast<std::uint32_t>(s)), Status::kOk);
    // Only the scratch files of the strings, of the finished sheets (from the
    // second sheet on) and of this sheet's cells stay open.
    EXPECT_EQ(files->open_scratch_files(), s == 0 ? 2 : 3);
  }
  ASSERT_EQ(book.Close(), Status::kOk);

  const ReadBook read = Read(*files, 3);
  ASSERT_EQ(read.substreams.size(), 4u);
  EXPECT_EQ(SheetNames(read), (std::vector<std::string>{"First", "Second", "Third"}));
  EXPECT_TRUE(biff8::CheckSharedStringRule(read.all).empty());
  const biff8::SharedStringTable sst = biff8::ReadSst(read.all);
  // Two text cells in each of 100 rows on three sheets make 600 uses, of 301 distinct strings:
  // "shared" and 300 that carry a sheet's name and row.
  EXPECT_EQ(sst.total, 600u);
  EXPECT_LT(sst.unique, 310u);  // "shared" is one string for all sheets
  std::size_t boundsheet = 0;
  for (const biff8::Record& r : read.substreams[0]) {
    if (r.number != 0x0085) continue;
    ++boundsheet;
    // Each sheet's BOF, right after the substream before it.
    const auto& sheet = read.substreams.at(boundsheet);
    EXPECT_EQ(U32(r.body, 0), sheet.front().offset);
    const auto& before = read.substreams.at(boundsheet - 1);
    // A substream ends with EOF, which has a 4-byte head and no body, so the next BOF starts 4
    // bytes after it.
    EXPECT_EQ(before.back().offset + 4, sheet.front().offset);
  }
  EXPECT_EQ(boundsheet, 3u);
  for (std::size_t s = 1; s <= 3; ++s) {
    const auto& sheet = read.substreams[s];
    EXPECT_EQ(biff8::CheckCellTable(sheet), std::vector<std::string>{}) << s;
    const biff8::Cells cells = biff8::ReadCells(sheet, sst);
    // 100 rows of six cells; the merge adds none.
    EXPECT_EQ(cells.size(), 600u);
    EXPECT_EQ(cells.at({7, 0}).text, "shared");
    EXPECT_EQ(cells.at({7, 1}).text, std::string(names[s - 1]) + " 7");
    // 7 * 1.5. Row 8 is used for the boolean below because even rows hold true.
    EXPECT_EQ(cells.at({7, 2}).value, 10.5);
    EXPECT_EQ(cells.at({8, 3}).value, 1);
    EXPECT_FALSE(cells.at({8, 3}).is_error);
    // 0x07 is the BIFF code of #DIV/0!. Booleans and errors share a record type, so is_error has
    // to be checked as well as the value.
    EXPECT_EQ(cells.at({8, 4}).value, 0x07);
    EXPECT_TRUE(cells.at({8, 4}).is_error);
    EXPECT_EQ(cells.at({8, 5}).number, 0x0201);
    const biff8::Record* window = biff8::Find(sheet, 0x023E);
    ASSERT_NE(window, nullptr);
    // In WINDOW2 0x0008 means frozen, 0x0200 selected and 0x0400 the sheet shown, so only the
    // first sheet has all three bits.
    EXPECT_EQ(U16(window->body, 0) & 0x0608, s == 1 ? 0x0608 : 0x0008);  // frozen; the first sheet selected
    const biff8::Record* pane = biff8::Find(sheet, 0x0041);
    ASSERT_NE(pane, nullptr);
    // PANE gives the columns first and the rows second, the reverse of the arguments of
    // FreezePanes.
    EXPECT_EQ(U16(pane->body, 0), s - 1);
    EXPECT_EQ(U16(pane->body, 2), 1);
    EXPECT_EQ(Count(sheet, 0x00E5), 1u);
  }
}

TEST(WorkbookSheets, ReplacedTextsLeaveNoStringWithoutACell) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [s1, first] = book.AddSheet("One");
  ASSERT_EQ(first.Text(0, 0, "gone"), Status::kOk);
  ASSERT_EQ(first.Text(0, 1, "kept"), Status::kOk);
  // This drops the only use of "gone" so far, so its string must not reach the SST on this sheet's
  // account.
  ASSERT_EQ(first.Number(0, 0, 5), Status::kOk);  // replaces "gone"
  auto [s2, second] = book.AddSheet("Two");
  ASSERT_EQ(second.Text(0, 0, "gone"), Status::kOk);  // a new string: the dropped one may not come back
  ASSERT_EQ(second.Text(1, 0, "kept"), Status::kOk);    // the first sheet's string
  ASSERT_EQ(second.Text(2, 0, "later"), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);
  const ReadBook read = Read(*files, 2);
  EXPECT_EQ(biff8::CheckSharedStringRule(read.all), std::vector<std::string>{});
  const biff8::SharedStringTable sst = biff8::ReadSst(read.all);
  // "kept" comes first because the earlier "gone" left no entry; the later "gone" is a string of
  // its own, placed after it.
  EXPECT_EQ(sst.strings, (std::vector<std::string>{"kept", "gone", "later"}));
  const biff8::Cells one = biff8::ReadCells(read.substreams[1], sst), two = biff8::ReadCells(read.substreams[2], sst);
  EXPECT_EQ(one.at({0, 0}).value, 5);
  EXPECT_EQ(one.at({0, 1}).text, "kept");
  EXPECT_EQ(two.at({0, 0}).text, "gone");
  EXPECT_EQ(two.at({1, 0}).text, "kept");
  EXPECT_EQ(two.at({2, 0}).text, "later");
}

TEST(WorkbookFailures, RefusalsAndStickyFileErrors) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  EXPECT_EQ(book.AddSheet("x").status, Status::kNotOpen);
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  Sheet none;
  EXPECT_EQ(none.Number(0, 0, 1), Status::kNoSheet);
  auto [s1, first] = book.AddSheet("A");
  // 65536 and 256 are the first row and column past the end, as both count from 0.
  EXPECT_EQ(first.Number(65536, 0, 1), Status::kOutOfRange);
  EXPECT_EQ(first.Number(0, 256, 1), Status::kOutOfRange);
  EXPECT_EQ(first.Text(0, 0, "\xFF"), Status::kInvalidText);
  EXPECT_EQ(first.Merge(0, 0, 0, 0), Status::kInvalidArgument);
  // No such day is accepted, although the serial numbers leave a place for it.
  EXPECT_EQ(first.Date(0, 0, {1900, 2, 29}), Status::kOutOfRange);
  EXPECT_EQ(first.SetColumnWidth(0, 0, 256), Status::kOutOfRange);
  // Refused arguments do not stick: the same sheet still takes a cell after all of them.
  EXPECT_EQ(first.Number(0, 0, 65535.5), Status::kOk);
  // Adding a sheet finishes the one before it, which then takes no more cells.
  auto [s2, second] = book.AddSheet("B");
  EXPECT_EQ(first.Number(0, 0, 1), Status::kSheetFinished);
  EXPECT_EQ(first.Activate(), Status::kOk);  // any sheet, until Close
  // The next write fails, and it is Close that makes it.
  files->FailWrite(files->writes() + 1, error::kDiskFull);
  EXPECT_EQ(book.Close(), Status::kFileError);
  EXPECT_EQ(book.file_error(), error::kDiskFull);
  // From here on the file error answers every call, ahead of whatever status the call would
  // otherwise give.
  EXPECT_EQ(second.Number(0, 0, 1), Status::kFileError);
  EXPECT_EQ(book.AddSheet("C").status, Status::kFileError);
  EXPECT_EQ(book.Close(), Status::kFileError);
}

TEST(WorkbookDates, SerialNumbersAndFormats) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("Dates");
  ASSERT_EQ(sheet.Date(0, 0, {1900, 1, 1}), Status::kOk);
  ASSERT_EQ(sheet.Date(1, 0, {1900, 3, 1}), Status::kOk);
  // No style is passed in any of these calls, so the formats checked below are chosen by Date
  // itself.
  ASSERT_EQ(sheet.Date(2, 0, {2001, 1, 15, 12, 0, 0}), Status::kOk);
  ASSERT_EQ(sheet.Date(3, 0, {9999, 12, 31}), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);
  const ReadBook read = Read(*files, 1);
  const biff8::Cells cells = biff8::ReadCells(read.substreams[1], biff8::ReadSst(read.all));
  EXPECT_EQ(cells.at({0, 0}).value, 1);
  // January has 31 days and February 28, so 1 March would be day 60; the counted 29 February makes
  // it 61.
  EXPECT_EQ(cells.at({1, 0}).value, 61);  // the numbering counts 1900-02-29
  // The half is noon, twelve of the day's 24 hours.
  EXPECT_EQ(cells.at({2, 0}).value, 36906.5);
  EXPECT_EQ(cells.at({3, 0}).value, 2958465);
  // Dates get the short date format, a time of day date and time.
  auto format_of = [&](std::uint16_t xf) { return U16(biff8::Find(read.substreams[0], 0x00E0, xf)->body, 2); };
  EXPECT_EQ(format_of(cells.at({0, 0}).xf), 14);
  EXPECT_EQ(format_of(cells.at({2, 0}).xf), 22);
}

}  // namespace
}  // namespace folharo::testing
