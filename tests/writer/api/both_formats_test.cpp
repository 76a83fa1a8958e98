// One table of calls through both formats: the call layer's checks give the
// same result in each, and a refused call leaves the file exactly as it would
// be without it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// One row of the table. `what` is more than a label: the test searches it for "writes nothing" to
// recognise a call that succeeds without changing the file, so rewording such a row changes what
// is checked.
struct Call {
  const char* what;
  std::function<std::int16_t(clsExcelFile&)> run;
  std::int16_t expected;
};

// Several rows sit just past a limit: column 257 against 256, or 192 and 64, which each fit in 255
// but add up to 256. 40000 exceeds the 16-bit maximum of 32767, and in "\xC3(" the byte C3 opens a
// two-byte UTF-8 sequence that "(" cannot continue. The first row is the plain success that has to
// change the file.
const Call kCalls[] = {
    {"a number in A1", [](clsExcelFile& w) { return w.WriteValue(1, 0, 0, 0, 1, 1, 2.5); }, 0},
    {"row 0", [](clsExcelFile& w) { return w.WriteValue(1, 0, 0, 0, 0, 1, 2.5); }, error::kOverflow},
    {"column 257", [](clsExcelFile& w) { return w.WriteValue(1, 0, 0, 0, 1, 257, 2.5); }, error::kOverflow},
    {"a negative row", [](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, -3, 1, std::int16_t{1}); },
     error::kOverflow},
    {"alignment 256", [](clsExcelFile& w) { return w.WriteValue(1, 0, 256, 0, 1, 1, 2.5); }, error::kOverflow},
    {"format and font over 255", [](clsExcelFile& w) { return w.WriteValue(1, 192, 0, 0, 1, 1, 2.5, 64); },
     error::kOverflow},
    {"HiddenLocked -1", [](clsExcelFile& w) { return w.WriteValue(2, 0, 0, -1, 1, 1, "x"); }, error::kOverflow},
    {"ValueType 3 writes nothing", [](clsExcelFile& w) { return w.WriteValue(3, 0, 0, 0, 1, 1, 2.5); }, 0},
    {"a text that is no number as an integer",
     [](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, "abc"); }, error::kTypeMismatch},
    {"an integer out of 16 bits", [](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, 40000); },
     error::kOverflow},
    {"a NaN as an integer", [](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, std::nan("")); },
     error::kOverflow},
    {"malformed UTF-8", [](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, "\xC3("); }, error::kOverflow},
    {"a font height over 1638 points", [](clsExcelFile& w) { return w.SetFont("Arial", 1639, 0); },
     error::kOverflow},
    {"font flags 256", [](clsExcelFile& w) { return w.SetFont("Arial", 10, 256); }, error::kOverflow},
    {"a margin number out of 16 bits", [](clsExcelFile& w) { return w.SetMargin(70000, 1.0); }, error::kOverflow},
    {"column width over 127", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(1, 2, 128)); },
     error::kOverflow},
    {"column 0", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(0, 2, 10)); }, error::kOverflow},
    {"a row height over 1638", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(1, 1639)); }, error::kOverflow},
    {"row height on row 0", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(0, 10)); }, error::kOverflow},
    {"a default height over 1638", [](clsExcelFile& w) { return CodeOf(w.SetDefaultRowHeight(-1639)); },
     error::kOverflow},
    {"a page break on row 0", [](clsExcelFile& w) { return w.InsertHorizPageBreak(0); }, error::kOverflow},
    {"a password of 16 characters", [](clsExcelFile& w) { return w.SetFilePassword(std::string(16, 'p')); },
     error::kOverflow},
};

TEST(BothFormats, TheCallLayerChecksGiveOneResult) {
  for (const FileFormat format : kBothFormats) {
    // The baseline is a file created and closed with no call between, made once per format because
    // files are only compared within their own format.
    const Bytes untouched = RunInFormat(format, [](clsExcelFile&) -> std::int16_t { return 0; }).second;
    for (const Call& call : kCalls) {
      SCOPED_TRACE(std::string(call.what) + (format == FileFormat::kBiff8 ? " (BIFF8)" : " (BIFF2)"));
      // Each call gets a new writer and file system, so no row sees the effects of another.
      // RunInFormat also expects CloseFile to return 0, so a refused call must leave the writer
      // able to finish its file.
      const auto [result, file] = RunInFormat(format, call.run);
      EXPECT_EQ(result, call.expected);
      // The branch follows the code actually returned, not the expected one. ValueType 3 returns 0
      // and lands here through its label, while the number in A1 returns 0 and takes the other
      // branch.
      if (result != 0 || std::string_view(call.what).find("writes nothing") != std::string_view::npos) {
        EXPECT_EQ(file, untouched) << "a refused call changed the file";
      } else {
        // Without this check, a writer that ignored every call would still pass the comparisons
        // with the baseline.
        EXPECT_NE(file, untouched);
      }
    }
  }
}

}  // namespace
}  // namespace folharo::testing
