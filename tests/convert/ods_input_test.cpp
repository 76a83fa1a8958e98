// Conversions of OpenDocument spreadsheets made here: repeated rows and
// cells, spanned cells, typed values and data styles, column and row
// styles, frozen panes from settings.xml, and hostile content.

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

// Builds .ods archives in memory from XML fragments, converts each to an .xls in a temporary
// folder, and checks the workbook read back or the message and exit status. Content wraps table
// markup in a document with the shared namespaces and styles, Ods zips it with optional settings,
// and Run writes the bytes and converts them. Output reads the .xls of the latest Run, so it
// belongs after a Run that ended with status 0.
const std::string kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"";

// The tables refer to these styles by name. ce1 gathers its look from three places: its own yellow
// background, bold from its parent Bold, and the date pattern of N1, whose long forms read back as
// dd/mm/yyyy.
const std::string kStyles =
    "<office:automatic-styles>"
    "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>/</number:text>"
    "<number:month number:style=\"long\"/><number:text>/</number:text><number:year number:style=\"long\"/></number:date-style>"
    "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"70pt\"/></style:style>"
    "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"30pt\" "
    "style:use-optimal-row-height=\"false\"/></style:style>"
    "<style:style style:name=\"Bold\" style:family=\"table-cell\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Bold\" style:data-style-name=\"N1\">"
    "<style:table-cell-properties fo:background-color=\"#ffff00\"/></style:style>"
    "</office:automatic-styles>";

// The table markup goes in unescaped, so the caller writes well-formed XML and escapes for itself,
// as the quotes of the formula in the first test are.
std::string Content(const std::string& tables) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kNamespaces + ">" + kStyles +
         "<office:body><office:spreadsheet>" + tables + "</office:spreadsheet></office:body></office:document-content>";
}

// OpenDocument wants mimetype as the first entry of the archive, so it is added before the rest.
// The content is taken as a whole document, which lets a test pass one not built by Content.
std::string Ods(const std::string& content, const std::string& settings = "") {
  ZipBuilder zip;
  zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet").Add("content.xml", content);
  if (!settings.empty()) zip.Add("settings.xml", settings);
  return zip.Bytes();
}

class OdsInput : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return Utf8(folder_.path() / name); }
  testing::RunResult Run(const std::string& bytes, std::vector<std::string> options = {}) {
    // An .xls left by an earlier Run in the same test would pass for this one's result, above all
    // where a conversion is expected to leave nothing.
    std::filesystem::remove(folder_.path() / "out.xls");
    WriteText(folder_.path() / "in.ods", bytes);
    options.push_back(Path("in.ods"));
    options.push_back(Path("out.xls"));
    return RunConvert(options);
  }
  Biff8Book Output() const { return ReadBiff8Book(ReadFile(folder_.path() / "out.xls")); }

  TempFolder folder_;
};

TEST_F(OdsInput, WritesTablesWithTheirValuesRepeatsSpansAndStyles) {
  // In Dados the repeated date row fills rows 2 and 3, the merged cell starts at A4, and the
  // 1048570 empty rows run from row 5 to row 1048574. Those go far beyond the 65536 rows of the
  // .xls, but hold no values and so must neither fail the conversion nor add a warning. The same
  // goes for the 2 + 1022 = 1024 declared columns, against the 256 of the .xls.
  const std::string tables =
      "<table:table table:name=\"Dados\"><table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"2\"/>"
      "<table:table-column table:number-columns-repeated=\"1022\"/>"
      "<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"string\"><text:p>two</text:p>"
      "<text:p>lines<text:s text:c=\"2\"/>and<text:tab/>tab</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"float\" office:value=\"2.5\" table:number-columns-repeated=\"2\"><text:p>2.5</text:p>"
      "</table:table-cell></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
      "office:date-value=\"2024-03-01\"/><table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"/>"
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT36H00M00S\"/></table:table-row>"
      "<table:table-row><table:table-cell table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\" "
      "office:value-type=\"string\" table:formula=\"of:=&quot;x&quot;\"><text:p>merged</text:p></table:table-cell>"
      "<table:covered-table-cell/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
      "</table:table><table:table table:name=\"Two\"><table:table-row><table:table-cell table:number-columns-repeated=\"3\"/>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/><table:table-cell "
      "office:value-type=\"float\" office:value=\"-1\"/></table:table-row></table:table>";
  const std::string settings =
      "<office:document-settings" + kNamespaces + "><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
      "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
      "<config:config-item-map-named config:name=\"Tables\"><config:config-item-map-entry config:name=\"Dados\">"
      "<config:config-item config:name=\"HorizontalSplitMode\" config:type=\"short\">2</config:config-item>"
      "<config:config-item config:name=\"VerticalSplitMode\" config:type=\"short\">2</config:config-item>"
      "<config:config-item config:name=\"HorizontalSplitPosition\" config:type=\"int\">1</config:config-item>"
      "<config:config-item config:name=\"VerticalSplitPosition\" config:type=\"int\">1</config:config-item>"
      "</config:config-item-map-entry></config:config-item-map-named></config:config-item-map-entry>"
      "</config:config-item-map-indexed></config:config-item-set></office:settings></office:document-settings>";
  const testing::RunResult run = Run(Ods(Content(tables), settings));
  ASSERT_EQ(run.status, 0) << run.err;
  // Compared whole, so any further warning, such as one about the empty rows and columns, fails
  // the test.
  EXPECT_EQ(run.err, "folharo-convert: " + Path("in.ods") +
                         ": warning: Dados: 1 formula was written as its cached value: the .xls gets the value, not the "
                         "formula (at A4)\n");
  const Biff8Book book = Output();
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.sheets[0].name, "Dados");
  // 2024-03-01 is day 45352 of the 1900 date system, and 36 hours are 1.5 days. Paragraphs join
  // with a line feed. The whole map is compared, so the covered cell B4 and the empty repeats must
  // yield no entry.
  const std::map<std::pair<int, int>, Value> expected = {
      {{1, 1}, "two\nlines  and\ttab"}, {{1, 2}, 2.5}, {{1, 3}, 2.5},
      {{2, 1}, 45352.0}, {{2, 2}, 0.25}, {{2, 3}, 1.5},
      {{3, 1}, 45352.0}, {{3, 2}, 0.25}, {{3, 3}, 1.5},
      {{4, 1}, "merged"}};
  EXPECT_EQ(book.sheets[0].cells, expected);
  EXPECT_EQ(book.sheets[0].looks.at({2, 1}), "dd/mm/yyyy bold");  // the data style, and the parent's bold
  EXPECT_EQ(book.sheets[0].looks.at({2, 2}), "built-in 9");      // a percentage without a data style: 0%
  EXPECT_EQ(book.sheets[0].looks.at({2, 3}), "hh:mm:ss");
  EXPECT_EQ(book.sheets[0].widths.at(1), 10 * 256);  // 70 points: 10 characters of 7 points
  EXPECT_EQ(book.sheets[0].frozen_rows, 1);
  EXPECT_EQ(book.sheets[1].name, "Two");
  // Three repeated empty cells take A1 to C1 and the boolean is D1, so -1 lands in E1, column 5;
  // the map read back lists no D1.
  EXPECT_EQ(book.sheets[1].cells, (std::map<std::pair<int, int>, Value>{{{1, 5}, -1.0}}));  // and D1 a boolean
}

TEST_F(OdsInput, RefusesWhatTheXlsCannotHoldAndHostileContent) {
  struct Case {
    std::string bytes;
    std::string message;
    int status;
    std::vector<std::string> options;
  };
  // The 65536 empty rows exactly fill the .xls sheet, and the value after them sits in A65537, the
  // first row that has no place.
  const std::string beyond = "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"65536\">"
                             "<table:table-cell/></table:table-row><table:table-row><table:table-cell "
                             "office:value-type=\"float\" office:value=\"1\"/></table:table-row></table:table>";
  // Status 1 goes with content that is refused, 2 with an option that does not suit the input.
  // Column 257 is IW: 9 times 26 plus 23. The document type case skips Content so that its
  // declaration stands at byte 0.
  const std::vector<Case> cases = {
      {Ods(Content(beyond)), "S!A65537: row 65537 is beyond the 65536 rows of an Excel 97-2003 sheet", 1, {}},
      {Ods(Content("<table:table table:name=\"S\"><table:table-row><table:table-cell table:number-columns-repeated=\"256\"/>"
                   "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row></table:table>")),
       "S!IW1: column 257 is beyond the 256 columns of an Excel 97-2003 sheet", 1, {}},
      {Ods("<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><office:document-content>&e;</office:document-content>"),
       "content.xml at byte 0: the XML declares a document type", 1, {}},
      {Ods(Content("<table:table table:name=\"S\"><table:table-row><table:table-cell office:value-type=\"float\" "
                   "office:value=\"x\"/></table:table-row></table:table>")),
       "the number 'x' is no number", 1, {}},
      {Ods(Content("<table:table table:name=\"S\"/>")), "--sheet: the spreadsheet has no sheet named 'T' (its sheets: 'S')", 2,
       {"--sheet=T"}},
      {Ods(Content("<table:table table:name=\"S\"/>")), "--sheets applies to CSV input, and " + Path("in.ods") +
                                                          " is an .ods spreadsheet", 2, {"--sheets"}},
  };
  for (const Case& c : cases) {
    const testing::RunResult run = Run(c.bytes, c.options);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    // Only the input may remain: Run has already removed any earlier out.xls, so one found here,
    // or a scratch file, would come from the refused conversion.
    EXPECT_EQ(Names(folder_.path()), (std::set<std::string>{"in.ods"})) << c.message;
  }
  // With --truncate the same A65537 becomes a warning and status 0; the count of 1 is the one
  // filled cell, as the empty rows before it fit.
  const testing::RunResult truncated = Run(Ods(Content(beyond)), {"--truncate"});
  ASSERT_EQ(truncated.status, 0) << truncated.err;
  EXPECT_THAT(truncated.err, HasSubstr("S: 1 cell beyond the 65536 rows and 256 columns of an Excel 97-2003 sheet was left out"));
}

}  // namespace
}  // namespace folharo::convert
