/*
 * Checks the reading of the converter's command line by handing argument lists straight to
 * ParseCommandLine and looking at the value it returns, with no conversion run. A result carries
 * an action, the options, and an error text for a usage error; most tests look at the action
 * first, because the options mean little when the arguments were refused. NamesItsSheets and
 * HelpText are checked alongside. The tests share no state, so they may run in any order. Error
 * messages are matched by a fragment, so the words around it can change freely.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folharo::convert {
namespace {

using Action = ParsedCommandLine::Action;

// The list holds no program name: its first element is already INPUT.
TEST(Options, DefaultsAreBiff8WithAHeaderAndDetection) {
  const ParsedCommandLine parsed = ParseCommandLine({"in.csv", "out.xls"});
  ASSERT_EQ(parsed.action, Action::kConvert);
  EXPECT_EQ(parsed.options.input, "in.csv");
  EXPECT_EQ(parsed.options.output, "out.xls");
  EXPECT_EQ(parsed.options.format, FileFormat::kBiff8);
  // Unset rather than a comma, so that a caller can tell the default from an explicit
  // --delimiter=, which gives ','.
  EXPECT_FALSE(parsed.options.delimiter);
  EXPECT_EQ(parsed.options.encoding, Encoding::kUtf8);
  EXPECT_TRUE(parsed.options.header);
  EXPECT_TRUE(parsed.options.infer);
  // With neither --dayfirst nor --monthfirst, a date such as 03/04/2024 could mean two different
  // days, so no order is assumed.
  EXPECT_EQ(parsed.options.inference.slash_dates, SlashDates::kText);
  EXPECT_FALSE(parsed.options.split);
}

// Mixes --name=value, --name value and the short -d value in one list. An option added here must
// not clash with the others: --no-header is why --text-columns holds numbers only, and biff2 is
// why no sheet option appears, since UsageErrorsSayWhatIsWrong expects those pairs to be refused.
TEST(Options, ReadsEveryOptionInEitherSpelling) {
  const ParsedCommandLine parsed = ParseCommandLine(
      {"--format=biff2", "-d", "tab", "--encoding", "CP1252", "--no-header", "--dayfirst", "--decimal-comma",
       "--text-columns=1,3,5-7", "--title", "Sales", "--footer=Page", "--protect", "--password=s3cret", "--split",
       "--truncate", "-q", "-", "out.xls"});
  ASSERT_EQ(parsed.action, Action::kConvert) << parsed.error;
  const Options& o = parsed.options;
  EXPECT_EQ(o.format, FileFormat::kBiff2);
  EXPECT_EQ(o.delimiter, '\t');
  // Given as CP1252 although the error text lists cp1252: the case of the name does not count.
  EXPECT_EQ(o.encoding, Encoding::kWindows1252);
  EXPECT_FALSE(o.header);
  EXPECT_EQ(o.inference.slash_dates, SlashDates::kDayFirst);
  EXPECT_TRUE(o.inference.decimal_comma);
  // Ranges include both ends: 1,3,5-7 gives 1, 3, 5, 6 and 7.
  EXPECT_EQ(o.text_columns, (std::set<std::int32_t>{1, 3, 5, 6, 7}));
  EXPECT_EQ(o.title, "Sales");
  EXPECT_EQ(o.footer, "Page");
  EXPECT_TRUE(o.protect);
  EXPECT_EQ(o.password, "s3cret");
  EXPECT_TRUE(o.split);
  EXPECT_TRUE(o.truncate);
  EXPECT_TRUE(o.quiet);
  // A dash alone is a file argument, not an option without a letter.
  EXPECT_EQ(o.input, "-");
}

TEST(Options, TextColumnsByNumberRangeAndHeaderName) {
  // A second -t adds to the first: 2 and 4-5, then 3 from -t3, make {2, 3, 4, 5}. The dash in
  // first-name makes no range, as its sides are not numbers; names go to a list of their own, in
  // the order given.
  const ParsedCommandLine parsed = ParseCommandLine({"-t", "zip,2,first-name,4-5", "-t3", "-v", "a", "b"});
  ASSERT_EQ(parsed.action, Action::kConvert) << parsed.error;
  EXPECT_EQ(parsed.options.text_columns, (std::set<std::int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(parsed.options.text_column_names, (std::vector<std::string>{"zip", "first-name"}));
  EXPECT_TRUE(parsed.options.verbose);
  const ParsedCommandLine utf16 = ParseCommandLine({"--encoding=UTF-16LE", "a", "b"});
  EXPECT_EQ(utf16.options.encoding, Encoding::kUtf16Le);
  EXPECT_EQ(ParseCommandLine({"-e", "utf-16be", "a", "b"}).options.encoding, Encoding::kUtf16Be);
}

TEST(Options, DelimiterSpellings) {
  // "\\t" is a backslash and a t, as a shell passes an unexpanded \t; "\t" is the tab character
  // itself.
  const std::vector<std::pair<std::string, char>> cases = {{";", ';'}, {",", ','}, {"|", '|'}, {"tab", '\t'},
                                                            {"TAB", '\t'}, {"\\t", '\t'}, {"\t", '\t'}, {":", ':'}};
  for (const auto& [spelling, delimiter] : cases) {
    const ParsedCommandLine parsed = ParseCommandLine({"--delimiter=" + spelling, "a", "b"});
    EXPECT_EQ(parsed.options.delimiter, delimiter) << spelling;
  }
  // The value may also follow the short option's letter directly.
  const ParsedCommandLine dash = ParseCommandLine({"-d;", "a", "b"});
  EXPECT_EQ(dash.options.delimiter, ';');
}

TEST(Options, FileNamesAfterDoubleDashMayStartWithADash) {
  // "--" ends the options. Without it, both names would be read as options because of their
  // leading dash.
  const ParsedCommandLine parsed = ParseCommandLine({"--", "-in.csv", "--out.xls"});
  ASSERT_EQ(parsed.action, Action::kConvert);
  EXPECT_EQ(parsed.options.input, "-in.csv");
  EXPECT_EQ(parsed.options.output, "--out.xls");
}

TEST(Options, SheetOptionsAskForAWorkbook) {
  const ParsedCommandLine plain = ParseCommandLine({"a", "b"});
  EXPECT_FALSE(NamesItsSheets(plain.options));
  EXPECT_FALSE(plain.options.sheets || plain.options.sheet_name || plain.options.freeze_header ||
               plain.options.autofilter);
  const ParsedCommandLine all = ParseCommandLine(
      {"--sheets", "--sheet-name", "Vendas 2024", "--freeze-header", "--autofilter", "a", "b"});
  ASSERT_EQ(all.action, Action::kConvert) << all.error;
  EXPECT_TRUE(all.options.sheets);
  EXPECT_EQ(all.options.sheet_name, "Vendas 2024");
  EXPECT_TRUE(all.options.freeze_header);
  EXPECT_TRUE(all.options.autofilter);
  // Each one alone asks for a workbook; each is fine with a standard output.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--sheets", "a", "-"}, {"--sheet-name=x", "a", "-"}, {"--freeze-header", "a", "-"},
        {"--autofilter", "a", "-"}}) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    ASSERT_EQ(parsed.action, Action::kConvert) << arguments.front() << ": " << parsed.error;
    EXPECT_TRUE(NamesItsSheets(parsed.options)) << arguments.front();
  }
  // --split writes workbooks of a named sheet too; only --sheets excludes it.
  EXPECT_EQ(ParseCommandLine({"--split", "--sheet-name=x", "--freeze-header", "a", "b"}).action, Action::kConvert);
}

// The file names are missing or incomplete in these lists, which would otherwise be a usage error;
// help and version are answered all the same, also after a file name.
TEST(Options, HelpAndVersionWinOverTheRest) {
  EXPECT_EQ(ParseCommandLine({"--help"}).action, Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"a", "-h"}).action, Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::kVersion);
}

TEST(Options, HelpNamesTheDefaultFormat) {
  const std::string help = HelpText();
  EXPECT_NE(help.find("biff8 (the default)"), std::string::npos);
  EXPECT_NE(help.find("Usage: folharo-convert [OPTIONS] INPUT OUTPUT.xls"), std::string::npos);
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
  // Sixteen emoji are 64 bytes, 16 characters and 32 UTF-16 code units. Only the last count gives
  // the "not 32" expected below, so the case shows which unit the limit of 31 is measured in.
  std::string sixteen_emoji;
  for (int k = 0; k < 16; ++k) sixteen_emoji += "\xF0\x9F\x98\x80";
  // Pairs of arguments and a fragment of the message. Several sit just past a limit: 257 for 256
  // columns, 32 characters for 31, a third file name for two. "1," ends in an empty item, 3-1 runs
  // backwards, and the double quote is refused as a delimiter although it is one ASCII character.
  // In "\xC3(" the first byte opens a two-byte UTF-8 sequence that "(" cannot complete.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "missing INPUT and OUTPUT"},
      {{"in.csv"}, "missing OUTPUT"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
      {{"--bogus", "a", "b"}, "unknown option '--bogus'"},
      {{"-x", "a", "b"}, "unknown option '-x'"},
      {{"a", "b", "--format"}, "option '--format' needs a value"},
      {{"--format=xlsx", "a", "b"}, "--format must be biff8 or biff2"},
      {{"--delimiter=ab", "a", "b"}, "--delimiter must be one ASCII character"},
      {{"--delimiter=\"", "a", "b"}, "--delimiter must be one ASCII character"},
      {{"--encoding=ebcdic", "a", "b"}, "--encoding must be utf-8, cp1252, latin1, utf-16le or utf-16be"},
      {{"--text-columns=0", "a", "b"}, "--text-columns takes column numbers"},
      {{"--text-columns=3-1", "a", "b"}, "--text-columns takes column numbers"},
      {{"--text-columns=1,", "a", "b"}, "--text-columns takes column numbers"},
      {{"--text-columns=257", "a", "b"}, "--text-columns takes column numbers"},
      {{"--dayfirst", "--monthfirst", "a", "b"}, "--dayfirst and --monthfirst exclude each other"},
      {{"--split", "a", "-"}, "--split writes several files"},
      {{"--protect=yes", "a", "b"}, "option '--protect' takes no value"},
      {{"--password=", "a", "b"}, "--password must not be empty"},
      {{"-t", "zip", "--no-header", "a", "b"}, "--text-columns names the column 'zip', which needs the header row"},
      {{"-t", "", "a", "b"}, "--text-columns takes column numbers 1 to 256 and header names"},
      {{"--sheets", "--format=biff2", "a", "b"}, "--sheets needs --format=biff8"},
      {{"--format=biff2", "--sheet-name=Dados", "a", "b"}, "--sheet-name needs --format=biff8"},
      {{"--freeze-header", "-f", "biff2", "a", "b"}, "--freeze-header needs --format=biff8"},
      {{"--autofilter", "-f", "biff2", "a", "b"}, "--autofilter needs --format=biff8"},
      {{"--sheets", "--split", "a", "b"}, "--sheets and --split exclude each other"},
      {{"--freeze-header", "--no-header", "a", "b"}, "--freeze-header acts on the header row: not with --no-header"},
      {{"--no-header", "--autofilter", "a", "b"}, "--autofilter acts on the header row: not with --no-header"},
      {{"--sheet-name=", "a", "b"}, "--sheet-name '' cannot name a sheet: a sheet name must not be empty"},
      {{"--sheet-name=a/b", "a", "b"}, "a sheet name must not hold any of []:*?/\\"},
      {{"--sheet-name=[x]", "a", "b"}, "must not hold any of"},
      {{"--sheet-name='x", "a", "b"}, "must not start or end with an apostrophe"},
      {{"--sheet-name=x'", "a", "b"}, "must not start or end with an apostrophe"},
      {{"--sheet-name=" + std::string(32, 'n'), "a", "b"}, "at most 31 characters (UTF-16 code units), not 32"},
      {{"--sheet-name=" + sixteen_emoji, "a", "b"}, "not 32"},  // 16 characters past U+FFFF: 32 code units
      {{"--sheet-name=\xC3(", "a", "b"}, "a sheet name must be UTF-8 text"},
  };
  for (const auto& [arguments, message] : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    EXPECT_EQ(parsed.action, Action::kUsageError) << message;
    // The whole error is printed on a mismatch, since the fragment alone would not show what came
    // instead.
    EXPECT_NE(parsed.error.find(message), std::string::npos) << "got: " << parsed.error;
  }
}

}  // namespace
}  // namespace folharo::convert
