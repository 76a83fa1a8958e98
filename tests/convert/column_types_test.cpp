/*
 * Feeds sample fields to ColumnTypes and checks which columns become text as a whole and how the
 * summary lines word it. Each test follows the same order: Observe the sample, call Decide, then
 * ask for results. Fields met after the decision go through NoteText, which only adds to the
 * report on stray texts. Columns count from 0 in calls but from 1 in messages.
 */
#include "column_types.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folharo::convert {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> sample;  // one column, rows 2, 3, ...
  bool decimal_comma;
  bool text;
  // Compared in full, so a change to the wording in ColumnTypes has to be made here too.
  std::string line;  // its summary line, when it is text
};

TEST(ColumnTypes, DecidesEachColumnFromItsSample) {
  const std::vector<Case> cases = {
      {"ZIP codes, one with a leading zero", {"90210", "02134", "10001"}, false, true,
       "column 1 \"c\": text (leading zeros in row 3: \"02134\")"},
      {"identifiers of 15 and 16 digits", {"123456789012345", "1234567890123456"}, false, true,
       "column 1 \"c\": text (more than 15 digits in row 3: \"1234567890123456\")"},
      {"a code with spaces around it", {"1", " 007 "}, false, true,
       "column 1 \"c\": text (leading zeros in row 3: \" 007 \")"},
      {"1.000 next to 1,99 without --decimal-comma", {"1.000", "1,99", "2"}, false, true,
       "column 1 \"c\": text (numbers of two locales: \"1,99\" in row 3 has a decimal comma)"},
      {"3.25 next to 3,5 with --decimal-comma", {"3,5", "3.25"}, true, true,
       "column 1 \"c\": text (numbers of two locales: \"3.25\" in row 3 has a decimal point)"},
      {"numbers only", {"1", "2.5", "-3e2", "12%"}, false, false, ""},
      {"1,99 with no number beside it stays a text column of its own", {"1,99", "abc"}, false, false, ""},
      {"numbers with NA: typed field by field", {"1", "NA", "2"}, false, false, ""},
      {"zero alone is no code", {"0", "0.5", "10"}, false, false, ""},
      {"dates", {"2024-03-01", "2024-03-02"}, false, false, ""},
  };
  for (const Case& c : cases) {
    InferenceRules rules;
    rules.decimal_comma = c.decimal_comma;
    // A new object for each case, so no sample leaks into the next decision.
    ColumnTypes types(rules);
    types.SetNames({"c"});
    // Row 1 holds the names, so sample[0] is row 2: "02134", at index 1, is reported in row 3.
    for (std::size_t k = 0; k < c.sample.size(); ++k) types.Observe(0, c.sample[k], k + 2);
    types.Decide();
    EXPECT_EQ(types.IsText(0), c.text) << c.name;
    const std::vector<std::string> lines = types.TextColumnLines();
    EXPECT_EQ(lines, c.text ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.name;
  }
}

TEST(ColumnTypes, CountsLaterTextsOnlyInColumnsOfValues) {
  ColumnTypes types({});
  types.SetNames({"price", "note", "day"});
  for (std::uint64_t row = 2; row <= 4; ++row) {
    types.Observe(0, "1.5", row);
    // One text in the sample, in row 3, is enough to keep "note" out of the later count of stray
    // texts.
    types.Observe(1, row == 3 ? "n/a" : "7", row);
    types.Observe(2, "2024-03-01", row);
  }
  types.Decide();
  // Two stray texts in one column give one line, with the count 2 but only the first row and text
  // quoted.
  types.NoteText(0, "n/a", 1500);
  types.NoteText(0, "-", 1600);
  types.NoteText(1, "x", 1501);  // a column that already had texts: nothing to say
  // The line break becomes a space, and the quote keeps 24 characters, up to the space after
  // "the", before the dots.
  types.NoteText(2, "soon\nor later, when the time comes", 2000);  // quoted on one line, cut
  EXPECT_EQ(types.StrayTextLines(),
            (std::vector<std::string>{
                "column 1 \"price\" holds numbers, but 2 later fields are not and were written as text "
                "(the first in row 1500: \"n/a\")",
                "column 3 \"day\" holds dates or times, but 1 later field is not one and was written as text "
                "(the first in row 2000: \"soon or later, when the ...\")"}));
}

TEST(ColumnTypes, FindsTheNumbersOfASemicolonFileWithADecimalComma) {
  ColumnTypes types({});
  types.Observe(0, "1.000", 2);
  types.Observe(1, "abc", 2);
  types.Observe(1, "1,99", 3);
  types.Decide();
  // Stops the test when nothing was found, since the next lines dereference the result.
  ASSERT_TRUE(types.other_locale_number());
  EXPECT_EQ(types.other_locale_number()->text, "\"1,99\"");
  EXPECT_EQ(types.other_locale_number()->row, 3u);
  ASSERT_TRUE(types.dotted_number());
  EXPECT_EQ(types.dotted_number()->text, "\"1.000\"");
  EXPECT_FALSE(types.IsText(0));  // 1.000 alone in its column: read as the number it is in the C form
  // The dotted number is in the other column, so this one doesn't mix two locales and isn't forced
  // to text.
  EXPECT_FALSE(types.IsText(1));
}

}  // namespace
}  // namespace folharo::convert
