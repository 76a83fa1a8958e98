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
  };
  for (const Case& c : cases) EXPECT_EQ(DetectDelimiter(c.sample, c.whole, '#'), c.expected) << c.name;
}

TEST(DelimiterDetection, IgnoresCandidatesNotAllowed) {
  EXPECT_EQ(DetectDelimiter("1,5;2,5\n3,5;4,5\n", true, '#', "\t;|"), ';');
  EXPECT_EQ(DetectDelimiter("1,5\n3,5\n", true, '#', "\t;|"), '#');
}

}  // namespace
}  // namespace folharo::convert
