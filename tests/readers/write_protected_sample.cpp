// Writes the sample worksheet protected with the password "secret", for the
// password round trips of scripts/test-readers.sh: a BIFF2 worksheet by default,
// or an Excel 97-2003 workbook (RC4 encryption).
//
// Usage: write-protected-sample FILE.xls [biff2|biff8]
// Exits 0 when every writer call returned 0, else 1 naming the failed call.

#include <cstdio>
#include <string>
#include <string_view>

#include "folharo/clsExcelFile.hpp"
#include "sample_worksheet.hpp"

namespace {

constexpr std::string_view kPassword = "secret";

bool Succeeded(std::string_view call, int result) {
  if (result == 0) return true;
  std::fprintf(stderr, "write-protected-sample: %.*s returned %d\n", static_cast<int>(call.size()), call.data(),
               result);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view format = argc == 3 ? argv[2] : "biff2";
  if ((argc != 2 && argc != 3) || (format != "biff2" && format != "biff8")) {
    std::fprintf(stderr, "usage: write-protected-sample FILE.xls [biff2|biff8]\n");
    return 2;
  }
  const std::string path = argv[1];

  folharo::clsExcelFile writer(format == "biff8" ? folharo::FileFormat::kBiff8 : folharo::FileFormat::kBiff2);
  if (!Succeeded("CreateFile", writer.CreateFile(path))) return 1;
  if (!Succeeded("SetFilePassword", writer.SetFilePassword(kPassword))) return 1;

  const folharo::app::SampleOutcome outcome = folharo::app::WriteSampleWorksheet(writer);
  if (outcome.date_unreadable) {
    std::fprintf(stderr, "write-protected-sample: the date text \"%.*s\" did not convert\n",
                 static_cast<int>(outcome.unreadable_text.size()), outcome.unreadable_text.data());
    return 1;
  }
  if (!Succeeded("a call of the sample worksheet", outcome.first_error)) return 1;
  if (!Succeeded("CloseFile", writer.CloseFile())) return 1;

  std::printf("%s\n", path.c_str());
  return 0;
}
