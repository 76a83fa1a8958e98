// Conversions of .xlsx workbooks made here, part by part, and of hostile
// ones: each refusal a clear message, exit status 1 and nothing written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "biff8_cells.hpp"
#include "convert_run.hpp"
#include "support/temp_folder.hpp"
#include "zip_builder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::ReadFile;
using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using ::testing::HasSubstr;
using testing::Biff8Book;
using testing::Names;
using testing::ReadBiff8Book;
using testing::RunConvert;
using testing::WriteText;
using testing::ZipBuilder;
using Value = std::variant<double, std::string>;

// Builder and Worksheet splice these two constants into the XML. kStyles below also uses this one
// in its own initialiser, so it has to stay defined above kStyles: objects at namespace scope in
// one source file are initialised in the order of their definitions.
const std::string kSheetNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace bound to the prefix r, and, with an ending such as "/worksheet"
// or "/styles" appended, as the type of a relationship.
const std::string kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// `before` lands ahead of the rows (views, columns) and `after` behind them (merged ranges). The
// position matters to the --sheets test, where a merged range that arrives after the rows comes
// too late for a finished sheet. All three strings go in unescaped, so callers write &amp;
// themselves.
std::string Worksheet(const std::string& data, const std::string& after = "", const std::string& before = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kSheetNamespace + "\" xmlns:r=\"" +
         kRelationships + "\">" + before + "<sheetData>" + data + "</sheetData>" + after + "</worksheet>";
}

// Cells pick a format by its position in cellXfs: s="0" is General, 1 is General in the bold font,
// 2 is the built-in date format 14, 3 is the custom "0.000". The tests rely on these positions and
// on the count of four, so a new format belongs at the end, and its addition changes the message
// expected for s="9".
const std::string kStyles =
    "<styleSheet xmlns=\"" + kSheetNamespace + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/></font><font><b/><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/><xf numFmtId=\"14\" fontId=\"0\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\"/></cellXfs></styleSheet>";

// An .xlsx of the sheets given (name, worksheet XML), with shared strings and styles unless left out.
struct Package {
  // The position in this list gives a sheet its ids and member name: the first is rId1, sheetId 1
  // and xl/worksheets/sheet1.xml. Names are put into an attribute unescaped.
  std::vector<std::pair<std::string, std::string>> sheets;
  // String 0 is "name". String 1 is split into two runs that must be joined to "rich text", with
  // the phonetic run left out. Index 2 is thus the first one that is missing.
  std::optional<std::string> shared_strings =
      "<sst xmlns=\"" + kSheetNamespace + "\"><si><t>name</t></si><si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r>"
      "<rPh><t>phonetic</t></rPh></si></sst>";
  // Resetting this drops only the member: Builder still writes the relationship that names it.
  std::optional<std::string> styles = kStyles;
  // Raw XML placed after the closing tag of the sheet list, so a reader meets it once the sheets
  // have been named.
  std::string workbook_extra;
  // Kept apart from shared_strings so that a test can make either state: both off gives a workbook
  // without shared strings, while resetting only the strings leaves a relationship that points at
  // nothing.
  bool list_shared_strings = true;
  bool sheet_members = true;  // false: the test adds the worksheets' members itself
  // The declared content type of xl/workbook.xml. Changing it alone turns the same package into a
  // macro workbook or a Word document.
  std::string main_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

  // Returns the builder rather than the finished bytes, so that a test can still add a duplicate,
  // corrupt or encrypted member before it calls Bytes().
  ZipBuilder Builder() const {
    std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + main_type + "\"/></Types>";
    std::string relationships = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string sheets_xml;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      // The same id goes into the relationship and into the sheet's r:id, which is how a sheet
      // name leads to its member. The fixed ids rS and rY below cannot clash with rId1, rId2 and
      // so on.
      const std::string id = "rId" + std::to_string(k + 1);
      relationships += "<Relationship Id=\"" + id + "\" Type=\"" + kRelationships + "/worksheet\" Target=\"worksheets/sheet" +
                       std::to_string(k + 1) + ".xml\"/>";
      sheets_xml += "<sheet name=\"" + sheets[k].first + "\" sheetId=\"" + std::to_string(k + 1) + "\" r:id=\"" + id + "\"/>";
    }
    if (list_shared_strings) {
      relationships += "<Relationship Id=\"rS\" Type=\"" + kRelationships + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    }
    // This target is absolute, while the sheets' and shared strings' targets are relative to xl/,
    // so packages built here exercise both forms.
    relationships += "<Relationship Id=\"rY\" Type=\"" + kRelationships + "/styles\" Target=\"/xl/styles.xml\"/>";
    relationships += "</Relationships>";
    ZipBuilder zip;
    zip.Add("[Content_Types].xml", types)
        .Add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"r1\" Type=\"" + kRelationships + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                            "</Relationships>")
        .Add("xl/workbook.xml", "<workbook xmlns=\"" + kSheetNamespace + "\" xmlns:r=\"" + kRelationships + "\"><sheets>" +
                                    sheets_xml + "</sheets>" + workbook_extra + "</workbook>")
        .Add("xl/_rels/workbook.xml.rels", relationships);
    // With sheet_members false no worksheet is added, yet workbook.xml and its relationships go on
    // naming them. A test then either supplies its own member or expects the refusal.
    for (std::size_t k = 0; k < sheets.size() && sheet_members; ++k) {
      zip.Add("xl/worksheets/sheet" + std::to_string(k + 1) + ".xml", sheets[k].second);
    }
    if (shared_strings) zip.Add("xl/sharedStrings.xml", *shared_strings);
    if (styles) zip.Add("xl/styles.xml", *styles);
    return zip;
  }
};

// Each test gets a fresh fixture and so its own folder, but the runs within one test share it:
// in.xlsx is rewritten each time, and an out.xls stays until it is replaced or removed.
class XlsxInput : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return Utf8(folder_.path() / name); }
  // The options go first and the two paths last, so {"--truncate"} becomes --truncate, in.xlsx,
  // out.xls. The vector is taken by value because it is extended here.
  testing::RunResult Run(const std::string& bytes, std::vector<std::string> options = {}) {
    WriteText(folder_.path() / "in.xlsx", bytes);
    options.push_back(Path("in.xlsx"));
    options.push_back(Path("out.xls"));
    return RunConvert(options);
  }
  // Parses the file anew at each call. Check for exit status 0 first, since an out.xls from an
  // earlier run in the same test may still be there.
  Biff8Book Output() const { return ReadBiff8Book(ReadFile(folder_.path() / "out.xls")); }
  // Refused: the message, exit status 1 (or `status`), and no file beside the input.
  void ExpectRefused(const std::string& bytes, const std::string& message, int status = 1,
                     std::vector<std::string> options = {}) {
    // An output left by an earlier successful run would fail the check of the folder's names
    // below. Removing a file that does not exist is no error, so this also suits the first run.
    std::filesystem::remove(folder_.path() / "out.xls");
    const testing::RunResult run = Run(bytes, options);
    EXPECT_EQ(run.status, status) << message;
    EXPECT_THAT(run.err, HasSubstr(message));
    // The first newline must also be the last character, so exactly one line was written. With
    // nothing written both sides would wrap to the same value; the substring check above catches
    // that case.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // Comparing the whole set of names also catches a partial or temporary file left beside the
    // input, not just an out.xls.
    EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.xlsx"})) << message;
  }

  TempFolder folder_;
};

// The last row and its cells carry no references, so their places must be counted on from what
// came before: 7 and 8 belong at A3 and B3. The cells of the other rows cover shared, rich, inline
// and formula strings, and plain and styled numbers.
TEST_F(XlsxInput, WritesEverySheetInOrderWithItsValuesAndFormats) {
  Package package;
  package.sheets = {
      {"Sales", Worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\"><v>1.5</v></c><c r=\"B2\" s=\"2\"><v>45352</v></c>"
                          "<c r=\"C2\" s=\"3\"><f>A2*2</f><v>3</v></c><c r=\"D2\" t=\"inlineStr\"><is><t>in line</t></is></c>"
                          "<c r=\"E2\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c></row>"
                          "<row><c><v>7</v></c><c><v>8</v></c></row>",
                          "<mergeCells count=\"1\"><mergeCell ref=\"A5:B6\"/></mergeCells>",
                          "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" state=\"frozen\"/>"
                          "</sheetView></sheetViews><cols><col min=\"1\" max=\"2\" width=\"20\" customWidth=\"1\"/></cols>")},
      {"Second sheet", Worksheet("<row r=\"3\"><c r=\"C3\"><v>-2</v></c></row>")},
  };
  const testing::RunResult run = Run(package.Builder().Bytes());
  ASSERT_EQ(run.status, 0) << run.err;
  // The two formulas are C2, a number, and E2, a string. The whole text is compared, so a further
  // warning, about the merged range for instance, would fail the test.
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.xlsx") +
                         ": warning: Sales: 2 formulas were written as their cached values: the .xls gets the values, "
                         "not the formulas (the first at C2)\n");
  const Biff8Book book = Output();
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "Sales");
  EXPECT_EQ(book.sheets[1].name, "Second sheet");
  // Keys are row and column, both counted from 1. The date stays the plain number 45352; only its
  // look, checked below, makes it a date.
  const std::map<std::pair<int, int>, Value> expected = {
      {{1, 1}, "name"}, {{1, 2}, "rich text"}, {{2, 1}, 1.5},        {{2, 2}, 45352.0}, {{2, 3}, 3.0},
      {{2, 4}, "in line"}, {{2, 5}, "xy"},  {{3, 1}, 7.0},          {{3, 2}, 8.0}};
  EXPECT_EQ(book.sheets[0].cells, expected);
  EXPECT_EQ(book.sheets[0].looks.at({1, 1}), "General bold");
  EXPECT_EQ(book.sheets[0].looks.at({2, 2}), "built-in 14");
  EXPECT_EQ(book.sheets[0].looks.at({2, 3}), "0.000");
  EXPECT_EQ(book.sheets[0].frozen_rows, 1);
  // Widths are held in 1/256 of a character, so a width of 20 is read back as 5120.
  EXPECT_EQ(book.sheets[0].widths.at(1), 20 * 256);
  EXPECT_EQ(book.sheets[1].cells, (std::map<std::pair<int, int>, Value>{{{3, 3}, -2.0}}));

  // --sheet chooses by name; one the workbook lacks is a usage error naming those it has.
  ASSERT_EQ(Run(package.Builder().Bytes(), {"--sheet=Second sheet"}).status, 0);
  // The second run has replaced the output with two sheets, so a count of one shows that the
  // option left the other sheet out.
  ASSERT_EQ(Output().sheets.size(), 1u);
  EXPECT_EQ(Output().sheets[0].name, "Second sheet");
  std::filesystem::remove(folder_.path() / "out.xls");
  // Status 2 marks a usage error, here a wrong option value, as against 1 for input that cannot be
  // converted.
  ExpectRefused(package.Builder().Bytes(), "--sheet: the workbook has no sheet named 'Third' (its sheets: 'Sales', 'Second sheet')",
                2, {"--sheet=Third"});
}

// An .xls counts days from 1900: a workbook of the 1904 date system has its dates shifted, and only its dates.
TEST_F(XlsxInput, DatesOfThe1904DateSystemAreShifted) {
  Package package;
  package.workbook_extra = "<workbookPr date1904=\"1\"/>";
  package.sheets = {{"S", Worksheet("<row r=\"1\"><c r=\"A1\" s=\"2\"><v>0</v></c><c r=\"B1\"><v>0</v></c>"
                                    "<c r=\"C1\" s=\"3\"><v>5</v></c></row>")}};
  ASSERT_EQ(Run(package.Builder().Bytes()).status, 0);
  // Day 0 of the 1904 system is 1 January 1904, which is day 1462 counted from 1900 with Excel's
  // extra leap day. B1 has no style and C1 the number format "0.000", so 0 and 5 stay as they are.
  EXPECT_EQ(Output().sheets.at(0).cells,
            (std::map<std::pair<int, int>, Value>{{{1, 1}, 1462.0}, {{1, 2}, 0.0}, {{1, 3}, 5.0}}));
}

TEST_F(XlsxInput, AnXlsmLosesItsMacrosWithAWarningAndAWordFileIsNoWorkbook) {
  Package macros;
  macros.sheets = {{"S", Worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
  macros.main_type = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
  const testing::RunResult run = Run(macros.Builder().Bytes());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.xlsx") +
                         ": warning: the workbook's macros are left out: an .xls written here holds no VBA project\n");
  // A copy that differs only in its main content type, so the refusal can rest on nothing else.
  Package document = macros;
  document.main_type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
  ExpectRefused(document.Builder().Bytes(), "an Office Open XML document, but no spreadsheet");
}

TEST_F(XlsxInput, ChosenByItsContentNotItsName) {
  Package package;
  package.sheets = {{"S", Worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
  WriteText(folder_.path() / "book.csv", package.Builder().Bytes());
  // Calls RunConvert directly because Run always names its input in.xlsx, and the point here is a
  // workbook behind a .csv name.
  const testing::RunResult run = RunConvert({Path("book.csv"), Path("out.xls")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Output().sheets.at(0).name, "S");
}

TEST_F(XlsxInput, OptionsOfCsvAndBiff2AreRefused) {
  Package package;
  package.sheets = {{"S", Worksheet("")}};
  // The workbook itself is convertible, so each refusal in this test comes from the option, with
  // the usage status 2. The short form -d is reported under its long name.
  ExpectRefused(package.Builder().Bytes(), "--delimiter applies to CSV input, and " + Path("in.xlsx") + " is an .xlsx workbook",
                2, {"-d", ";"});
  ExpectRefused(package.Builder().Bytes(), "--split applies to CSV input", 2, {"--split"});
  ExpectRefused(package.Builder().Bytes(), "an .xlsx workbook converts to --format=biff8", 2, {"--format=biff2"});
}

TEST_F(XlsxInput, WhatTheXlsCannotHoldIsAnErrorOrLeftOutWithTruncate) {
  Package package;
  package.sheets = {{"Big", Worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                      "<row r=\"65537\"><c r=\"B65537\"><v>2</v></c></row>"
                                      "<row r=\"65538\"><c r=\"C65538\"><v>3</v></c></row>")}};
  // A1 would fit, but one cell beyond the limit stops the whole conversion and leaves no output.
  // The message names the first such cell, B65537, and not C65538.
  ExpectRefused(package.Builder().Bytes(),
                Path("in.xlsx") + ": Big!B65537: row 65537 is beyond the 65536 rows of an Excel 97-2003 sheet "
                                  "(--sheets goes on to further sheets, --truncate leaves such cells out)");
  const testing::RunResult truncated = Run(package.Builder().Bytes(), {"--truncate"});
  ASSERT_EQ(truncated.status, 0) << truncated.err;
  // B65537 and C65538 make the count of 2, and the first of them is named.
  EXPECT_THAT(truncated.err, HasSubstr("warning: Big: 2 cells beyond the 65536 rows and 256 columns of an Excel 97-2003 "
                                       "sheet were left out (--truncate) (the first at B65537)"));
  EXPECT_EQ(Output().sheets.at(0).cells, (std::map<std::pair<int, int>, Value>{{{1, 1}, 1.0}}));
  // --sheets: the rows go on to "Big (2)", with the columns and panes of the first sheet.
  package.sheets = {{"Big", Worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                      "<row r=\"65537\"><c r=\"B65537\"><v>2</v></c></row>"
                                      "<row r=\"65538\"><c r=\"C65538\"><v>3</v></c></row>",
                                      "<mergeCells count=\"2\"><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"A65540:B65541\"/></mergeCells>",
                                      "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" state=\"frozen\"/></sheetView>"
                                      "</sheetViews><cols><col min=\"2\" max=\"2\" width=\"30\" customWidth=\"1\"/></cols>")}};
  const testing::RunResult continued = Run(package.Builder().Bytes(), {"--sheets"});
  ASSERT_EQ(continued.status, 0) << continued.err;
  // Only A1:B2 is counted as lost: it belongs to rows of the first sheet, which was finished when
  // the merged ranges came after the rows. A65540:B65541 falls on the further sheet, still open at
  // that point, and so adds nothing to the count.
  EXPECT_EQ(continued.err, "folharo-convert: " + Path("in.xlsx") +
                               ": warning: Big: 1 merged range or filter of rows on a sheet finished before it came is "
                               "not written (--sheets) (at A1:B2)\n" +
                               "folharo-convert: " + Path("in.xlsx") +
                               ": Big: the rows past 65536 went on to 1 further sheet (--sheets), which have its columns "
                               "and panes, and the page setup as far as it came before their rows\n");
  const Biff8Book book = Output();
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[1].name, "Big (2)");
  EXPECT_EQ(book.sheets[0].cells, (std::map<std::pair<int, int>, Value>{{{1, 1}, 1.0}}));
  // Rows start again at 1 on the further sheet: 65537 - 65536 = 1 and 65538 - 65536 = 2. Columns
  // keep their numbers.
  EXPECT_EQ(book.sheets[1].cells, (std::map<std::pair<int, int>, Value>{{{1, 2}, 2.0}, {{2, 3}, 3.0}}));
  EXPECT_EQ(book.sheets[1].frozen_rows, 1);
  EXPECT_EQ(book.sheets[1].widths.at(2), 30 * 256);
  package.sheets = {{"Wide", Worksheet("<row r=\"1\"><c r=\"IW1\"><v>1</v></c></row>")}};
  // IW is 9 * 26 + 23 = 257, the first column past IV, which is 256.
  ExpectRefused(package.Builder().Bytes(), "Wide!IW1: column 257 is beyond the 256 columns");
}

// The parts a sheet points into must be there, and hold what it names.
TEST_F(XlsxInput, RefusesCellsThatNameWhatThePackageLacks) {
  struct Case {
    std::string data;
    bool shared_strings;
    std::string message;
  };
  // The numbers in the messages follow from the Package defaults: four cell formats and two shared
  // strings, or none where the flag is false. Changing those defaults means changing these texts.
  const std::vector<Case> cases = {
      {"<row r=\"1\"><c r=\"A1\" s=\"9\"><v>1</v></c></row>", true, "S!A1: the style 9 is not in the styles part (4 cell formats)"},
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>", true, "S!A1: the shared string 2 is not in the shared strings (2 of them)"},
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", false, "S!A1: the shared string 0 is not in the shared strings (0 of them)"},
      {"<row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row>", true, "S!A1: the number '1,5' is no number"},
      {"<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>", true, "the cell reference 'ZZZZ1' names no cell"},
  };
  for (const Case& c : cases) {
    Package package;
    package.sheets = {{"S", Worksheet(c.data)}};
    // Member and relationship must go together here. Without the member alone, the package would
    // be refused for the part it names, as `missing` below expects, and the message about the cell
    // would not appear.
    if (!c.shared_strings) {
      package.shared_strings.reset();
      package.list_shared_strings = false;
    }
    ExpectRefused(package.Builder().Bytes(), c.message);
  }
  // A part the relationships name but the archive lacks.
  Package missing;
  missing.sheets = {{"S", Worksheet("")}};
  // list_shared_strings stays true, so the relationship remains. The sheet has no cells, which
  // shows that the refusal does not wait for a cell to use a string.
  missing.shared_strings.reset();
  ExpectRefused(missing.Builder().Bytes(), "names its shared strings part 'xl/sharedStrings.xml', but the package holds no such member");
  Package no_sheet;
  no_sheet.sheets = {{"S", Worksheet("")}};
  no_sheet.sheet_members = false;
  ExpectRefused(no_sheet.Builder().Bytes(),
                "the sheet 'S' is the part 'xl/worksheets/sheet1.xml', but the package holds no such member");
}

TEST_F(XlsxInput, RefusesHostileArchivesAndXml) {
  Package package;
  package.sheets = {{"S", Worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
  const std::string good = package.Builder().Bytes();

  // A member that would expand more than a thousand times: a zip bomb, refused before it is inflated.
  Package bomb;
  // The message is matched only by its leading digits because the XML around the 50,000,000 spaces
  // adds a few hundred bytes to the size reported.
  bomb.sheets = {{"S", Worksheet(std::string(50'000'000, ' '))}};
  ExpectRefused(bomb.Builder().Bytes(), "would expand to 50000");
  // Two members of one name: which one is the sheet would depend on the reader.
  Package twice;
  twice.sheets = {{"S", Worksheet("")}};
  // Builder has already added this name for the first sheet, so the extra Add makes the pair.
  ExpectRefused(twice.Builder().Add("xl/worksheets/sheet1.xml", "x").Bytes(),
                "holds two members named 'xl/worksheets/sheet1.xml'");

  struct Case {
    std::string bytes;
    std::string message;
  };
  // A zip archive keeps its directory and end record at the end, so the first half has lost both.
  const std::string cut = good.substr(0, good.size() / 2);
  const std::vector<Case> cases = {
      {"PK\x03\x04 not really a zip, only its first bytes", "not a zip archive: its end-of-directory record is missing"},
      {cut, "not a zip archive"},
      {[&] {
         Package p = package;
         // No XML declaration precedes the document type, hence "at byte 0" in the message: the
         // refusal comes at the declaration, before the nested entity is used.
         p.sheets = {{"S", "<!DOCTYPE w [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><worksheet>&b;</worksheet>"}};
         return p.Builder().Bytes();
       }(),
       "xl/worksheets/sheet1.xml at byte 0: the XML declares a document type"},
      {[&] {
         Package p = package;
         // An external document type is refused by its declaration too, just as the one with
         // internal entities is.
         p.sheets = {{"S", "<!DOCTYPE w SYSTEM \"http://example.com/w.dtd\"><worksheet/>"}};
         return p.Builder().Bytes();
       }(),
       "declares a document type"},
      {[&] {
         Package p = package;
         // Without a document type the reference itself is what fails, as XML predefines only a
         // few entities such as &amp;.
         p.sheets = {{"S", Worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&xxe;</t></is></c></row>")}};
         return p.Builder().Bytes();
       }(),
       "the entity &xxe; is not defined"},
      {[&] {
         ZipBuilder z = package.Builder();
         // No relationship names this member, so the conversion has no cause to read it and must
         // succeed.
         return z.Add("xl/extra.xml", "x", ZipBuilder::WrongCrc(1234)).Bytes();
       }(),
       ""},  // an unread member's CRC does not matter
      {[&] {
         Package p = package;
         // Turning the regular members off leaves the one added below as the only sheet1.xml.
         // Otherwise the archive would hold two members of that name, which is refused for its own
         // reason. The next two cases do the same.
         p.sheet_members = false;
         ZipBuilder z = p.Builder();
         z.Add("xl/worksheets/sheet1.xml", Worksheet(""), ZipBuilder::WrongCrc(1234));
         return z.Bytes();
       }(),
       "is corrupt: its CRC does not match"},
      {[&] {
         Package p = package;
         p.sheet_members = false;
         ZipBuilder z = p.Builder();
         // The directory declares 100 bytes while the member holds over 5000, so the limit must be
         // enforced on what inflating really yields, not on the declared size.
         z.Add("xl/worksheets/sheet1.xml", Worksheet(std::string(5000, ' ')), ZipBuilder::DeclaredSize(100));
         return z.Bytes();
       }(),
       "expands past the 100 bytes its directory declares: refused as a zip bomb"},
      {[&] {
         Package p = package;
         p.sheet_members = false;
         ZipBuilder z = p.Builder();
         z.Add("xl/worksheets/sheet1.xml", Worksheet(""), ZipBuilder::Encrypted());
         return z.Bytes();
       }(),
       "is encrypted"},
      {[&] {
         ZipBuilder z;
         // The target is resolved from the package root, so its first ".." already leads outside.
         // The archive has no [Content_Types].xml either, yet the one line expected is about the
         // target.
         z.Add("_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"x/officeDocument\" Target=\"../../etc/passwd\"/>"
                              "</Relationships>");
         return z.Bytes();
       }(),
       "the relationship target '../../etc/passwd' of  leads out of the package"},
      {ZipBuilder().Add("mimetype", "application/vnd.oasis.opendocument.text").Bytes(),
       "an OpenDocument file, but no spreadsheet (application/vnd.oasis.opendocument.text)"},
      {ZipBuilder().Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet").Bytes(),
       "an OpenDocument spreadsheet without its content.xml"},
      {ZipBuilder().Add("word.txt", "x").Bytes(), "no [Content_Types].xml"},
  };
  for (const Case& c : cases) {
    // An empty message marks a case that must convert. It cannot go through ExpectRefused, where
    // an empty text would match whatever was written and the status would be wrong.
    if (c.message.empty()) {
      EXPECT_EQ(Run(c.bytes).status, 0);
      std::filesystem::remove(folder_.path() / "out.xls");
      continue;
    }
    ExpectRefused(c.bytes, c.message);
  }
}

TEST_F(XlsxInput, AWorkbookOnStandardInputIsRefused) {
  Package package;
  package.sheets = {{"S", Worksheet("")}};
  // The second argument is what the program reads from standard input, which "-" selects. Run is
  // not used because it would put an in.xlsx into the folder, which must end up empty.
  const testing::RunResult run = RunConvert({"-", Path("out.xls")}, package.Builder().Bytes());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "folharo-convert: <stdin>: a zip archive (an .xlsx workbook?) is read from a file, not from a "
                     "pipe or standard input: save it to a file and name that\n");
  EXPECT_TRUE(Names(folder_.path()).empty());
}

TEST_F(XlsxInput, AnXlsInputIsSaidToBeOne) {
  // Just the eight signature bytes and 512 zeros under an .xlsx name: no workbook follows, so the
  // answer has to come from the opening bytes. The length 8 is passed explicitly.
  WriteText(folder_.path() / "in.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'));
  const testing::RunResult run = RunConvert({Path("in.xlsx"), Path("out.xls")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.xlsx") +
                         ": the input is already an .xls (an Excel 97-2003 compound file): nothing to convert\n");
}

}  // namespace
}  // namespace folharo::convert
