// An input that never ends, from a real pipe: the conversion must end, with
// an error that says why, rather than read for ever.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "convert_run.hpp"
#include "support/temp_folder.hpp"

namespace folharo::convert {
namespace {

using folharo::testing::TempFolder;
using folharo::testing::Utf8;
using ::testing::HasSubstr;

TEST(EndlessInput, ALineOfDelimitersWithoutEndStopsWithAnError) {
  TempFolder folder;
  std::FILE* commas = popen("yes , | tr -d '\\n'", "r");
  ASSERT_NE(commas, nullptr);
  std::FILE* out = std::tmpfile();
  const testing::RunResult run = testing::RunConvertOn({"-", Utf8(folder.path() / "out.xls")}, commas, out);
  pclose(commas);  // yes and tr end on the closed pipe
  std::fclose(out);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("<stdin>:1:65537: the line has more than 65536 fields: it is not read further"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.xls"));
}

}  // namespace
}  // namespace folharo::convert
