/*
 * Runs DetectDelimiter over small CSV samples and compares the one character it returns. The
 * candidate that splits the lines evenly must win, and the third argument, '#', comes back when
 * none does. That same '#' marks comment lines to skip. The first test uses the default
 * candidates; the second narrows them with a fourth argument.
 */
#include "delimiter_detection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folharo::convert {
namespace {

TEST(DelimiterDetection, PicksTheConsistentCandidate) {
  struct Case {
    const char* name;
    std::string sample;
    // False means the input goes on past the sample, so its last line may be cut and must not
    // weigh in.
    bool whole;
    char expected;
  };
  const std::vector<Case> cases = {
      {"commas", "a,b,c\n1,2,3\n", true, ','},
      {"semicolons with decimal commas", "a;b\n1,5;2,25\n3,5;4\n", true, ';'},
      {"tabs", "a\tb\n1\t2\n", true, '\t'},
      {"pipes", "a|b|c\n1|2|3", true, '|'},
      {"commas inside quotes do not count", "\"a,b,c\";d\n\"x,y\";z\n", true, ';'},
      {"line break inside quotes does not end a line", "a;\"x\ny,z,w\"\nb;c\n", true, ';'},
      {"none: the fallback", "justone\nvalue\n", true, '#'},
      {"tie broken by count", "a,b;c,d\n1,2;3,4\n", true, ','},
      {"a cut last line is not counted", "a;b\n1;2\n3;4\n5,6,7,8,9", false, ';'},
      {"the one line when it is all there is", "a|b|c", false, '|'},
      {"CRLF lines", "a\tb\r\n1\t2\r\n", true, '\t'},
      // tzdata's zone1970.tab: comment lines with commas above a table of tabs
      // whose first column is a comma-separated list.
      {"comment lines are not looked at",
       "# tzdb timezone descriptions\n#\n# 1.  The countries, as a list\n# 2.  Latitude, then longitude\n"
       "# 3.  Name, as in TZ\n# 4.  Comments, if any\n# For example, CH\n"
       "#codes\tcoordinates\tTZ\tcomments\nAD\t+4230+00131\tEurope/Andorra\n"
       "AE,OM,RE,SC,TF\t+2518+05518\tAsia/Dubai\tCrozet\nAQ\t-6617+11031\tAntarctica/Casey\tCasey\n",
       true, '\t'},
      {"only comments: they are all there is", "#a,b\n#c,d\n", true, ','},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectDelimiter(c.sample, c.whole, '#'), c.expected) << c.name;
}

// Two commas a line would beat one semicolon here, so ';' proves that the list shuts the comma
// out.
TEST(DelimiterDetection, IgnoresCandidatesNotAllowed) {
  EXPECT_EQ(DetectDelimiter("1,5;2,5\n3,5;4,5\n", true, '#', "\t;|"), ';');
  EXPECT_EQ(DetectDelimiter("1,5\n3,5\n", true, '#', "\t;|"), '#');
}

}  // namespace
}  // namespace folharo::convert
