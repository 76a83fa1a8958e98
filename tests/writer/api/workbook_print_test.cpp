// folharo::Workbook's autofilter, page breaks, protection and page setup,
// written into memory and read back: where each record stands in the sheet
// and the globals, what it holds, and the calls that are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "folharo/Workbook.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

using biff8::U16;

// Each test drives a Workbook through its public calls, closes it, and then reads the bytes of the
// saved file back as records. Substreams splits those records into the globals and the sheets,
// Numbers gives the order of records over a stretch, and F64 decodes the margins. The checks
// depend on Close having succeeded, since the file is read only after it. Sheet n of a book stands
// at index n of the split, counted from 1, because the globals take index 0.
constexpr const char* kPath = "book.xls";

// The globals, then each sheet, as lists of records.
std::vector<std::vector<biff8::Record>> Substreams(const MemoryFileSystem& files, int sheets) {
  // One list is opened at each 0x0809 record, so a book of one sheet gives two lists. The first
  // record has to be a 0x0809: the push on line two of the loop needs a list to exist already.
  std::vector<std::vector<biff8::Record>> out;
  // The count asked for is one more than the sheets, for the globals substream that stands before
  // them.
  for (const biff8::Record& r : biff8::Records(biff8::WorkbookStream(files.Contents(kPath)), nullptr, sheets + 1)) {
    if (r.number == 0x0809) out.emplace_back();
    out.back().push_back(r);
  }
  return out;
}

// Returns the record numbers from the first `from` to the next `to`, both included. The result is
// empty when `from` never comes, and runs to the end of the list when `to` is missing, so an exact
// comparison catches an absent end as well as a wrong order.
std::vector<std::uint16_t> Numbers(const std::vector<biff8::Record>& records, std::uint16_t from, std::uint16_t to) {
  std::vector<std::uint16_t> numbers;
  bool in = false;
  for (const biff8::Record& r : records) {
    in = in || r.number == from;
    if (in) numbers.push_back(r.number);
    if (in && r.number == to) break;
  }
  return numbers;
}

// Reads a little-endian double. The loop starts at byte 7, the most significant, and shifts it up
// as the lower ones follow: 0.25 is stored as six zero bytes, D0, 3F and comes together as
// 0x3FD0000000000000. A body that is too short throws from `at` instead of reading past its end.
double F64(const Bytes& b, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b.at(at + static_cast<std::size_t>(i));
  return std::bit_cast<double>(bits);
}

// Sets every feature on one sheet in an order unlike that of the file, so the record lists below
// show that the writer sorts them into place and does not follow the calls.
TEST(WorkbookPrint, EveryFeatureInTheGrammarsOrder) {
  const auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  Sheet sheet = book.AddSheet("Data").sheet;
  ASSERT_EQ(sheet.Text(0, 0, "Region"), Status::kOk);
  ASSERT_EQ(sheet.SetColumnWidth(0, 0, 20), Status::kOk);
  ASSERT_EQ(sheet.AutoFilter(0, 0, 20, 3), Status::kOk);
  // Row 30 is given before row 10, and then again, so that the record must come out sorted and
  // without the repeat.
  ASSERT_EQ(sheet.PageBreakBeforeRow(30), Status::kOk);
  ASSERT_EQ(sheet.PageBreakBeforeRow(10), Status::kOk);
  ASSERT_EQ(sheet.PageBreakBeforeRow(30), Status::kOk);  // once
  ASSERT_EQ(sheet.PageBreakBeforeColumn(4), Status::kOk);
  ASSERT_EQ(sheet.Protect("secret"), Status::kOk);
  PageSetup page;
  page.orientation = Orientation::kLandscape;
  page.paper_size = 9;
  page.fit_width = 1;
  page.fit_height = 2;
  // The four margins differ from one another, so a value written into the wrong margin record
  // would show.
  page.left_margin = 0.25;
  page.right_margin = 0.5;
  page.top_margin = 1.5;
  page.bottom_margin = 2;
  page.header = "&CRelatório";
  page.footer = "&P / &N";
  // Two title rows from row 0 are what brings the Print_Titles name into the globals, while the
  // filter above brings the other name.
  page.first_title_row = 0;
  page.title_row_count = 2;
  page.print_gridlines = true;
  page.centre_horizontally = true;
  ASSERT_EQ(sheet.SetPageSetup(page), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);

  const auto streams = Substreams(*files, 1);
  ASSERT_EQ(streams.size(), 2u);
  // These are references into `streams`, which has to stay alive as long as they are used.
  const auto& globals = streams[0];
  const auto& data = streams[1];
  // BOUNDSHEET, COUNTRY, SUPBOOK, EXTERNSHEET, NAME (Print_Titles), NAME (_FilterDatabase), SST.
  EXPECT_EQ(Numbers(globals, 0x0085, 0x00FC),
            (std::vector<std::uint16_t>{0x0085, 0x008C, 0x01AE, 0x0017, 0x0018, 0x0018, 0x00FC}));
  // Byte 15 holds the one-character code of a built-in name. The 0x07 here and the 0x0d in the
  // next body tell the two NAME records apart, and show Print_Titles standing first.
  EXPECT_EQ(biff8::Find(globals, 0x0018, 0)->body.at(15), 0x07);
  // The area at the end lists both rows and then both columns, unlike the call, which takes them
  // corner by corner: AutoFilter(0, 0, 20, 3) becomes rows 0 and 0x14, then columns 0 and 3.
  EXPECT_EQ(biff8::Find(globals, 0x0018, 1)->body, Bytes({0x21, 0x00, 0x00, 0x01, 0x0b, 0x00, 0x00, 0x00, 0x01,
                                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0d, 0x3b, 0x00,
                                                                 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x03, 0x00}));
  // PRINTGRID .. WSBOOL, the breaks, HEADER .. SETUP, PROTECT .. PASSWORD, DEFCOLWIDTH, COLINFO, AUTOFILTERINFO, DIMENSIONS.
  EXPECT_EQ(Numbers(data, 0x002B, 0x0200),
            (std::vector<std::uint16_t>{0x002B, 0x0082, 0x0080, 0x0225, 0x0081, 0x001B, 0x001A, 0x0014, 0x0015,
                                        0x0083, 0x0084, 0x0026, 0x0027, 0x0028, 0x0029, 0x00A1, 0x0012, 0x00DD,
                                        0x0063, 0x0013, 0x0055, 0x007D, 0x009D, 0x0200}));
  EXPECT_EQ(U16(biff8::Find(data, 0x002B)->body, 0), 1);       // gridlines printed
  // The same field is 0x04C1 in a sheet without settings, so fitting to pages adds the bit 0x0100.
  EXPECT_EQ(U16(biff8::Find(data, 0x0081)->body, 0), 0x05C1);  // fit to pages
  // Two breaks are left of the three calls: a count of 2, then six bytes each, holding the row
  // (0x0a and 0x1e) and the columns 0 to 255 that the break spans.
  const Bytes& rows = biff8::Find(data, 0x001B)->body;
  EXPECT_EQ(rows, Bytes({0x02, 0x00, 0x0a, 0x00, 0x00, 0x00, 0xff, 0x00, 0x1e, 0x00, 0x00, 0x00, 0xff, 0x00}));
  // Offset 2 steps over the count and reads the first break itself.
  EXPECT_EQ(U16(biff8::Find(data, 0x001A)->body, 2), 4);
  EXPECT_EQ(biff8::StringAt(biff8::Find(data, 0x0014)->body, 0, false), "&CRelatório");
  EXPECT_EQ(biff8::StringAt(biff8::Find(data, 0x0015)->body, 0, false), "&P / &N");
  EXPECT_EQ(U16(biff8::Find(data, 0x0083)->body, 0), 1);
  // Vertical centring was not asked for, yet its record is still written, with 0.
  EXPECT_EQ(U16(biff8::Find(data, 0x0084)->body, 0), 0);
  EXPECT_EQ(F64(biff8::Find(data, 0x0026)->body, 0), 0.25);
  EXPECT_EQ(F64(biff8::Find(data, 0x0027)->body, 0), 0.5);
  EXPECT_EQ(F64(biff8::Find(data, 0x0028)->body, 0), 1.5);
  EXPECT_EQ(F64(biff8::Find(data, 0x0029)->body, 0), 2);
  const Bytes& setup = biff8::Find(data, 0x00A1)->body;
  EXPECT_EQ(U16(setup, 0), 9);
  // Offsets 6 and 8 hold the pages to fit across and down, 1 and 2 here, which count because of
  // the bit checked in 0x0081 above.
  EXPECT_EQ(U16(setup, 6), 1);
  EXPECT_EQ(U16(setup, 8), 2);
  EXPECT_EQ(U16(setup, 10), 0);  // landscape, with printer data
  // The record holds a 16-bit hash of "secret", not the password itself.
  EXPECT_EQ(U16(biff8::Find(data, 0x0013)->body, 0), 0xDAA7);
  // The filter's width in columns: 0 to 3 makes 4.
  EXPECT_EQ(U16(biff8::Find(data, 0x009D)->body, 0), 4);
}

// Four sheets, of which the third has neither filter nor titles, so that the number of a sheet and
// the index of its reference drift apart.
TEST(WorkbookPrint, NamesOfSeveralSheetsAndAReplacedFilter) {
  const auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  ASSERT_EQ(book.AddSheet("One").sheet.AutoFilter(5, 5, 6, 6), Status::kOk);  // replaced below
  // Despite its name, `one` is the sheet "Two". Its second filter takes the place of its first,
  // which is why three NAME records are expected below and not four.
  Sheet one = book.AddSheet("Two").sheet;
  ASSERT_EQ(one.AutoFilter(0, 0, 9, 1), Status::kOk);
  ASSERT_EQ(one.AutoFilter(2, 1, 4, 3), Status::kOk);
  ASSERT_EQ(book.AddSheet("Three").status, Status::kOk);
  PageSetup titles;
  titles.first_title_row = 3;
  titles.title_row_count = 1;
  ASSERT_EQ(book.AddSheet("Four").sheet.SetPageSetup(titles), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);

  const auto streams = Substreams(*files, 4);
  const auto& globals = streams.at(0);
  EXPECT_EQ(U16(biff8::Find(globals, 0x01AE)->body, 0), 4);  // SUPBOOK of all four sheets
  // References to the sheets with names only: One, Two, Four.
  EXPECT_EQ(biff8::Find(globals, 0x0017)->body,
            Bytes({0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 3, 0, 3, 0}));
  ASSERT_EQ(biff8::Count(globals, 0x0018), 3u);
  // A NAME points to its sheet twice: by the sheet's number counted from 1, and by an index
  // counted from 0 into the references of EXTERNSHEET.
  struct Expected {
    std::uint16_t sheet_plus_1, reference, first_row, last_row, first_column, last_column;
  };
  // "Four" is sheet 4 but has reference 2, since "Three" has none. Its title rows run over the
  // full width, columns 0 to 255.
  const Expected expected[] = {{1, 0, 5, 6, 5, 6}, {2, 1, 2, 4, 1, 3}, {4, 2, 3, 3, 0, 255}};
  for (std::size_t n = 0; n < 3; ++n) {
    const Bytes& name = biff8::Find(globals, 0x0018, n)->body;
    EXPECT_EQ(U16(name, 8), expected[n].sheet_plus_1) << n;
    EXPECT_EQ(U16(name, 17), expected[n].reference) << n;
    EXPECT_EQ(U16(name, 19), expected[n].first_row) << n;
    EXPECT_EQ(U16(name, 21), expected[n].last_row) << n;
    EXPECT_EQ(U16(name, 23), expected[n].first_column) << n;
    EXPECT_EQ(U16(name, 25), expected[n].last_column) << n;
  }
  // The second filter of "Two" covers columns 1 to 3, so the count is 3; the replaced one would
  // have given 2.
  EXPECT_EQ(U16(biff8::Find(streams.at(2), 0x009D)->body, 0), 3);
  EXPECT_EQ(biff8::Find(streams.at(3), 0x009D), nullptr);
}

TEST(WorkbookPrint, ManySheetsWithFiltersContinueExternSheet) {
  // A BIFF8 record body holds at most 8,224 bytes. The count and 1,370 references of six bytes
  // take 2 + 8,220 = 8,222, and one more reference would not fit whole.
  constexpr int kSheets = 1400;  // past the 1,370 references of one record
  const auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  for (int s = 0; s < kSheets; ++s) {
    ASSERT_EQ(book.AddSheet("S" + std::to_string(s)).sheet.AutoFilter(0, 0, 1, 0), Status::kOk);
  }
  ASSERT_EQ(book.Close(), Status::kOk);
  // The list is copied out, because the vector that Substreams returns is gone at the end of this
  // statement and a reference into it would dangle.
  const auto globals = Substreams(*files, kSheets).at(0);
  const std::vector<std::uint16_t> around = Numbers(globals, 0x0017, 0x0018);
  EXPECT_EQ(around, (std::vector<std::uint16_t>{0x0017, 0x003C, 0x0018}));
  const Bytes& head = biff8::Find(globals, 0x0017)->body;
  // The count in the first record covers the references of the CONTINUE too: 1,400, though 1,370
  // stand here.
  EXPECT_EQ(U16(head, 0), kSheets);
  EXPECT_EQ(head.size(), 2u + 6 * 1370);
  const auto continued = std::find_if(globals.begin(), globals.end(), [](const biff8::Record& r) { return r.number == 0x003C; });
  ASSERT_NE(continued, globals.end());
  // The remaining 1,400 - 1,370 = 30 references follow without a count of their own, so the body
  // is 180 bytes.
  EXPECT_EQ(continued->body.size(), 6u * 30);
  EXPECT_EQ(U16(continued->body, 6 * 29 + 2), kSheets - 1);  // the last reference names the last sheet
  EXPECT_EQ(biff8::Count(globals, 0x0018), std::size_t{kSheets});
}

// The counterpart to the first test: a sheet with one number must not carry the optional records,
// and the fixed ones must hold their defaults.
TEST(WorkbookPrint, WithoutSettingsNothingIsAdded) {
  const auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  ASSERT_EQ(book.AddSheet("Plain").sheet.Number(0, 0, 1), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);
  const auto streams = Substreams(*files, 1);
  for (const std::uint16_t absent : {0x01AE, 0x0017, 0x0018}) EXPECT_EQ(biff8::Find(streams[0], absent), nullptr);
  for (const std::uint16_t absent : {0x001B, 0x001A, 0x0026, 0x0012, 0x00DD, 0x0063, 0x0013, 0x009D}) {
    EXPECT_EQ(biff8::Find(streams[1], absent), nullptr) << absent;
  }
  // Compared with the 0 of the landscape sheet above, two bits are set here: 0x0002 for portrait
  // and 0x0004 for the missing printer data.
  EXPECT_EQ(U16(biff8::Find(streams[1], 0x00A1)->body, 10), 0x0006);  // no printer data
  EXPECT_EQ(U16(biff8::Find(streams[1], 0x0081)->body, 0), 0x04C1);
}

TEST(WorkbookPrint, ProtectionWithoutPasswordAndReplaced) {
  const auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  Sheet first = book.AddSheet("Open").sheet;
  ASSERT_EQ(first.Protect("secret"), Status::kOk);
  // Protection itself has to stay on after this call; what goes is the PASSWORD record, as the
  // checks below show.
  ASSERT_EQ(first.Protect(), Status::kOk);  // replaces the password by none
  ASSERT_EQ(book.AddSheet("Hashed").sheet.Protect("A\xC3\xA7\xC3\xA3o"), Status::kOk);  // "Ação"
  ASSERT_EQ(book.Close(), Status::kOk);
  const auto streams = Substreams(*files, 2);
  for (const std::uint16_t on : {0x0012, 0x00DD, 0x0063}) EXPECT_EQ(U16(biff8::Find(streams[1], on)->body, 0), 1) << on;
  EXPECT_EQ(biff8::Find(streams[1], 0x0013), nullptr);
  // "Ação" is six bytes in UTF-8 but four in Windows-1252 (41 E7 E3 6F). The hash takes in both
  // the bytes and their count, so hashing the UTF-8 form would give another value.
  EXPECT_EQ(U16(biff8::Find(streams[2], 0x0013)->body, 0), 0xCCB9);  // of its Windows-1252 bytes
}

// Fills the sheet to its limits with accepted calls, makes the refused ones, and then reads back
// that the earlier state is what was written.
TEST(WorkbookPrint, RefusedCallsChangeNothing) {
  const auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  // A default-made Sheet belongs to no workbook, and its calls answer with a status.
  EXPECT_EQ(Sheet().AutoFilter(0, 0, 1, 1), Status::kNoSheet);
  EXPECT_EQ(Sheet().SetPageSetup({}), Status::kNoSheet);
  Sheet sheet = book.AddSheet("Data").sheet;
  PageSetup kept;
  kept.header = "kept";
  ASSERT_EQ(sheet.SetPageSetup(kept), Status::kOk);
  ASSERT_EQ(sheet.AutoFilter(0, 0, 5, 2), Status::kOk);
  for (std::uint32_t column = 1; column <= 255; ++column) ASSERT_EQ(sheet.PageBreakBeforeColumn(column), Status::kOk);
  // The 1,026 breaks stand at the even rows 2 to 2052. That leaves row 3 free to be one too many,
  // and row 4 as a repeat that is accepted although the list is full.
  for (std::uint32_t row = 1; row <= 1026; ++row) ASSERT_EQ(sheet.PageBreakBeforeRow(row * 2), Status::kOk);

  // Gives a default PageSetup with one change, so a refusal can come from that change alone.
  auto with = [](auto change) {
    PageSetup p;
    change(p);
    return p;
  };
  struct Case {
    const char* call;
    Status got, expected;
  };
  // The calls run here, from top to bottom, as the braces are filled in; the loop below merely
  // compares. Their order matters, because they act on the same sheet.
  const Case cases[] = {
      {"filter past the last column", sheet.AutoFilter(0, 0, 5, 256), Status::kOutOfRange},
      {"filter past the last row", sheet.AutoFilter(0, 0, 65536, 1), Status::kOutOfRange},
      {"filter upside down", sheet.AutoFilter(5, 0, 4, 1), Status::kOutOfRange},
      {"filter right to left", sheet.AutoFilter(0, 3, 4, 2), Status::kOutOfRange},
      {"break at row 0", sheet.PageBreakBeforeRow(0), Status::kOutOfRange},
      {"break past the rows", sheet.PageBreakBeforeRow(65536), Status::kOutOfRange},
      {"the 1,027th row break", sheet.PageBreakBeforeRow(3), Status::kOutOfRange},
      {"a row break already set", sheet.PageBreakBeforeRow(4), Status::kOk},
      {"break at column 0", sheet.PageBreakBeforeColumn(0), Status::kOutOfRange},
      {"break past the columns", sheet.PageBreakBeforeColumn(256), Status::kOutOfRange},
      {"password outside Windows-1252", sheet.Protect("\xE5\xAF\x86"), Status::kInvalidText},
      {"password not UTF-8", sheet.Protect("\xC3\x28"), Status::kInvalidText},
      {"password of 256", sheet.Protect(std::string(256, 'p')), Status::kInvalidText},
      {"header of 256", sheet.SetPageSetup(with([](PageSetup& p) { p.header = std::string(256, 'h'); })),
       Status::kInvalidText},
      {"footer not UTF-8", sheet.SetPageSetup(with([](PageSetup& p) { p.footer = "\xC3\x28"; })), Status::kInvalidText},
      {"negative margin", sheet.SetPageSetup(with([](PageSetup& p) { p.left_margin = -0.1; })), Status::kOutOfRange},
      {"margin of 50", sheet.SetPageSetup(with([](PageSetup& p) { p.bottom_margin = 50; })), Status::kOutOfRange},
      {"NaN margin", sheet.SetPageSetup(with([](PageSetup& p) { p.header_margin = std::nan(""); })), Status::kOutOfRange},
      {"scale 9", sheet.SetPageSetup(with([](PageSetup& p) { p.scale = 9; })), Status::kOutOfRange},
      {"scale 401", sheet.SetPageSetup(with([](PageSetup& p) { p.scale = 401; })), Status::kOutOfRange},
      {"fit 32768", sheet.SetPageSetup(with([](PageSetup& p) { p.fit_height = 32768; })), Status::kOutOfRange},
      {"orientation 2", sheet.SetPageSetup(with([](PageSetup& p) { p.orientation = Orientation{2}; })),
       Status::kOutOfRange},
      {"title rows past the sheet", sheet.SetPageSetup(with([](PageSetup& p) {
         // Rows 65535 and 65536 are asked for, and the second lies past the last row, 65535.
         p.first_title_row = 65535;
         p.title_row_count = 2;
       })),
       Status::kOutOfRange},
      {"title rows far past the sheet", sheet.SetPageSetup(with([](PageSetup& p) {
         // A start row cut to 16 bits before the check would become 70000 - 65536 = 4464 and pass.
         p.first_title_row = 70000;
         p.title_row_count = 1;
       })),
       Status::kOutOfRange},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.call;
  // Limits that are allowed.
  EXPECT_EQ(sheet.PageBreakBeforeColumn(255), Status::kOk);
  EXPECT_EQ(sheet.Protect(std::string(255, 'p')), Status::kOk);
  ASSERT_EQ(sheet.SetPageSetup(with([](PageSetup& p) {
              // The text is 256 bytes long, because the last letter takes two bytes in UTF-8, but
              // it counts as 255 units.
              p.header = std::string(254, 'h') + "\xC3\xA9";  // 255 UTF-16 units, not bytes
              p.first_title_row = 65535;
              p.title_row_count = 1;
            })),
            Status::kOk);
  // Puts the first setup back over the one just accepted, so that "kept" is the header to find in
  // the file.
  ASSERT_EQ(sheet.SetPageSetup(kept), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);

  const auto data = Substreams(*files, 1).at(1);
  EXPECT_EQ(biff8::StringAt(biff8::Find(data, 0x0014)->body, 0, false), "kept");
  EXPECT_EQ(U16(biff8::Find(data, 0x009D)->body, 0), 3);           // the filter of A1:C6
  // The full count shows that neither the refused row 3 nor the repeated row 4 added an entry.
  EXPECT_EQ(U16(biff8::Find(data, 0x001B)->body, 0), 1026);
  EXPECT_EQ(U16(biff8::Find(data, 0x001A)->body, 0), 255);
}

}  // namespace
}  // namespace folharo::testing
