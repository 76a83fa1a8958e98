// Conversions to a workbook of named sheets (--sheets, --sheet-name,
// --freeze-header, --autofilter), read back sheet by sheet.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "biff8_cells.hpp"
#include "convert_run.hpp"
#include "sheet_names.hpp"
#include "support/biff8_stream.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::ReadFile;
using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using testing::Biff8Book;
using testing::Biff8Sheet;
using testing::ReadBiff8Book;
using testing::RunConvert;
using testing::Table;
using testing::WriteText;

// The row limit of an Excel 97-2003 sheet, header row included.
constexpr int kSheetRows = 65'536;

class Sheets : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return Utf8(folder_ / name); }
  // Writes in.csv anew and puts the two file names after the options. With the default name a
  // second call replaces out.xls, so Output() has to be read before the next Run().
  testing::RunResult Run(const std::string& csv, std::vector<std::string> options, const std::string& out = "out.xls") {
    WriteText(folder_ / "in.csv", csv);
    options.push_back(Path("in.csv"));
    options.push_back(Path(out));
    return RunConvert(options);
  }
  Biff8Book Output(const std::string& name = "out.xls") const { return ReadBiff8Book(ReadFile(folder_ / name)); }

  TempFolder folder_;
};

std::vector<std::string> NamesOf(const Biff8Book& book) {
  std::vector<std::string> names;
  for (const Biff8Sheet& sheet : book.sheets) names.push_back(sheet.name);
  return names;
}

TEST_F(Sheets, ALongCsvGoesOnToTheNextSheetWithTheHeaderOnEach) {
  const std::string long_name(31, 'L');
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;
    bool frozen;
    bool filtered;
  };
  const std::vector<Case> cases = {
      {{"--sheets"}, {"Sheet1", "Sheet2"}, false, false},
      {{"--sheets", "--sheet-name=Dados", "--freeze-header"}, {"Dados", "Dados (2)"}, true, false},
      // " (2)" would make a name of 35: the chosen one is cut to fit.
      {{"--sheets", "--autofilter", "--sheet-name=" + long_name}, {long_name, std::string(27, 'L') + " (2)"}, false, true},
  };
  // Ten more than the limit, so 65,546 data rows. The first sheet takes the header and 65,535 of
  // them, and the second repeats the header above the other 11.
  constexpr int kDataRows = kSheetRows + 10;
  const std::string csv = Table(kDataRows, 2);
  for (const Case& c : cases) {
    const testing::RunResult run = Run(csv, c.options);
    ASSERT_EQ(run.status, 0) << c.options.back() << ": " << run.err;
    const Biff8Book book = Output();
    ASSERT_EQ(book.error, "");
    ASSERT_EQ(NamesOf(book), c.names);
    // Data row n holds n in both columns, so counting the numbers over all sheets shows whether a
    // row was lost or written twice where one sheet ends and the next begins.
    std::map<double, int> seen;  // each data row's number, and how often it came
    for (const Biff8Sheet& sheet : book.sheets) {
      EXPECT_EQ(sheet.cells.at({1, 1}), (std::variant<double, std::string>("h1"))) << sheet.name;
      EXPECT_EQ(sheet.cells.at({1, 2}), (std::variant<double, std::string>("h2"))) << sheet.name;
      EXPECT_EQ(sheet.looks.at({1, 1}), "General bold") << sheet.name;
      // The second sheet holds only 11 of the rows, yet must have the same column widths as the
      // first.
      EXPECT_EQ(sheet.widths, book.sheets.front().widths) << sheet.name;
      // The number of frozen rows and the window's frozen flag are read back separately, and both
      // must agree with the option.
      EXPECT_EQ(sheet.frozen_rows, c.frozen ? 1 : 0) << sheet.name;
      EXPECT_EQ(sheet.window_frozen, c.frozen) << sheet.name;
      EXPECT_EQ(sheet.filter_columns, c.filtered ? 2 : 0) << sheet.name;
      for (int row = 2; row <= sheet.max_row; ++row) {
        const double number = std::get<double>(sheet.cells.at({row, 1}));
        EXPECT_EQ(sheet.cells.at({row, 2}), (std::variant<double, std::string>(number)));
        ++seen[number];
      }
    }
    EXPECT_EQ(book.sheets[0].max_row, kSheetRows);
    // 1 + 65,546 - 65,535 = 12 rows.
    EXPECT_EQ(book.sheets[1].max_row, 1 + kDataRows - (kSheetRows - 1));
    // The filter of each sheet: its header row, both columns, down to its last row.
    const std::vector<std::string> filters = {"sheet 1 rows 1-65536 columns 1-2", "sheet 2 rows 1-12 columns 1-2"};
    EXPECT_EQ(book.filter_names, c.filtered ? filters : std::vector<std::string>());
    // As many distinct numbers as data rows, running from 1 to 65,546 and each seen once: nothing
    // dropped, nothing repeated. The last check is an ASSERT so that a systematic error stops at
    // the first number instead of printing thousands of lines.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kDataRows));
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, kDataRows);
    for (const auto& [number, times] : seen) ASSERT_EQ(times, 1) << number;
  }
}

TEST_F(Sheets, ACsvThatFitsOneSheetMakesOneNamedSheet) {
  ASSERT_EQ(Run(Table(3, 2), {"--sheets"}).status, 0);
  EXPECT_EQ(NamesOf(Output()), (std::vector<std::string>{"Sheet1"}));
  // --sheet-name alone names the one sheet; the rows beyond it stay an error.
  ASSERT_EQ(Run(Table(3, 2), {"--sheet-name=Vendas 2024"}).status, 0);
  EXPECT_EQ(NamesOf(Output()), (std::vector<std::string>{"Vendas 2024"}));
  // 65,536 data rows and the header make 65,537, one row too many. Naming the sheet does not allow
  // a second one; the message points to --sheets for that.
  const testing::RunResult beyond = Run(Table(kSheetRows, 1), {"--sheet-name=Vendas"});
  EXPECT_EQ(beyond.status, 1);
  EXPECT_NE(beyond.err.find("row 65537 is beyond the 65536 rows of an Excel 97-2003 sheet (--sheets goes on"),
            std::string::npos)
      << beyond.err;
  // A frozen header alone: the default name, one frozen row.
  ASSERT_EQ(Run(Table(3, 2), {"--freeze-header"}).status, 0);
  const Biff8Book frozen = Output();
  ASSERT_EQ(NamesOf(frozen), (std::vector<std::string>{"Sheet1"}));
  EXPECT_EQ(frozen.sheets[0].frozen_rows, 1);
  EXPECT_TRUE(frozen.sheets[0].window_frozen);
}

TEST_F(Sheets, TheFilterCoversEveryColumnWrittenAndPageSettingsApplyToEverySheet) {
  // Row 3 reaches column 4, the header only column 2.
  ASSERT_EQ(Run("a,b\n1,2\n3,,,4\n5\n", {"--autofilter", "--title=Vendas &P", "--protect"}).status, 0);
  const Biff8Book book = Output();
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.filter_names, (std::vector<std::string>{"sheet 1 rows 1-4 columns 1-4"}));
  EXPECT_EQ(book.sheets[0].filter_columns, 4);
  // In an Excel page header &P is the code for the page number. The title must read back with the
  // characters that were typed.
  EXPECT_EQ(book.sheets[0].header, "Vendas &P");
  EXPECT_TRUE(book.sheets[0].protect);

  // One row more than a sheet holds, so the second sheet has only the header and a single data
  // row, and still needs the title and the protection.
  ASSERT_EQ(Run(Table(kSheetRows, 1), {"--sheets", "--title=T", "--protect"}).status, 0);
  const Biff8Book two = Output();
  ASSERT_EQ(two.sheets.size(), 2u);
  for (const Biff8Sheet& sheet : two.sheets) {
    EXPECT_EQ(sheet.header, "T") << sheet.name;
    EXPECT_TRUE(sheet.protect) << sheet.name;
  }
  // A header only: a filter over it and no rows below.
  ASSERT_EQ(Run("a,b,c\n", {"--autofilter"}).status, 0);
  EXPECT_EQ(Output().filter_names, (std::vector<std::string>{"sheet 1 rows 1-1 columns 1-3"}));
  // An empty input has no header to filter: an empty sheet.
  ASSERT_EQ(Run("", {"--autofilter"}).status, 0);
  EXPECT_EQ(Output().filter_names, std::vector<std::string>{});
}

TEST_F(Sheets, AWorkbookGoesToStandardOutputAtTheEnd) {
  WriteText(folder_ / "in.csv", Table(3, 1));
  const testing::RunResult run = RunConvert({"--sheet-name=Stream", Path("in.csv"), "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Biff8Book book = ReadBiff8Book(std::vector<std::uint8_t>(run.out.begin(), run.out.end()));
  ASSERT_EQ(book.error, "");
  ASSERT_EQ(NamesOf(book), (std::vector<std::string>{"Stream"}));
  // Row 4 is the third data row, below the header, and holds its own number.
  EXPECT_EQ(book.sheets[0].cells.at({4, 1}), (std::variant<double, std::string>(3.0)));
}

// A workbook of named sheets takes --password (the real readers' checks open
// it with the password): FILEPASS opens it, and its records are enciphered.
TEST_F(Sheets, APasswordEnciphersTheWorkbookOfSeveralSheets) {
  ASSERT_EQ(Run(Table(kSheetRows + 10, 2), {"--sheets", "--password=segredo"}).status, 0);
  const std::vector<std::uint8_t> file = ReadFile(folder_ / "out.xls");
  const auto stream = folharo::testing::biff8::WorkbookStream(file);
  const auto records = folharo::testing::biff8::Records(stream, nullptr, 3);
  // Guards the look at records[1] below.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1].number, 0x002F) << "FILEPASS after the globals' BOF";
  // 0x0085 is the BOUNDSHEET record, one for each sheet. It can be counted without the password
  // because BIFF8 encryption leaves the record numbers and lengths readable and enciphers the
  // contents.
  EXPECT_EQ(folharo::testing::biff8::Count(records, 0x0085), 2u) << "two sheets";
  // The same table without a password, to compare the cells with.
  ASSERT_EQ(Run(Table(kSheetRows + 10, 2), {"--sheets"}, "plain.xls").status, 0);
  const Biff8Book plain = Output("plain.xls");
  const Biff8Book enciphered = Output();
  ASSERT_EQ(plain.sheets.size(), 2u);
  // Enciphered contents read without the password may yield no sheets at all or sheets with other
  // values. Either is fine; only the same cells as in plain.xls would mean that they were not
  // enciphered.
  EXPECT_TRUE(enciphered.sheets.empty() || enciphered.sheets[0].cells != plain.sheets[0].cells)
      << "no cell reads in the clear";

  // A password of 16 characters is refused while the conversion runs, with status 1, instead of
  // being shortened.
  const testing::RunResult refused = Run("a\n1\n", {"--sheets", "--password=sixteen-chars-xx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--password is refused"), std::string::npos) << refused.err;
}

// The workbook writer and the writer of one sheet make the same cells of every
// type: values, number formats, the bold header, widths.
TEST_F(Sheets, AWorkbookHoldsTheCellsOfTheOneSheetFile) {
  // One column for each kind of value, with a quoted comma, negative numbers, a leap day and
  // midnight among them. The last row leaves four fields empty.
  const std::string csv =
      "id,name,big,price,share,exact share,day,moment,with seconds,clock,clock seconds,negative\n"
      "1,Lisboa,70000,1.25,12%,12.5%,2024-03-01,2024-03-01T14:30,2024-03-01 14:30:15,14:30,09:05:30,-7\n"
      "2,\"a, b\",9007199254740,-0.5,-3%,0.5%,1999-12-31,2000-02-29 08:00,2000-02-29 08:00:01,00:00,23:59:59,-40000\n"
      "3,a much longer text than the rest,1,6.02E+23,100%,1.25%,2000-02-29,,,,,0\n";
  ASSERT_EQ(Run(csv, {}, "one.xls").status, 0);
  // --freeze-header is what calls for the workbook writer here; the first run, without a sheet
  // option, makes the file of one sheet.
  ASSERT_EQ(Run(csv, {"--sheet-name=Sheet1", "--freeze-header"}, "book.xls").status, 0);
  const Biff8Book one = Output("one.xls");
  const Biff8Book book = Output("book.xls");
  ASSERT_EQ(one.sheets.size(), 1u);
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].cells, one.sheets[0].cells);
  EXPECT_EQ(book.sheets[0].looks, one.sheets[0].looks);
  EXPECT_EQ(book.sheets[0].widths, one.sheets[0].widths);
  // The formats are really there, not General throughout.
  const std::map<std::pair<int, int>, std::string>& looks = one.sheets[0].looks;
  EXPECT_EQ(looks.at({1, 1}), "General bold");
  EXPECT_EQ(looks.at({2, 5}), "built-in 9");  // 0%, which needs no FORMAT record
  EXPECT_EQ(looks.at({2, 6}), "built-in 10");  // 0.00%
  EXPECT_EQ(looks.at({2, 7}), "yyyy-mm-dd");  // ISO dates as they were written, with their four-digit years
  EXPECT_EQ(looks.at({2, 8}), "yyyy-mm-dd hh:mm");
  EXPECT_EQ(looks.at({2, 9}), "yyyy-mm-dd hh:mm:ss");
  EXPECT_EQ(looks.at({2, 10}), "hh:mm");
  EXPECT_EQ(looks.at({2, 11}), "hh:mm:ss");
  // A negative whole number gets no format of its own.
  EXPECT_EQ(looks.at({2, 12}), "General");
  // Four rows of twelve columns less the four empty fields of the last row, which make no cells:
  // 44.
  EXPECT_EQ(one.sheets[0].cells.size(), 12u * 4 - 4);
}

TEST(SheetNames, NumberedAfterTheChosenOneAndCutToFit) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 code units
  // Chosen name, sheet number and expected name. A suffix takes its room from the 31 units: " (9)"
  // is 4 long and leaves 27, " (4096)" is 7 long and leaves 24. Without a chosen name the number
  // simply follows "Sheet". The last case counts units and not bytes: its é is two bytes but one
  // unit, so 25 of the c's stay.
  const std::vector<std::tuple<std::optional<std::string>, std::size_t, std::string>> cases = {
      {std::nullopt, 1, "Sheet1"},
      {std::nullopt, 12, "Sheet12"},
      {"Dados", 1, "Dados"},
      {"Dados", 2, "Dados (2)"},
      {"Dados", 4096, "Dados (4096)"},
      {std::string(31, 'x'), 1, std::string(31, 'x')},
      {std::string(31, 'x'), 9, std::string(27, 'x') + " (9)"},
      {std::string(31, 'x'), 4096, std::string(24, 'x') + " (4096)"},
      // 26 units of 'a', then a surrogate pair that would end at 28: cut before it.
      {std::string(26, 'a') + emoji + "bb", 2, std::string(26, 'a') + " (2)"},
      {std::string(25, 'a') + emoji + "bb", 2, std::string(25, 'a') + emoji + " (2)"},
      {"a\xC3\xA9" + std::string(29, 'c'), 3, "a\xC3\xA9" + std::string(25, 'c') + " (3)"},
  };
  for (const auto& [chosen, number, expected] : cases) {
    const std::string name = SheetName(chosen, number);
    EXPECT_EQ(name, expected) << chosen.value_or("<none>") << " " << number;
    // Cutting and numbering must not produce a name that the rules for --sheet-name would refuse.
    EXPECT_EQ(SheetNameProblem(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace folharo::convert
