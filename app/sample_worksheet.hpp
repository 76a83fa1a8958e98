#pragma once
// The fixed sample worksheet that one press writes: the script of writer calls
// between CreateFile and CloseFile.

#include <array>
#include <cstdint>
#include <string_view>

#include "folharo/clsExcelFile.hpp"

namespace folharo::app {

// The four date texts of the sample, read day first.
inline constexpr std::array<std::string_view, 4> kSampleDateTexts = {"15/01/2001", "31/12/1999", "01/04/2002",
                                                                      "21/10/1998"};

struct SampleOutcome {
  std::int16_t first_error = 0;     // first non-zero result code of a writer call, or 0
  bool date_unreadable = false;     // a date text did not convert: the script stopped there
  std::string_view unreadable_text; // that text
};

// Runs the script on a writer that has its file open. Stops at a date text that
// does not convert, before that step's cell.
SampleOutcome WriteSampleWorksheet(clsExcelFile& writer,
                                   const std::array<std::string_view, 4>& date_texts = kSampleDateTexts);

}  // namespace folharo::app
