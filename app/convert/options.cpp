/*
 * Turns the argument strings into an Options, or into a usage error as text; nothing here prints,
 * exits or opens a file. ParseCommandLine makes one pass over the arguments: it finds each option
 * in a table, settles where its value comes from and has Apply check and store it, while file
 * names are collected aside. Combinations are checked after the pass, since options may come in
 * any order. The small parsers return nothing for a wrong value, so that Apply can word the
 * message with the option's name. An option therefore lives in three places that must agree: the
 * table, Apply and the help text.
 */
#include "options.hpp"

#include <charconv>
#include <optional>
#include <string_view>

#include "ascii_lower.hpp"
#include "sheet_names.hpp"

namespace folharo::convert {
namespace {

// Accepts the word tab in any case, a backslash followed by t as a shell passes it on, or a real
// tab character; otherwise exactly one character.
std::optional<char> DelimiterOf(std::string_view value) {
  const std::string lower = AsciiLower(value);
  if (lower == "tab" || lower == "\\t" || value == "\t") return '\t';
  // Refuses the empty value, which makes value[0] below valid, and also a character of several
  // UTF-8 bytes, whose size is 2 or more.
  if (value.size() != 1) return std::nullopt;
  const char c = value[0];
  // Quotes and line breaks already have a meaning in CSV. The cast matters where char is signed: a
  // byte of 0x80 or more would be negative there and pass a plain comparison.
  if (c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  return c;
}

// Case does not matter, so UTF-8 and Utf8 are the same name. A name added here belongs in Apply's
// message too, which lists the accepted ones.
std::optional<Encoding> EncodingOf(std::string_view value) {
  const std::string lower = AsciiLower(value);
  if (lower == "utf-8" || lower == "utf8") return Encoding::kUtf8;
  if (lower == "cp1252" || lower == "windows-1252") return Encoding::kWindows1252;
  if (lower == "latin1" || lower == "iso-8859-1") return Encoding::kLatin1;
  if (lower == "utf-16le" || lower == "utf16le") return Encoding::kUtf16Le;
  if (lower == "utf-16be" || lower == "utf16be") return Encoding::kUtf16Be;
  return std::nullopt;
}

std::optional<FileFormat> FormatOf(std::string_view value) {
  const std::string lower = AsciiLower(value);
  if (lower == "biff8") return FileFormat::kBiff8;
  if (lower == "biff2") return FileFormat::kBiff2;
  return std::nullopt;
}

// The whole text must be a number from 1 to 256, the columns of a sheet. from_chars stops at the
// first character it cannot use, hence the test that it reached the end; a number too large for 32
// bits comes back as a failure, not as a wrapped value.
std::optional<std::int32_t> ColumnNumber(std::string_view text) {
  std::int32_t number = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc() || end != text.data() + text.size() || number < 1 || number > 256) return std::nullopt;
  return number;
}

// The empty text does not count as digits, so in AddTextColumns "5-" and "-5" become header names
// and not open ranges.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "1,3,5-7,zip": column numbers, ranges of them and header names; false when
// a number or range is wrong.
bool AddTextColumns(std::string_view value, Options& options) {
  if (value.empty()) return false;
  while (true) {
    const std::size_t comma = value.find(',');
    // Without a comma, npos makes substr take all that is left; the same holds for the dash two
    // lines below.
    const std::string_view item = value.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::string_view first_text = item.substr(0, dash);
    // A single number is a range from itself to itself: "7" gives 7 and 7. The split is at the
    // first dash, so "1-2-3" has "2-3" as its second half and ends up as a header name.
    const std::string_view last_text = dash == std::string_view::npos ? first_text : item.substr(dash + 1);
    // Catches "1,,3" and the trailing comma of "1,". The items before it are already in `options`
    // by then; the caller drops them by returning a new result for the error.
    if (item.empty()) return false;
    // Digits on both sides make numbers, anything else a name. A header of digits alone is thus
    // read as a number: "2024" is refused as over 256.
    if (AllDigits(first_text) && AllDigits(last_text)) {
      const std::optional<std::int32_t> first = ColumnNumber(first_text);
      const std::optional<std::int32_t> last = ColumnNumber(last_text);
      // One bad end fails the whole list: "0", "250-300" and "7-5" are all wrong, while "5-5" is
      // column 5.
      if (!first || !last || *last < *first) return false;
      // "5-7" inserts 5, 6 and 7. The set absorbs overlaps, so "1-3,2" holds three columns.
      for (std::int32_t c = *first; c <= *last; ++c) options.text_columns.insert(c);
    } else {
      // The item is kept whole, dashes and spaces included: in "1, zip" the name is " zip" with
      // its space.
      options.text_column_names.emplace_back(item);  // a header name, such as zip or first-name
    }
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

// The name is without its dashes; a short_name of 0 means the option has no one-letter form.
struct KnownOption {
  std::string_view name;
  char short_name;
  bool takes_value;
};

// What the parser recognizes, and whether a value must or must not follow. An entry without a
// branch in Apply would be accepted and change nothing; help and version have none because
// ParseCommandLine acts on them itself.
constexpr KnownOption kKnownOptions[] = {
    {"help", 'h', false},       {"version", 'V', false},     {"format", 'f', true},      {"delimiter", 'd', true},
    {"encoding", 'e', true},    {"no-header", 0, false},     {"dayfirst", 0, false},     {"monthfirst", 0, false},
    {"decimal-comma", 0, false}, {"text-columns", 't', true}, {"no-infer", 0, false},     {"title", 0, true},
    {"footer", 0, true},        {"protect", 0, false},       {"password", 0, true},      {"split", 0, false},
    {"truncate", 0, false},     {"quiet", 'q', false},       {"verbose", 'v', false},     {"sheets", 0, false},
    {"sheet-name", 0, true},    {"freeze-header", 0, false}, {"autofilter", 0, false},     {"sheet", 0, true},
};

// Matches the full name in its exact case: neither "--form" nor "--Format" finds format. The
// pointer is into the constant table, so it stays valid; null means unknown.
const KnownOption* FindLong(std::string_view name) {
  for (const KnownOption& known : kKnownOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

const KnownOption* FindShort(char name) {
  for (const KnownOption& known : kKnownOptions) {
    // The test against 0 keeps a search for the character 0 from finding the first option without
    // a short form.
    if (known.short_name != 0 && known.short_name == name) return &known;
  }
  return nullptr;
}

// Builds a new result, so whatever options were read before the error are not in it and its
// `options` are the defaults.
ParsedCommandLine UsageError(std::string message) {
  ParsedCommandLine parsed;
  parsed.action = ParsedCommandLine::Action::kUsageError;
  parsed.error = std::move(message);
  return parsed;
}

// Applies one option; an error message when its value is wrong.
std::optional<std::string> Apply(const KnownOption& known, const std::string& value, Options& options, bool& dayfirst,
                                 bool& monthfirst) {
  // `value` is empty for an option that takes none; ParseCommandLine has already held it against
  // takes_value. A repeated option overwrites its earlier value, except --text-columns and
  // --sheet, which add to theirs.
  const std::string_view name = known.name;
  if (name == "format") {
    const std::optional<FileFormat> format = FormatOf(value);
    if (!format) return "--format must be biff8 or biff2, not '" + value + "'";
    options.format = *format;
  } else if (name == "delimiter") {
    const std::optional<char> delimiter = DelimiterOf(value);
    if (!delimiter) return "--delimiter must be one ASCII character or 'tab', not '" + value + "'";
    options.delimiter = *delimiter;
  } else if (name == "encoding") {
    const std::optional<Encoding> encoding = EncodingOf(value);
    if (!encoding) return "--encoding must be utf-8, cp1252, latin1, utf-16le or utf-16be, not '" + value + "'";
    options.encoding = *encoding;
  } else if (name == "no-header") {
    options.header = false;
  } else if (name == "dayfirst") {
    // The rule below holds one order of day and month, so a later --monthfirst would overwrite it
    // without trace. The two flags remember that both were given, for the check after the loop.
    dayfirst = true;
    options.inference.slash_dates = SlashDates::kDayFirst;
  } else if (name == "monthfirst") {
    monthfirst = true;
    options.inference.slash_dates = SlashDates::kMonthFirst;
  } else if (name == "decimal-comma") {
    options.inference.decimal_comma = true;
  } else if (name == "text-columns") {
    if (!AddTextColumns(value, options)) {
      return "--text-columns takes column numbers 1 to 256 and header names such as 1,3,5-7,zip, not '" + value + "'";
    }
  } else if (name == "no-infer") {
    options.infer = false;
  } else if (name == "title") {
    // "--title=" stores an empty text, which is not the same as no title: the optional is set.
    options.title = value;
  } else if (name == "footer") {
    options.footer = value;
  } else if (name == "protect") {
    options.protect = true;
  } else if (name == "password") {
    if (value.empty()) return "--password must not be empty";
    options.password = value;
  } else if (name == "split") {
    options.split = true;
  } else if (name == "sheets") {
    options.sheets = true;
  } else if (name == "sheet-name") {
    if (const std::optional<std::string> problem = SheetNameProblem(value)) {
      return "--sheet-name '" + value + "' cannot name a sheet: " + *problem;
    }
    options.sheet_name = value;
  } else if (name == "sheet") {
    if (value.empty()) return "--sheet must name a sheet";
    // Empty names are refused above; an empty list, by contrast, means every sheet.
    options.sheet_names.push_back(value);
  } else if (name == "freeze-header") {
    options.freeze_header = true;
  } else if (name == "autofilter") {
    options.autofilter = true;
  } else if (name == "truncate") {
    options.truncate = true;
  } else if (name == "quiet") {
    options.quiet = true;
  } else if (name == "verbose") {
    options.verbose = true;
  }
  return std::nullopt;
}

// The first of the options that ask for a workbook of named sheets, as written.
std::string WorkbookOption(const Options& options) {
  // The order is that of these tests, not of the command line: "--autofilter --sheets" is reported
  // as --sheets.
  if (options.sheets) return "--sheets";
  if (options.sheet_name) return "--sheet-name";
  if (options.freeze_header) return "--freeze-header";
  // Needs no test because SheetOptionsConflict calls this only when NamesItsSheets holds, which
  // leaves this one.
  return "--autofilter";
}

// What cannot work together among the sheet options; nothing when all can.
std::optional<std::string> SheetOptionsConflict(const Options& options) {
  // Without a sheet option nothing below applies, so --split or --no-header alone pass here.
  if (!NamesItsSheets(options)) return std::nullopt;
  const std::string asked = WorkbookOption(options);
  if (options.format == FileFormat::kBiff2) {
    return asked + " needs --format=biff8: a BIFF2 file is one worksheet without a name, panes or filters";
  }
  if (options.sheets && options.split) {
    return "--sheets and --split exclude each other: the rows past a sheet go to the next sheet or to the next file";
  }
  // --sheets and --sheet-name work without a header row; these two do not. With both given, the
  // message names --freeze-header.
  if (!options.header && (options.freeze_header || options.autofilter)) {
    return std::string(options.freeze_header ? "--freeze-header" : "--autofilter") +
           " acts on the header row: not with --no-header";
  }
  return std::nullopt;
}

}  // namespace

// A sheet option added here needs its line in WorkbookOption as well, or that function would
// report it as --autofilter.
bool NamesItsSheets(const Options& options) {
  return options.sheets || options.sheet_name || options.freeze_header || options.autofilter;
}

// Judges by values that differ from the defaults, not by what was typed: "--encoding=utf-8" leaves
// no trace and is not reported, whereas any --delimiter is, its optional being set. With several
// given, the order of these tests decides which is named.
std::optional<std::string> CsvOnlyOption(const Options& options) {
  if (options.delimiter) return "--delimiter";
  if (options.encoding != Encoding::kUtf8) return "--encoding";
  if (!options.header) return "--no-header";
  if (options.inference.decimal_comma) return "--decimal-comma";
  if (options.inference.slash_dates == SlashDates::kDayFirst) return "--dayfirst";
  if (options.inference.slash_dates == SlashDates::kMonthFirst) return "--monthfirst";
  if (!options.text_columns.empty() || !options.text_column_names.empty()) return "--text-columns";
  if (!options.infer) return "--no-infer";
  if (options.password) return "--password";
  if (options.split) return "--split";
  if (options.sheet_name) return "--sheet-name";
  if (options.freeze_header) return "--freeze-header";
  if (options.autofilter) return "--autofilter";
  return std::nullopt;
}

// After a successful ParseCommandLine the format alone decides, since SheetOptionsConflict refuses
// sheet options with BIFF2; the first test covers an Options put together in another way.
bool WritesAWorkbook(const Options& options) {
  return NamesItsSheets(options) || options.format == FileFormat::kBiff8;
}

// The first error ends the pass, and so does a request for help or the version. Order counts
// between them: "--help --bogus" shows the help, "--bogus --help" is a usage error.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  std::vector<std::string> files;
  bool dayfirst = false;
  bool monthfirst = false;
  bool options_ended = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is a file name, and so is an empty argument. After "--" everything is, such as
    // "-data.csv" or a second "--".
    if (options_ended || argument == kStandardStream || argument.empty() || argument[0] != '-') {
      files.push_back(argument);
      continue;
    }
    // Has to come before the lookup, which would take it for an option with an empty name and call
    // it unknown.
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const KnownOption* known = nullptr;
    // Unset and empty differ: "--title=" has an empty value, "--title" has none yet and takes the
    // next argument.
    std::optional<std::string> value;
    std::string shown;  // the option as the user wrote it, for messages
    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      // In "--format=biff2" the sign is at 8, so 6 characters from position 2 give "format".
      // Splitting at the first sign lets values contain more of them: "--title=a=b" has the value
      // "a=b".
      const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      shown = "--" + name;
      known = FindLong(name);
      if (equals != std::string::npos) value = argument.substr(equals + 1);
    } else {
      shown = argument.substr(0, 2);
      // There is a second character: "-" alone was taken as a file name above.
      known = FindShort(argument[1]);
      // What follows the letter is its value, so flags cannot be bundled: "-qv" is -q with the
      // value "v" and is refused below.
      if (argument.size() > 2) value = argument.substr(2);  // -d; or -d ';'
    }
    if (!known) return UsageError("unknown option '" + shown + "'");
    if (known->takes_value && !value) {
      if (i + 1 == arguments.size()) return UsageError("option '" + shown + "' needs a value");
      // Takes the next argument whatever it looks like and steps past it: in "--title --split" the
      // title is "--split".
      value = arguments[++i];
    } else if (!known->takes_value && value) {
      return UsageError("option '" + shown + "' takes no value");
    }
    // Answered before the file names are counted, so "--help" works without any.
    if (known->name == "help") {
      parsed.action = ParsedCommandLine::Action::kHelp;
      return parsed;
    }
    if (known->name == "version") {
      parsed.action = ParsedCommandLine::Action::kVersion;
      return parsed;
    }
    if (std::optional<std::string> wrong = Apply(*known, value.value_or(""), options, dayfirst, monthfirst)) {
      return UsageError(*wrong);
    }
  }

  // From here on all options are known, and each check can look at any of them whatever their
  // order was.
  if (dayfirst && monthfirst) return UsageError("--dayfirst and --monthfirst exclude each other");
  if (files.size() < 2) return UsageError(files.empty() ? "missing INPUT and OUTPUT" : "missing OUTPUT");
  if (files.size() > 2) return UsageError("unexpected argument '" + files[2] + "'");
  options.input = files[0];
  options.output = files[1];
  // Names are looked up in the header row, so they need one; column numbers do not, and "-t 1,3
  // --no-header" is fine.
  if (!options.text_column_names.empty() && !options.header) {
    return UsageError("--text-columns names the column '" + options.text_column_names.front() +
                      "', which needs the header row: not with --no-header");
  }
  if (options.split && options.output == kStandardStream) {
    return UsageError("--split writes several files and needs an OUTPUT file name, not '-'");
  }
  if (const std::optional<std::string> conflict = SheetOptionsConflict(options)) return UsageError(*conflict);
  // The action starts out as kUsageError and becomes kConvert here alone, once every check has
  // passed.
  parsed.action = ParsedCommandLine::Action::kConvert;
  return parsed;
}

// A raw string, given out exactly as laid out here: it starts right after the opening parenthesis,
// without an empty line, and ends with a line break. A closing parenthesis directly followed by a
// double quote would end it early. Option names, defaults and limits are written out by hand and
// do not follow the table or the checks above.
std::string HelpText() {
  return R"(Usage: folharo-convert [OPTIONS] INPUT OUTPUT.xls

Converts a CSV or TSV file, or an .xlsx, .xlsm or .ods workbook, to a legacy
Excel .xls file. INPUT or OUTPUT may be '-' for standard input or standard
output. Each CSV field becomes an integer, a number, a percentage, a
date/time or a text; empty fields write no cell. The first row is a bold
header.

An input that is a zip archive is read as an .xlsx (or .ods) workbook,
whatever its name: every sheet with its values, styles, merged cells, widths,
heights, frozen panes, autofilter and page setup, into an Excel 97-2003
workbook; formulas as their cached values. What the .xls cannot hold is
named in a warning. The CSV options below are refused for it.

OUTPUT is written under a temporary name beside it and renamed over it only
when complete: a failed conversion leaves OUTPUT as it was. The new file keeps
the permissions of the file it replaces. An OUTPUT that is a symbolic link
(even one to nothing) is replaced by the new file, never written through,
unless it leads to a FIFO, a character device or standard output
(/dev/stdout). An OUTPUT that is the input, by any name or link, is refused.
A FIFO or character device is written as a stream and never removed; so is
'-': a BIFF2 file goes out as it is made (a failed conversion leaves part of
a file there), a BIFF8 file at the end.

Output:
  -f, --format=FORMAT    biff8 (the default): Excel 97-2003 workbook, the .xls
                         most programs accept; 65,536 rows x 256 columns,
                         texts up to 32,767 characters, all of Unicode.
                         biff2: Excel 2.x worksheet; 16,384 rows x 256 columns,
                         texts up to 255 characters, Windows-1252 only (other
                         characters become '?', with a warning).
      --split            when the rows exceed one sheet, write OUTPUT-1.xls,
                         OUTPUT-2.xls, ... each starting with the header row;
                         each file written is named on standard error
      --sheets           when the rows exceed one sheet, go on to the next
                         sheet of the same workbook, each starting with the
                         header row (biff8; not with --split); of an .xlsx,
                         a sheet's rows past 65,536 go on to NAME (2), ...
      --sheet-name=NAME  name the sheet NAME (the later ones NAME (2),
                         NAME (3), ...) instead of Sheet1, Sheet2, ...;
                         1-31 characters, none of [ ] : * ? / \, no ' at
                         either end (biff8)
      --freeze-header    keep the header row in view when scrolling (biff8)
      --autofilter       put a filter on the header row over the sheet's
                         columns and rows (biff8)
                         These four write a workbook of named sheets;
                         --title, --footer and --protect apply to each of
                         its sheets.
      --truncate         cut texts longer than a cell holds (a warning each)
                         instead of stopping with an error; of an .xlsx,
                         also leave out the cells past a sheet's rows and
                         columns
      --sheet=NAME       of an .xlsx or .ods, convert the sheet NAME only;
                         repeat it for more sheets (default: every sheet)
      --title=TEXT       page header text
      --footer=TEXT      page footer text
      --protect          protect the sheet against changes
      --password=TEXT    protect the file with a password (1-15 characters;
                         biff2: Windows-1252 ones)

Input:
  -d, --delimiter=CHAR   field delimiter: , ; | tab or any ASCII character
                         (default: the one a first line such as sep=; names,
                         else detected among , TAB ; | from the first lines
                         that do not start with '#')
  -e, --encoding=NAME    utf-8 (the default; a byte-order mark is skipped),
                         cp1252, latin1, utf-16le or utf-16be; a UTF-16
                         byte-order mark is obeyed, and UTF-16 without one is
                         recognized by its zero bytes
      --no-header        the first row is data, not a bold header

Types:
      --decimal-comma    numbers are written 1234,5 or 1.234,5
      --dayfirst         read dates such as 01/04/2002 as 1 April 2002
      --monthfirst       read dates such as 01/04/2002 as 4 January 2002
                         (without either, such dates stay texts)
  -t, --text-columns=LIST  keep these columns as texts, by number or by
                         header name (every column of that name), e.g.
                         1,3,5-7 or zip,phone
      --no-infer         keep every field as a text

  A number is a number when the double it reads as gives back the same value
  (0.1, .5, -2.5e-3, 0.23837975086644292), so no value changes on its way
  into the sheet; 12% is 0.12 shown as a percentage. Spaces around a number
  do not matter. Whole numbers with leading zeros (007), a plus sign or more
  than 15 digits stay texts. ISO 8601 dates (2024-03-01, 2024-03-01T14:30,
  2024-03-01 14:30:00) and times (14:30) become date cells, shown as written
  with four-digit years (biff8 without --password; otherwise dd/ mmm yy).
  Each column's type is decided from its first 1,000 rows: a column with a
  code of leading zeros or more than 15 digits, or with numbers next to
  numbers of the other decimal mark (1,99 without --decimal-comma), is all
  texts; in a column of numbers, a later field that is not one is written as
  a text and counted in a warning.

Other:
  -q, --quiet            no progress line and no summary of the columns kept
                         as texts (both shown only on a terminal)
  -v, --verbose          the summary of the columns kept as texts even when
                         standard error is no terminal
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Exit status: 0 success, 1 bad input or failed write, 2 bad usage.
Messages: folharo-convert: FILE:LINE:COLUMN: message
)";
}

}  // namespace folharo::convert
