// Writes a small worksheet through the installed library and checks every
// result code and the size of the finished file.

#include <folharo/clsExcelFile.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

bool IsSuccess(const folharo::DynamicValue& result) {
  return result == folharo::DynamicValue(std::int16_t{0});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: folharo_consumer OUTPUT.xls\n");
    return 2;
  }
  const std::string path = argv[1];

  folharo::clsExcelFile sheet;
  Expect(sheet.CreateFile(path) == 0, "CreateFile");
  Expect(sheet.SetFont("Arial", 10, 1) == 0, "SetFont");
  Expect(IsSuccess(sheet.SetColumnWidth(1, 1, 12)), "SetColumnWidth");
  Expect(sheet.WriteValue(2, 64, 1, 0, 1, 1, folharo::DynamicValue("Hello")) == 0, "WriteValue text");
  Expect(sheet.WriteValue(0, 0, 3, 0, 2, 1, folharo::DynamicValue(std::int16_t{42}), 3) == 0, "WriteValue integer");
  Expect(sheet.WriteValue(1, 0, 3, 0, 3, 1, folharo::DynamicValue(1.5), 4) == 0, "WriteValue number");
  Expect(sheet.WriteValue(0, 0, 1, 0, 0, 1, folharo::DynamicValue(std::int16_t{1})) == 6, "row 0 refused");
  Expect(sheet.InsertHorizPageBreak(3) == 0, "InsertHorizPageBreak");
  Expect(sheet.CloseFile() == 0, "CloseFile");

  // BOF 8 + CODEPAGE 6 + format table 363 + FONT 14 + COLWIDTH 8 + three
  // cells of 8 (XF) + 17 (LABEL), 8 + 13 (INTEGER), 8 + 19 (NUMBER)
  // + HORIZONTALPAGEBREAKS 8 + EOF 4.
  constexpr std::uintmax_t kExpectedSize = 484;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  Expect(!error && size == kExpectedSize, "file size is not 484 bytes");
  if (!error) std::printf("consumer: wrote %ju bytes to %s\n", size, path.c_str());
  return failures == 0 ? 0 : 1;
}
