/*
 * Converts small CSV inputs in-process and checks three results: the exit status, the text on
 * standard error and the workbook left on disk. The fixture's Run writes in.csv, puts the input
 * and output paths behind the options and calls RunConvert; Output then decodes the BIFF2 file for
 * ExpectCell and ExpectText. Output reads whatever is on disk at that moment, so it has to follow
 * the Run it is meant to check. Tests of the default BIFF8 format decode the file with ReadBiff8
 * or ReadBiff8Book instead. The statuses expected throughout are 0 for a conversion done, 1 for
 * one that failed and 2 for wrong usage.
 */
#include "converter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <string>
#include <variant>
#include <vector>

#include "biff2_cells.hpp"
#include "biff8_cells.hpp"
#include "column_widths.hpp"
#include "convert_run.hpp"
#include "folharo/clsExcelFile.hpp"
#include "sheet_writer.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::ReadFile;
using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using ::testing::HasSubstr;
using testing::Biff2Cell;
using testing::Biff2Sheet;
using testing::Names;
using testing::ReadBiff2;
using testing::ReadText;
using testing::RunConvert;
using testing::Table;
using testing::WriteText;
using Type = Biff2Cell::Type;

// Without this option the program writes BIFF8, so a test that reads its result through Output()
// has to pass it.
constexpr const char* kBiff2 = "--format=biff2";

// Each line of standard error is one message of the program.
bool EveryLineIsAMessage(const std::string& err) {
  // Requiring a final newline is also what ends the loop below: each find() then meets a newline,
  // and the last one moves `at` to err.size(). Without it find() could return npos, and npos + 1
  // wraps round to 0 and starts over.
  if (err.empty() || err.back() != '\n') return false;
  for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1) {
    // The prefix, its colon and its space are 17 characters long; compare() checks just those at
    // the start of the line.
    if (err.compare(at, 17, "folharo-convert: ") != 0) return false;
  }
  return true;
}

// GoogleTest builds a new fixture object for each test, so folder_ and its files are not shared
// between tests. Within one test they stay from one Run to the next.
class Convert : public ::testing::Test {
 protected:
  // Gives the path in the same UTF-8 form that the program receives as an argument, so tests can
  // also build the expected messages from it.
  std::string Path(const std::string& name) const { return Utf8(folder_ / name); }
  // Converts `csv` (written to in.csv) to out.xls with the options given.
  testing::RunResult Run(const std::string& csv, std::vector<std::string> options) {
    // in.csv is overwritten on each call, but out.xls is left alone. Tests use that to put an old
    // output in place before Run and see whether it survives or is replaced.
    WriteText(folder_ / "in.csv", csv);
    // `options` is taken by value, so adding the two paths does not change the caller's list. The
    // order matters: INPUT first, then OUTPUT.
    options.push_back(Path("in.csv"));
    options.push_back(Path("out.xls"));
    return RunConvert(options);
  }
  // Decodes the file again on each call, so a sheet kept from before a second Run still shows the
  // earlier result. For a split conversion the caller passes the name of the part.
  Biff2Sheet Output(const std::string& name = "out.xls") const { return ReadBiff2(ReadFile(folder_ / name)); }

  TempFolder folder_;
};

// Rows and columns count from 1. The format defaults to 0, so a call that leaves it out also
// checks that the cell has no date, time or percent format.
void ExpectCell(const Biff2Sheet& sheet, int row, int column, Type type, double number, std::uint8_t format = 0) {
  const auto found = sheet.cells.find({row, column});
  // A fatal failure leaves only this helper, not the test that called it. It is needed here
  // because the lines below dereference `found`, which must not be the end iterator.
  ASSERT_NE(found, sheet.cells.end()) << "no cell at " << row << "," << column;
  EXPECT_EQ(found->second.type, type) << row << "," << column;
  // Allows a difference of 4 units in the last place, enough for fractions such as 14.5 / 24 that
  // the test and the program may work out in different steps.
  EXPECT_DOUBLE_EQ(found->second.number, number) << row << "," << column;
  EXPECT_EQ(found->second.format, format) << row << "," << column;
}

// The font defaults to 0, the plain one, so a call without it also checks that the text is not in
// the header's bold, which is font 1.
void ExpectText(const Biff2Sheet& sheet, int row, int column, const std::string& text, std::uint8_t font = 0) {
  const auto found = sheet.cells.find({row, column});
  ASSERT_NE(found, sheet.cells.end()) << "no cell at " << row << "," << column;
  EXPECT_EQ(found->second.type, Type::kText) << row << "," << column;
  EXPECT_EQ(found->second.text, text) << row << "," << column;
  EXPECT_EQ(found->second.font, font) << row << "," << column;
}

// One table covers the kinds of field together, because a field's type can depend on the rest of
// its column: 90210 alone would be a number, but 01234 above it makes the column text.
TEST_F(Convert, WritesEachFieldWithItsType) {
  const testing::RunResult run = Run(
      "name,qty,price,day,zip,when,id\n"
      "Apple,3,1.25,2024-03-01,01234,2024-03-01T14:30,1234567890123456\n"
      "\"Pear, big\",-7,1e3,2024-02-29,90210,14:30:05,\n"
      "\"multi\nline \"\"q\"\"\",70000,,,x,14:30,2024-03-01 14:30:00\n",
      {kBiff2});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Biff2Sheet sheet = Output();
  ASSERT_TRUE(sheet.valid);
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(sheet.cells.at({1, c}).font, 1) << "header in bold";
  ExpectText(sheet, 1, 1, "name", 1);
  ExpectText(sheet, 2, 1, "Apple");
  ExpectCell(sheet, 2, 2, Type::kInteger, 3);
  ExpectCell(sheet, 2, 3, Type::kNumber, 1.25);
  // Dates are day counts of Excel's 1900 system: 2024-01-01 is 45292, and the 31 days of January
  // and 29 of February make 2024-03-01 number 45352.
  ExpectCell(sheet, 2, 4, Type::kNumber, 45352, kDateFormat);
  ExpectText(sheet, 2, 5, "01234");
  // The time is a fraction of the day added to the date: 14:30 is 14.5 of 24 hours, about 0.604.
  ExpectCell(sheet, 2, 6, Type::kNumber, 45352 + 14.5 / 24, kDateTimeFormat);
  // Sixteen digits are more than the 15 that Excel keeps of a number, so as a number this
  // identifier would lose its last digit.
  ExpectText(sheet, 2, 7, "1234567890123456");
  ExpectText(sheet, 3, 1, "Pear, big");
  ExpectCell(sheet, 3, 2, Type::kNumber, -7);  // a negative integer is a NUMBER: BIFF's INTEGER is unsigned
  ExpectCell(sheet, 3, 3, Type::kNumber, 1000);
  ExpectCell(sheet, 3, 4, Type::kNumber, 45351, kDateFormat);
  ExpectText(sheet, 3, 5, "90210");  // a column with a code of leading zeros is all texts
  // Seconds of the day over 86,400: 14:30:05 is 52,205 seconds. The seconds in the field also
  // select a different format from the 14:30 in the row below.
  ExpectCell(sheet, 3, 6, Type::kNumber, (14 * 3600 + 30 * 60 + 5) / 86400.0, kTimeSecondsFormat);
  EXPECT_EQ(sheet.cells.count({3, 7}), 0u) << "an empty field writes no cell";
  ExpectText(sheet, 4, 1, "multi\nline \"q\"");
  // A positive whole number can be too large for an INTEGER record as well, and 70000 is then
  // written as a NUMBER.
  ExpectCell(sheet, 4, 2, Type::kNumber, 70000);
  EXPECT_EQ(sheet.cells.count({4, 3}), 0u);
  EXPECT_EQ(sheet.cells.count({4, 4}), 0u);
  ExpectText(sheet, 4, 5, "x");
  ExpectCell(sheet, 4, 6, Type::kNumber, 14.5 / 24, kTimeFormat);
  ExpectText(sheet, 4, 7, "2024-03-01 14:30:00");  // the column holds a 16-digit identifier: all texts
  // The input has five lines but four records: the newline inside the quoted field belongs to the
  // cell's text and starts no row.
  EXPECT_EQ(sheet.max_row, 4);
}

TEST_F(Convert, EstimatesColumnWidthsWithinBounds) {
  const std::string long_text(300, 'w');
  // The long field is cut to 200 characters: far wider than the cap on the width, yet under the
  // 255 characters a BIFF2 cell holds, so the conversion itself succeeds.
  const testing::RunResult run =
      Run("a,b,c\n1,2024-03-01,x\n22,2024-03-02,\"" + long_text.substr(0, 200) + "\"\n", {kBiff2});
  ASSERT_EQ(run.status, 0) << run.err;
  const Biff2Sheet sheet = Output();
  EXPECT_EQ(sheet.widths.at(1), kMinColumnWidth);  // two digits: the narrowest width
  // The date is checked against a range, since its ten characters must fit while the exact margin
  // around them is left open. The other two columns hit the fixed bounds and are compared exactly.
  EXPECT_GE(sheet.widths.at(2), 10);             // a date fits
  EXPECT_LE(sheet.widths.at(2), 14);
  EXPECT_EQ(sheet.widths.at(3), kMaxColumnWidth);  // the long text is capped
}

TEST_F(Convert, NoHeaderNoInferAndTextColumns) {
  const std::string csv = "1,2,3\n4,5,6\n";
  ASSERT_EQ(Run(csv, {kBiff2, "--no-header"}).status, 0);
  Biff2Sheet sheet = Output();
  ExpectCell(sheet, 1, 1, Type::kInteger, 1);
  // With --no-header the first row is data: its values are typed like the rest and are not set in
  // bold.
  EXPECT_EQ(sheet.cells.at({1, 1}).font, 0);

  ASSERT_EQ(Run(csv, {kBiff2, "--no-header", "--no-infer"}).status, 0);
  sheet = Output();
  ExpectText(sheet, 1, 1, "1");
  ExpectText(sheet, 2, 3, "6");

  // Column numbers count from 1, so 1,3 forces the outer columns to text and leaves the middle one
  // to be inferred.
  ASSERT_EQ(Run(csv, {kBiff2, "--no-header", "--text-columns=1,3"}).status, 0);
  sheet = Output();
  ExpectText(sheet, 2, 1, "4");
  ExpectCell(sheet, 2, 2, Type::kInteger, 5);
  ExpectText(sheet, 2, 3, "6");
}

TEST_F(Convert, EmptyInputGivesAnEmptySheet) {
  // Three ways to hold no rows: no bytes at all, a UTF-8 byte-order mark alone, and a line that
  // only names the delimiter.
  for (const std::string& csv : {std::string(), std::string("\xEF\xBB\xBF"), std::string("sep=;\n")}) {
    const testing::RunResult run = Run(csv, {kBiff2});
    // Empty input counts as success: the status is 0 and a valid file is written, but a message
    // tells the user that the sheet is empty.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "folharo-convert: " + Path("in.csv") + ": the input holds no rows: " + Path("out.xls") +
                           " has one empty sheet\n");
    const Biff2Sheet sheet = Output();
    EXPECT_TRUE(sheet.valid);
    EXPECT_TRUE(sheet.cells.empty());
  }
}

TEST_F(Convert, HeaderRowStaysTextEvenWhenItLooksLikeNumbers) {
  ASSERT_EQ(Run("2023,2024\n1,2\n", {kBiff2}).status, 0);
  const Biff2Sheet sheet = Output();
  // The header takes no part in the typing of its column: 2023 stays a bold text, while the 1
  // below it is still an integer.
  ExpectText(sheet, 1, 1, "2023", 1);
  ExpectCell(sheet, 2, 1, Type::kInteger, 1);
}

TEST_F(Convert, DetectsTheDelimiterAndReadsDecimalCommas) {
  // With --decimal-comma the point groups thousands, so 1.234,5 reads as 1234.5. The semicolon is
  // detected although commas occur in the data line too.
  ASSERT_EQ(Run("a;b\n1,5;1.234,5\n", {kBiff2, "--decimal-comma"}).status, 0);
  Biff2Sheet sheet = Output();
  ExpectCell(sheet, 2, 1, Type::kNumber, 1.5);
  ExpectCell(sheet, 2, 2, Type::kNumber, 1234.5);

  ASSERT_EQ(Run("a\tb\n1\t2\n", {kBiff2}).status, 0);
  sheet = Output();
  ExpectCell(sheet, 2, 2, Type::kInteger, 2);

  ASSERT_EQ(Run("a|b\n1|2\n", {kBiff2, "--delimiter=,"}).status, 0);  // the option wins
  sheet = Output();
  // Split at commas, the line has a single field, so the bar stays in the text.
  ExpectText(sheet, 2, 1, "1|2");
}

TEST_F(Convert, SlashDatesOnlyWithAnOrder) {
  ASSERT_EQ(Run("d\n01/04/2002\n", {kBiff2}).status, 0);
  // The field could be 1 April or 4 January, so without an option it is kept as text rather than
  // read in an assumed order.
  ExpectText(Output(), 2, 1, "01/04/2002");
  ASSERT_EQ(Run("d\n01/04/2002\n", {kBiff2, "--dayfirst"}).status, 0);
  // Read day first this is 1 April 2002, number 37347; month first, below, it is 4 January, number
  // 37260, which is 87 days earlier.
  ExpectCell(Output(), 2, 1, Type::kNumber, 37347, kDateFormat);
  ASSERT_EQ(Run("d\n01/04/2002\n", {kBiff2, "--monthfirst"}).status, 0);
  ExpectCell(Output(), 2, 1, Type::kNumber, 37260, kDateFormat);
}

TEST_F(Convert, ReadsWindows1252WhenToldAndUtf16ByItsMark) {
  ASSERT_EQ(Run("t\ncaf\xE9 \x80\n", {kBiff2, "--encoding=cp1252"}).status, 0);
  // BIFF2 text is stored in Windows-1252, so the bytes of the input come back unchanged, the euro
  // sign at 0x80 included.
  ExpectText(Output(), 2, 1, "caf\xE9 \x80");
  // The length is given because the text holds zero bytes, at which a plain C string would end: 2
  // bytes of mark and 4 characters of 2 bytes make 10.
  ASSERT_EQ(Run(std::string("\xFF\xFE" "t\0\n\0\xE9\0\n\0", 10), {kBiff2}).status, 0);
  ExpectText(Output(), 2, 1, "\xE9");
}

TEST_F(Convert, WarnsWithItsPositionForACharacterBiff2Lacks) {
  const testing::RunResult run = Run("t,u\nok,\"a\"\"\xE4\xB8\xAD\"\n", {kBiff2});
  ASSERT_EQ(run.status, 0) << run.err;
  // Positions count characters of the source line, not bytes and not characters of the decoded
  // field. Here o, k, the comma, the opening quote, the a and the doubled quote take columns 1 to
  // 7, so the character stands at 8.
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.csv") +
                         ":2:8: warning: character U+4E2D is not in Windows-1252, the code page of a BIFF2 file; "
                         "written as '?' (--format=biff8 keeps it)\n");
  ExpectText(Output(), 2, 2, "a\"?");
}

TEST_F(Convert, ShowsTenWarningsOfAKindAndCountsTheRest) {
  std::string csv = "t\n";
  for (int k = 0; k < 25; ++k) csv += "\xE4\xB8\xAD\n";
  const testing::RunResult run = Run(csv, {kBiff2});
  ASSERT_EQ(run.status, 0);
  std::size_t lines = 0;
  for (const char c : run.err) lines += c == '\n';
  // Ten warnings one by one and one closing line with the total of 25.
  EXPECT_EQ(lines, 11u);
  EXPECT_THAT(run.err, HasSubstr("warning: 25 characters were written as '?' in all"));
}

TEST_F(Convert, PageTextsAndProtection) {
  ASSERT_EQ(Run("a\n1\n", {kBiff2, "--title=Sales 2024", "--footer=Confidential", "--protect"}).status, 0);
  const Biff2Sheet sheet = Output();
  EXPECT_EQ(sheet.header, "Sales 2024");
  EXPECT_EQ(sheet.footer, "Confidential");
  EXPECT_TRUE(sheet.protect);
  // Sheet protection and a file password are separate settings: --protect sets the first without
  // the second.
  EXPECT_FALSE(sheet.file_password);

  ASSERT_EQ(Run("a\n1\n", {kBiff2, "--password=secret"}).status, 0);
  const Biff2Sheet protected_file = Output();
  // ReadBiff2 is given no password, and a file that has one must still come back as valid; its
  // cells are not compared here.
  EXPECT_TRUE(protected_file.valid);
  EXPECT_TRUE(protected_file.file_password);
}

TEST_F(Convert, Biff2RowLimit) {
  ASSERT_EQ(Run(Table(16'383, 2), {kBiff2}).status, 0);  // the header and 16,383 rows: 16,384
  Biff2Sheet sheet = Output();
  EXPECT_EQ(sheet.max_row, 16'384);
  // Table writes the row number into each data row, so the last sheet row, 16,384, holds 16,383.
  // This shows that the last row arrived, not just that the count is right.
  ExpectCell(sheet, 16'384, 2, Type::kInteger, 16'383);

  const testing::RunResult over = Run(Table(16'384, 2), {kBiff2});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "folharo-convert: " + Path("in.csv") +
                          ":16385:1: row 16385 is beyond the 16384 rows of a BIFF2 (Excel 2.x) worksheet "
                          "(--split writes several files)\n");
}

TEST_F(Convert, SplitRepeatsTheHeaderInEachFile) {
  const testing::RunResult run = Run(Table(40'000, 3), {kBiff2, "--split"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Comparing the full set of names also proves that no out.xls and no temporary file stays beside
  // the numbered parts.
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv", "out-1.xls", "out-2.xls", "out-3.xls"}));
  // Counts data rows across all the parts. Since each value equals its row number, a row lost,
  // repeated or out of order at a file boundary shows up as a mismatch.
  int data_row = 0;
  for (const char* name : {"out-1.xls", "out-2.xls", "out-3.xls"}) {
    const Biff2Sheet part = Output(name);
    ASSERT_TRUE(part.valid) << name;
    ExpectText(part, 1, 3, "h3", 1);
    // Starts at 2 because row 1 of each part is the repeated header.
    for (int row = 2; row <= part.max_row; ++row) {
      ++data_row;
      // Whole numbers up to 32,767 are INTEGER cells and larger ones are NUMBER cells. The first
      // two parts hold 2 × 16,383 = 32,766 data rows, so the change comes within the third part,
      // after its first data row.
      ExpectCell(part, row, 1, data_row <= 32767 ? Type::kInteger : Type::kNumber, data_row);
    }
  }
  EXPECT_EQ(data_row, 40'000);
  EXPECT_EQ(Output("out-1.xls").max_row, 16'384);
  // The third part gets the remaining 40,000 - 32,766 = 7,234 data rows and its header, 7,235 rows
  // in all.
  EXPECT_EQ(Output("out-3.xls").max_row, 40'000 - 2 * 16'383 + 1);
}

TEST_F(Convert, SplitWritesOneFileUnderItsOwnNameWhenItFits) {
  // The number is added to the name only when a second file is needed; eleven rows fit in one.
  ASSERT_EQ(Run(Table(10, 2), {kBiff2, "--split"}).status, 0);
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv", "out.xls"}));
}

TEST_F(Convert, ColumnLimit) {
  ASSERT_EQ(Run(Table(2, 256), {kBiff2}).status, 0);
  EXPECT_EQ(Output().max_column, 256);
  // A 1 and 256 commas make 257 fields. The limit applies to cells that are written, so a trailing
  // empty field beyond the last column is no error.
  ASSERT_EQ(Run(Table(2, 256) + "1" + std::string(256, ',') + "\n", {kBiff2}).status, 0)
      << "an empty 257th field writes no cell";

  std::string wide = Table(2, 256);
  wide.insert(wide.find('\n', wide.find('\n') + 1), ",x");  // a 257th field on line 2
  const testing::RunResult over = Run(wide, {kBiff2});
  EXPECT_EQ(over.status, 1);
  // 256 fields of one digit, each with a comma after it, fill 512 characters, so the x is
  // character 513.
  const std::size_t column = 256 * 2 + 1;  // "1," 256 times, then the x
  EXPECT_EQ(over.err, "folharo-convert: " + Path("in.csv") + ":2:" + std::to_string(column) +
                          ": column 257 is beyond the 256 columns of a BIFF2 (Excel 2.x) worksheet\n");
}

TEST_F(Convert, TextLimitIsAnErrorOrATruncation) {
  const std::string fits(255, 'a');
  ASSERT_EQ(Run("t\n" + fits + "\n", {kBiff2}).status, 0);
  ExpectText(Output(), 2, 1, fits);

  // The long text is the second field of its row, so the expected position 2:3 is that of its
  // opening quote, after the x and the comma. The header has one field only; a longer data row is
  // accepted.
  const std::string csv = "t\nx,\"" + std::string(256, 'b') + "\"\n";
  const testing::RunResult over = Run(csv, {kBiff2});
  EXPECT_EQ(over.status, 1);
  EXPECT_THAT(over.err, HasSubstr(Path("in.csv") + ":2:3: a text of 256 characters is longer than the 255"));

  // With --truncate the same input succeeds: the error becomes a warning at the same position, and
  // the first 255 characters are kept.
  const testing::RunResult cut = Run(csv, {kBiff2, "--truncate"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_THAT(cut.err, HasSubstr(":2:3: warning: a text of 256 characters cut to 255"));
  ExpectText(Output(), 2, 2, std::string(255, 'b'));

  // Characters, not bytes: 255 two-byte characters fit.
  std::string accents;
  // The input field is 510 bytes of UTF-8, so a limit counted in bytes would refuse it. In the
  // file each character takes one byte.
  for (int k = 0; k < 255; ++k) accents += "\xC3\xA9";
  ASSERT_EQ(Run("t\n" + accents + "\n", {kBiff2}).status, 0);
  ExpectText(Output(), 2, 1, std::string(255, '\xE9'));
}

// Each failure leaves an existing OUTPUT as it was and no temporary file.
TEST_F(Convert, EveryFailureLeavesOutputUntouched) {
  // One way to fail, with the status and the piece of the message it must give. The name only
  // labels a failed check.
  struct Failure {
    const char* name;
    std::string csv;
    std::vector<std::string> options;
    int status;
    std::string message;  // a part of standard error
  };
  // The header itself already has 257 fields, so this conversion fails in row 1.
  std::string wide = Table(1, 257);
  const std::vector<Failure> failures = {
      {"unterminated quote", "a,b\n1,\"open\n", {kBiff2}, 1, ":2:3: a quoted field is not closed"},
      {"invalid UTF-8", "a\n\xFF\n", {kBiff2}, 1, ":2:1: invalid UTF-8 (byte 0xFF)"},
      {"invalid UTF-16", std::string("\xFF\xFE" "a\0\0\xDC", 6), {kBiff2}, 1, ":1:2: invalid UTF-16"},
      {"too many rows", Table(16'384, 1), {kBiff2}, 1, ":16385:1: row 16385 is beyond"},
      {"too many columns", wide, {kBiff2}, 1, "column 257 is beyond"},
      {"text too long", "t\n" + std::string(256, 'x') + "\n", {kBiff2}, 1, ":2:1: a text of 256 characters"},
      {"password too long", "a\n", {kBiff2, "--password=sixteen-chars-xx"}, 1, "--password is refused"},
      {"title too long", "a\n", {kBiff2, "--title=" + std::string(300, 't')}, 1, "--title is refused"},
      {"late error after many rows", Table(5000, 2) + "\"x\n", {kBiff2}, 1, ":5002:1: a quoted field is not closed"},
      {"bad usage", "a\n", {"--format=xlsx"}, 2, "--format must be biff8 or biff2"},
  };
  for (const Failure& f : failures) {
    // Put back for each case, so that a case that damages the file cannot make the following ones
    // fail too.
    WriteText(folder_ / "out.xls", "precious");
    const testing::RunResult run = Run(f.csv, f.options);
    EXPECT_EQ(run.status, f.status) << f.name;
    EXPECT_THAT(run.err, HasSubstr(f.message)) << f.name;
    // Usage errors are left out because their second line, the hint to try --help, does not start
    // with the program's name.
    EXPECT_TRUE(f.status == 2 || EveryLineIsAMessage(run.err)) << f.name << ": " << run.err;
    EXPECT_EQ(ReadText(folder_ / "out.xls"), "precious") << f.name;
    // Names lists hidden files too, so a temporary file left by the failed conversion would be
    // found.
    EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv", "out.xls"})) << f.name;
  }
}

TEST_F(Convert, SplitFailureLeavesNoPartBehind) {
  // The rows before the unclosed quote are enough for two full files and part of a third. The
  // failure must remove the completed parts as well, not only the one being written.
  const testing::RunResult run = Run(Table(40'000, 1) + "\"unclosed\n", {kBiff2, "--split"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv"}));
}

TEST_F(Convert, SuccessReplacesAnExistingOutput) {
  WriteText(folder_ / "out.xls", "old");
  ASSERT_EQ(Run("a\n1\n", {kBiff2}).status, 0);
  EXPECT_TRUE(Output().valid);
  // The temporary file must be gone after a success too, leaving one file under the output's name.
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv", "out.xls"}));
}

TEST_F(Convert, MissingInputAndMissingOutputFolder) {
  // Calls RunConvert directly, because Run would create the input file first.
  const testing::RunResult no_input = RunConvert({kBiff2, Path("absent.csv"), Path("out.xls")});
  EXPECT_EQ(no_input.status, 1);
  EXPECT_EQ(no_input.err, "folharo-convert: " + Path("absent.csv") + ": cannot open the input: No such file or directory\n");

  // A folder: the system's words, and no position, since no text was read.
  std::filesystem::create_directory(folder_ / "folder");
  const testing::RunResult folder = RunConvert({Path("folder"), Path("out.xls")});
  // On POSIX a folder can be opened for reading and only the read fails, with EISDIR; on Windows
  // opening it already fails. This is why the expected message differs in its verb as well as its
  // reason.
  EXPECT_EQ(folder.status, 1);
#ifdef _WIN32
  EXPECT_EQ(folder.err, "folharo-convert: " + Path("folder") + ": cannot open the input: Permission denied\n");
#else
  EXPECT_EQ(folder.err, "folharo-convert: " + Path("folder") + ": cannot read the input: " +
                            std::generic_category().message(EISDIR) + "\n");
#endif
  // Removed so that the comparison of names at the end of the test sees only in.csv.
  std::filesystem::remove(folder_ / "folder");

  WriteText(folder_ / "in.csv", "a\n1\n");
  const testing::RunResult no_folder = RunConvert({kBiff2, Path("in.csv"), Path("nowhere/out.xls")});
  EXPECT_EQ(no_folder.status, 1);
  // In the system's words: errno's on POSIX, GetLastError()'s on Windows.
#ifdef _WIN32
  const std::string missing = std::system_category().message(3);  // ERROR_PATH_NOT_FOUND
#else
  const std::string missing = std::generic_category().message(ENOENT);
#endif
  // The message gives the output path as the user wrote it, not the name of a temporary file, with
  // the system's reason after it.
  EXPECT_EQ(no_folder.err, "folharo-convert: " + Path("nowhere/out.xls") +
                               ": cannot create a file in the folder of the output: " + missing + "\n");
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv"}));
}

TEST_F(Convert, StandardInputAndStandardOutput) {
  const std::string csv = "a,b\n1,x\n";
  ASSERT_EQ(Run(csv, {kBiff2}).status, 0);
  // Kept as raw bytes for the comparison with the piped output below.
  const std::string file = ReadText(folder_ / "out.xls");

  const testing::RunResult piped = RunConvert({kBiff2, "-", "-"}, csv);
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Two conversions of the same rows must agree byte for byte, so a time of writing or a file name
  // stored in the workbook would break this test.
  EXPECT_EQ(piped.out, file);
  EXPECT_EQ(piped.err, "");

  const testing::RunResult from_stdin = RunConvert({kBiff2, "-", Path("piped.xls")}, "a\n\"open\n");
  EXPECT_EQ(from_stdin.status, 1);
  // Standard input has no path, so messages use <stdin> in its place; line and column count as
  // they do for a file.
  EXPECT_THAT(from_stdin.err, HasSubstr("folharo-convert: <stdin>:2:1: a quoted field is not closed"));

  // The last argument makes the output pass for a terminal. Binary data is refused there as wrong
  // usage, status 2, and nothing may reach the stream. The input is the in.csv that Run wrote
  // above.
  const testing::RunResult terminal = RunConvert({kBiff2, Path("in.csv"), "-"}, "", true);
  EXPECT_EQ(terminal.status, 2);
  EXPECT_THAT(terminal.err, HasSubstr("standard output is a terminal"));
  EXPECT_EQ(terminal.out, "");
}

TEST_F(Convert, HelpVersionAndUsageExitCodes) {
  const testing::RunResult help = RunConvert({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("biff8 (the default)"));
  const testing::RunResult version = RunConvert({"--version"});
  EXPECT_EQ(version.status, 0);
  // Has to be a fatal check: substr(16) below skips this 16-character prefix and would throw on a
  // shorter text.
  ASSERT_TRUE(version.out.starts_with("folharo-convert ")) << version.out;
  const std::string number = version.out.substr(16);
  EXPECT_EQ(number.find_first_not_of("0123456789.\n"), std::string::npos) << version.out;
  // Two points with nothing but digits and newlines around them: a version of three parts,
  // whatever its numbers are.
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << version.out;
  const testing::RunResult usage = RunConvert({"only-one"});
  EXPECT_EQ(usage.status, 2);
  // One argument is taken as INPUT, so OUTPUT is the one reported missing.
  EXPECT_EQ(usage.err, "folharo-convert: missing OUTPUT\nTry 'folharo-convert --help' for more information.\n");
}

TEST_F(Convert, Biff8RowLimit) {
  ASSERT_EQ(Run(Table(65'535, 2), {}).status, 0);  // the default format; 65,536 rows with the header
  testing::Biff8Sheet sheet = testing::ReadBiff8(ReadFile(folder_ / "out.xls"));
  ASSERT_EQ(sheet.error, "");
  EXPECT_EQ(sheet.max_row, 65'536);
  // Numbers are held as double in the variant and texts as std::string, so this compares the kind
  // of the cell and its value at once. The outer parentheses keep the comma of the template
  // arguments from splitting the macro's arguments.
  EXPECT_EQ(sheet.cells.at({65'536, 2}), (std::variant<double, std::string>(65'535.0)));

  const testing::RunResult over = Run(Table(65'536, 2), {});
  EXPECT_EQ(over.status, 1);
  // Here the hint offers --sheets as well as --split, whereas the BIFF2 message names --split
  // alone.
  EXPECT_EQ(over.err, "folharo-convert: " + Path("in.csv") +
                          ":65537:1: row 65537 is beyond the 65536 rows of an Excel 97-2003 sheet "
                          "(--sheets goes on to further sheets, --split writes several files)\n");
}

TEST_F(Convert, Biff8SplitRepeatsTheHeader) {
  // 65,536 data rows are one more than fit below a header, so the second file gets its header and
  // a single row.
  ASSERT_EQ(Run(Table(65'536, 2), {"--split"}).status, 0);
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv", "out-1.xls", "out-2.xls"}));
  const testing::Biff8Sheet first = testing::ReadBiff8(ReadFile(folder_ / "out-1.xls"));
  const testing::Biff8Sheet second = testing::ReadBiff8(ReadFile(folder_ / "out-2.xls"));
  ASSERT_EQ(first.error, "");
  ASSERT_EQ(second.error, "");
  using Cell = std::variant<double, std::string>;
  for (const testing::Biff8Sheet* part : {&first, &second}) {
    EXPECT_EQ(part->cells.at({1, 1}), Cell(std::string("h1")));
    EXPECT_EQ(part->cells.at({1, 2}), Cell(std::string("h2")));
  }
  EXPECT_EQ(first.max_row, 65'536);
  EXPECT_EQ(first.cells.at({65'536, 1}), Cell(65'535.0));
  EXPECT_EQ(second.max_row, 2);
  EXPECT_EQ(second.cells.at({2, 1}), Cell(65'536.0));
  // Two rows of two columns: nothing besides the header and the one remaining row was carried
  // over.
  EXPECT_EQ(second.cells.size(), 4u);
}

TEST_F(Convert, Biff8ColumnLimit) {
  ASSERT_EQ(Run(Table(2, 256), {}).status, 0);
  const std::string wide = Table(2, 257);
  // rfind() gives the index of the last comma counted from 0. One step reaches the h of h257, and
  // one more turns the index into a column counted from 1: the comma is at 1171, the field at
  // column 1173.
  const std::size_t column = wide.substr(0, wide.find('\n')).rfind(',') + 2;  // of the header's h257
  const testing::RunResult over = Run(wide, {});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.err, "folharo-convert: " + Path("in.csv") + ":1:" + std::to_string(column) +
                          ": column 257 is beyond the 256 columns of an Excel 97-2003 sheet\n");
}

TEST_F(Convert, Biff8KeepsEveryCharacterAndLongTexts) {
  // A Chinese character and an emoji outside the 16-bit range must pass without the warning that
  // BIFF2 gives. The second field has exactly the longest length a cell holds.
  const testing::RunResult run = Run("t\n\xE4\xB8\xAD\xF0\x9F\x98\x80," + std::string(32'767, 'x') + "\n", {});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const testing::RunResult over = Run("t\n" + std::string(32'768, 'x') + "\n", {});
  EXPECT_EQ(over.status, 1);
  EXPECT_THAT(over.err, HasSubstr(":2:1: a text of 32768 UTF-16 code units is longer than the 32767"));
  // Of a field far longer than any cell only the front is read into memory.
  const testing::RunResult huge = Run("t\n" + std::string(3'000'000, 'x') + "\n", {});
  EXPECT_EQ(huge.status, 1);
  // Counting stops at a bound, so the message says "more than 131072" instead of the true
  // 3,000,000.
  EXPECT_THAT(huge.err, HasSubstr(":2:1: a text of more than 131072 UTF-16 code units is longer than the 32767"));
  // Cutting still works for a field that was never held whole: the front that was read is longer
  // than the 32,767 units kept.
  const testing::RunResult cut = Run("t\n" + std::string(3'000'000, 'x') + "\n", {"--truncate"});
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_THAT(cut.err, HasSubstr("cut to 32767"));
}

// Each column's type comes from its first 1,000 rows; what was decided is said.
TEST_F(Convert, ColumnTypesComeFromTheFirstRows) {
  // 02134 stands in row 3, but the 90210 in row 2 must become text too, so the type has to be
  // settled before the first data row is written.
  std::string csv = "zip,price,qty\n90210,1.5,1\n02134,2.25,2\n";
  // Fills rows 4 to 1003, which pushes the n/a in row 1004 past the rows that decide the types.
  for (int k = 0; k < 1000; ++k) csv += "10001,3.5," + std::to_string(k) + "\n";
  csv += "10002,n/a,7\n";  // row 1004, after the sample
  const std::string stray = "folharo-convert: " + Path("in.csv") +
                            ": warning: column 2 \"price\" holds numbers, but 1 later field is not one and was "
                            "written as text (the first in row 1004: \"n/a\")\n";

  const testing::RunResult quiet = Run(csv, {kBiff2});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, stray);  // no terminal, no --verbose: only the warning
  const Biff2Sheet sheet = Output();
  ExpectText(sheet, 2, 1, "90210");
  ExpectText(sheet, 3, 1, "02134");
  ExpectText(sheet, 1004, 1, "10002");
  ExpectCell(sheet, 2, 2, Type::kNumber, 1.5);
  // The late field becomes a text on its own; the price column stays numeric, and the numbers
  // already written are not changed.
  ExpectText(sheet, 1004, 2, "n/a");
  ExpectCell(sheet, 1004, 3, Type::kInteger, 7);

  const testing::RunResult verbose = Run(csv, {kBiff2, "--verbose"});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  // The decision on the zip column comes first, and the warning of the stray field, which needs
  // the count over the whole input, follows it.
  EXPECT_EQ(verbose.err, "folharo-convert: " + Path("in.csv") +
                             ": column 1 \"zip\": text (leading zeros in row 3: \"02134\")\n" + stray);
}

TEST_F(Convert, WarnsOfASemicolonFileWithDecimalCommas) {
  // Without the option 1,99 is no number and 1.000 is the number 1. With a decimal comma the same
  // fields are 1.99 and 1000, so reading them the wrong way would change values by a factor of
  // 1,000 with no error.
  const std::string csv = "id;price;weight\n1;1,99;1.000\n2;2;2.500\n";
  const testing::RunResult run = Run(csv, {kBiff2});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.csv") +
                         ": warning: the fields are separated by ';' and numbers such as \"1,99\" (row 2) have a "
                         "decimal comma, while numbers such as \"1.000\" (row 2) are read with a decimal point: "
                         "if ',' is the decimal mark, convert with --decimal-comma\n");
  Biff2Sheet sheet = Output();
  ExpectText(sheet, 2, 2, "1,99");
  ExpectText(sheet, 3, 2, "2");  // its column mixes numbers of two locales: all texts
  ExpectCell(sheet, 2, 3, Type::kNumber, 1);

  const testing::RunResult comma = Run(csv, {kBiff2, "--decimal-comma"});
  ASSERT_EQ(comma.status, 0) << comma.err;
  EXPECT_EQ(comma.err, "");
  sheet = Output();
  ExpectCell(sheet, 2, 2, Type::kNumber, 1.99);
  ExpectCell(sheet, 3, 2, Type::kInteger, 2);
  // The points now group thousands, so 1.000 and 2.500 become whole numbers and are written as
  // INTEGER cells.
  ExpectCell(sheet, 2, 3, Type::kInteger, 1000);
  ExpectCell(sheet, 3, 3, Type::kInteger, 2500);
}

// Excel's first line "sep=X" names the delimiter and is no row: the header is
// the line after it, and positions still count it.
TEST_F(Convert, TheSeparatorLineNamesTheDelimiterAndIsNoRow) {
  struct Case {
    std::string csv;
    std::vector<std::string> options;
    std::string first_header;  // of row 1, in bold
    int rows;
    std::string err;
  };
  // In the last two cases the first line is ordinary data, so the two lines give two rows. In the
  // cases before them it is dropped, and the two rows are the header and one data row.
  const std::vector<Case> cases = {
      {"sep=;\na;b\n1;2\n", {}, "a", 2, ""},
      {"SEP=|\r\na|b\r\n1|2\r\n", {}, "a", 2, ""},
      {"\"sep=,\"\na,b\n1,2\n", {}, "a", 2, ""},
      {"\xEF\xBB\xBFsep=\t\na\tb\n1\t2\n", {}, "a", 2, ""},
      {"sep=;\na,b\n1,2\n", {"--delimiter=,"}, "a", 2,
       "warning: the first line names the delimiter ';', but --delimiter gives ',': the fields are split at "
       "--delimiter's\n"},
      // Not a separator line: more after the character, or no character.
      {"sep=;x\n1\n", {"--no-header"}, "", 2, ""},
      {"sep=\n1\n", {"--no-header"}, "", 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.push_back(kBiff2);
    const testing::RunResult run = Run(c.csv, options);
    ASSERT_EQ(run.status, 0) << c.csv << run.err;
    // An empty `err` expects complete silence; otherwise the text is compared in full behind the
    // program and input names.
    EXPECT_EQ(run.err, c.err.empty() ? "" : "folharo-convert: " + Path("in.csv") + ": " + c.err) << c.csv;
    const Biff2Sheet sheet = Output();
    EXPECT_EQ(sheet.max_row, c.rows) << c.csv;
    // An empty first_header marks the cases without a header, which do not have the cells checked
    // below either.
    if (c.first_header.empty()) continue;
    ExpectText(sheet, 1, 1, c.first_header, 1);
    ExpectCell(sheet, 2, 2, Type::kInteger, 2);
  }
  // The header the options aim at is the line after it.
  ASSERT_EQ(Run("sep=;\nzip;n\n1;2\n", {"-t", "zip", "--sheet-name=S", "--freeze-header"}).status, 0);
  const testing::Biff8Sheet book = testing::ReadBiff8Book(ReadFile(folder_ / "out.xls")).sheets.at(0);
  EXPECT_EQ(book.cells.at({1, 1}), (std::variant<double, std::string>("zip")));
  EXPECT_EQ(book.cells.at({2, 1}), (std::variant<double, std::string>("1")));
  EXPECT_EQ(book.cells.at({2, 2}), (std::variant<double, std::string>(2.0)));
  EXPECT_EQ(book.frozen_rows, 1);
  // A message names the line as the file numbers it.
  const testing::RunResult open_quote = Run("sep=,\na\n\"b\n", {kBiff2});
  EXPECT_EQ(open_quote.status, 1);
  EXPECT_EQ(open_quote.err, "folharo-convert: " + Path("in.csv") +
                                ":3:1: a quoted field is not closed: its closing quote is missing\n");
}

TEST_F(Convert, TextColumnsByHeaderName) {
  const std::string csv = "id, zip ,phone\n1,90210,5551234\n";
  // The header field is written with spaces around it, and the name given without them still finds
  // it.
  ASSERT_EQ(Run(csv, {kBiff2, "-t", "zip,phone"}).status, 0);
  Biff2Sheet sheet = Output();
  ExpectCell(sheet, 2, 1, Type::kInteger, 1);
  ExpectText(sheet, 2, 2, "90210");
  ExpectText(sheet, 2, 3, "5551234");

  // Numbers and names can be mixed in one list. zip is not in it this time, so 90210 becomes a
  // number, and a NUMBER cell since it is above 32,767.
  ASSERT_EQ(Run(csv, {kBiff2, "--text-columns=1,phone"}).status, 0);
  sheet = Output();
  ExpectText(sheet, 2, 1, "1");
  ExpectCell(sheet, 2, 2, Type::kNumber, 90210);
  ExpectText(sheet, 2, 3, "5551234");

  // A name that several columns have: each of them.
  ASSERT_EQ(Run("val,x,val\n1,2,3\n", {kBiff2, "-t", "val"}).status, 0);
  sheet = Output();
  ExpectText(sheet, 2, 1, "1");
  ExpectCell(sheet, 2, 2, Type::kInteger, 2);
  ExpectText(sheet, 2, 3, "3");

  WriteText(folder_ / "out.xls", "precious");
  const testing::RunResult unknown = Run(csv, {kBiff2, "-t", "fax"});
  // The name can only be checked once the header has been read, yet the status is 2, as for other
  // wrong usage, and the existing output must survive.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "folharo-convert: --text-columns: no column of the header row is named 'fax'\n");
  EXPECT_EQ(ReadText(folder_ / "out.xls"), "precious");
  EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.csv", "out.xls"}));
}

TEST_F(Convert, PercentagesAndFloatsAsWritten) {
  ASSERT_EQ(Run("p,f\n12%,.12982\n12.5%,-.5\n 7% ,0.23837975086644292\n", {kBiff2}).status, 0);
  const Biff2Sheet sheet = Output();
  // The cell holds the fraction, and the format shows it as a percentage. 12% and 12.5% get
  // different formats, so that the decimal stays visible, and the spaces around 7% do not prevent
  // it from being read.
  ExpectCell(sheet, 2, 1, Type::kNumber, 0.12, kPercentFormat);
  ExpectCell(sheet, 3, 1, Type::kNumber, 0.125, kPercentFractionFormat);
  ExpectCell(sheet, 4, 1, Type::kNumber, 0.07, kPercentFormat);
  ExpectCell(sheet, 2, 2, Type::kNumber, 0.12982);
  ExpectCell(sheet, 3, 2, Type::kNumber, -0.5);
  // Compared with EXPECT_EQ because ExpectCell would accept a neighbouring double.
  EXPECT_EQ(sheet.cells.at({4, 2}).number, 0.23837975086644292);  // every bit of the double
}

TEST_F(Convert, WarnsOnceOfNulBytes) {
  // The explicit length, 4 + 6 + 4 = 14 bytes, carries the zero bytes into the string; without it
  // the text would end after the x.
  const testing::RunResult run = Run(std::string("a,b\nx\0y,1\n\0,2\n", 14), {kBiff2});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.csv") +
                         ":2:2: warning: a NUL byte in a field, kept in the cell; many programs end the text there\n"
                         "folharo-convert: warning: 2 fields hold NUL bytes in all (the first is shown above)\n");
  // The zero byte stays in the cell, so the expected text needs its length of 3 as well.
  ExpectText(Output(), 2, 1, std::string("x\0y", 3));
}

// UTF-16 without a byte-order mark, in either byte order, as Latin-1 characters.
std::string Utf16(const std::string& latin1, bool big_endian) {
  std::string bytes;
  for (const char c : latin1) {
    // A Latin-1 byte equals its Unicode code point, so the low byte is the character and the high
    // byte is zero: t becomes 74 00 in little-endian order and 00 74 in big-endian order.
    const char units[2] = {c, '\0'};
    bytes += big_endian ? units[1] : units[0];
    bytes += big_endian ? units[0] : units[1];
  }
  return bytes;
}

TEST_F(Convert, ReadsUtf16WithoutAMark) {
  for (const bool big_endian : {false, true}) {
    // The é is a single byte 0xE9 next to a zero byte, so it comes out right only if the text is
    // truly decoded as UTF-16, in the right byte order.
    const testing::RunResult run = Run(Utf16("t,n\ncaf\xE9,42\n", big_endian), {kBiff2, "-v"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "folharo-convert: " + Path("in.csv") + ": read as UTF-16" + (big_endian ? "BE" : "LE") +
                           ": it has no byte-order mark, but the zero bytes of UTF-16 text\n");
    const Biff2Sheet sheet = Output();
    ExpectText(sheet, 2, 1, "caf\xE9");
    ExpectCell(sheet, 2, 2, Type::kInteger, 42);
  }
}

TEST_F(Convert, WarnsOfAnOutputNameThatIsNotXls) {
  struct Case {
    std::string name;
    std::string format;
    std::string warning;  // empty: none
  };
  // The ending is compared without regard to case, so OUT.XLS gives no warning. The format is
  // named by its Excel version, which is why both formats appear among the cases that warn.
  const std::vector<Case> cases = {
      {"out.xls", "biff8", ""},
      {"OUT.XLS", "biff2", ""},
      {"o.xlsx", "biff8", "the file written is an .xls (Excel 97-2003) file, but its name ends in .xlsx"},
      {"o.csv", "biff2", "the file written is an .xls (Excel 2.x) file, but its name ends in .csv"},
      {"o", "biff8", "the file written is an .xls (Excel 97-2003) file, but its name has no extension"},
  };
  WriteText(folder_ / "in.csv", "a\n1\n");
  for (const Case& c : cases) {
    const testing::RunResult run = RunConvert({"--format=" + c.format, Path("in.csv"), Path(c.name)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.warning.empty() ? "" : "folharo-convert: " + Path(c.name) + ": warning: " + c.warning +
                                                    ": programs that go by the name may not open it (name it .xls)\n")
        << c.name;
    // The name only causes a warning: the file is still written, under exactly the name that was
    // given.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / c.name)) << c.name;
    // On a file system that ignores case, OUT.XLS and out.xls are the same file; removing it means
    // the check above always looks at this case's own output.
    std::filesystem::remove(folder_ / c.name);
  }
}

// Dates show four-digit years, in the order the input wrote them, in a BIFF8
// workbook; a BIFF2 file (and a BIFF8 one with a password) has only
// clsExcelFile's table, with two-digit years.
TEST_F(Convert, DatesShowFourDigitYearsInTheInputsOrder) {
  struct Case {
    std::string field;
    std::string option;
    std::string look;
  };
  // The option decides the order of day and month in the format, and the time in the field decides
  // whether minutes or seconds are shown. The separator is not kept: 31.12.1999 is shown with
  // slashes.
  const std::vector<Case> cases = {
      {"9999-12-31", "", "yyyy-mm-dd"},
      {"2024-03-01T14:30", "", "yyyy-mm-dd hh:mm"},
      {"2024-03-01 14:30:05", "", "yyyy-mm-dd hh:mm:ss"},
      {"31/12/1999", "--dayfirst", "dd/mm/yyyy"},
      {"31.12.1999 08:00", "--dayfirst", "dd/mm/yyyy hh:mm"},
      {"12/31/1999", "--monthfirst", "mm/dd/yyyy"},
      {"12/31/1999 08:00:01", "--monthfirst", "mm/dd/yyyy hh:mm:ss"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options;
    // An empty option is left out, as it would otherwise reach the program as an argument of its
    // own.
    if (!c.option.empty()) options.push_back(c.option);
    ASSERT_EQ(Run("when\n" + c.field + "\n", options).status, 0) << c.field;
    const testing::Biff8Sheet sheet = testing::ReadBiff8Book(ReadFile(folder_ / "out.xls")).sheets.at(0);
    EXPECT_EQ(sheet.looks.at({2, 1}), c.look) << c.field;
  }
  ASSERT_EQ(Run("when\n2024-03-01\n", {kBiff2}).status, 0);
  ExpectCell(Output(), 2, 1, Type::kNumber, 45352, kDateFormat);
}

TEST_F(Convert, SplitNamesEveryFileAndWarnsOfAStalePart) {
  WriteText(folder_ / "out-3.xls", "earlier");
  const testing::RunResult run = Run(Table(20'000, 1), {kBiff2, "--split"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The row counts include the repeated header: 16,383 data rows and a header in the first file,
  // the other 3,617 and a header in the second. out-3.xls is the number right after the last part,
  // so it could be mistaken for one.
  EXPECT_EQ(run.err, "folharo-convert: wrote " + Path("out-1.xls") + " (16384 rows)\n" +
                         "folharo-convert: wrote " + Path("out-2.xls") + " (3618 rows)\n" +
                         "folharo-convert: warning: " + Path("out-3.xls") +
                         " was not written by this conversion: it is left from an earlier one, and is not part of "
                         "this result\n");
  // The stale file is only reported; the program neither deletes nor changes it.
  EXPECT_EQ(ReadText(folder_ / "out-3.xls"), "earlier");

  // What fits one sheet keeps OUTPUT's own name; an OUTPUT-1.xls beside it is as stale.
  const testing::RunResult one = Run(Table(10, 1), {kBiff2, "--split"});
  ASSERT_EQ(one.status, 0) << one.err;
  // out-1.xls, out-2.xls and out-3.xls all stand in the folder by now, but the text is compared in
  // full, so just the first of them is named.
  EXPECT_EQ(one.err, "folharo-convert: wrote " + Path("out.xls") + " (11 rows)\n" + "folharo-convert: warning: " +
                         Path("out-1.xls") +
                         " was not written by this conversion: it is left from an earlier one, and is not part of "
                         "this result\n");

  const testing::RunResult header_only = Run("a\n", {kBiff2, "--split"});
  ASSERT_EQ(header_only.status, 0) << header_only.err;
  // A count of one is worded as "1 row", without the plural.
  EXPECT_THAT(header_only.err, HasSubstr("wrote " + Path("out.xls") + " (1 row)\n"));
}

TEST_F(Convert, ALineThatNeverEndsStopsAtTheFirstFieldNoCellHolds) {
  // 257 non-empty fields in one record: the reader hands it over at the 257th.
  std::string wide = "h\n";
  for (int k = 0; k < 300; ++k) wide += "x,";
  const testing::RunResult run = Run(wide, {});
  EXPECT_EQ(run.status, 1);
  // Each earlier field takes two characters, the x and its comma, so field 257 starts at 2 × 256 +
  // 1 = 513. The record has no newline at all, so the error cannot depend on finding its end.
  EXPECT_THAT(run.err, HasSubstr(":2:513: column 257 is beyond the 256 columns"));
}

}  // namespace
}  // namespace folharo::convert
