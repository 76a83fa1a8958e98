// The sample worksheet written in BIFF8: the records its calls give, in the
// order of the record grammar, a failed write at close, and the sample under a
// file password.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folharo/errors.hpp"
#include "sample_worksheet.hpp"
#include "support/biff8_stream.hpp"
#include "support/clsexcelfile_biff8.hpp"

namespace folharo::testing {
namespace {

using biff8::Count;
using biff8::Find;

constexpr const char* kPath = "book.xls";

std::vector<std::uint16_t> Numbers(const std::vector<biff8::Record>& records) {
  std::vector<std::uint16_t> numbers;
  for (const biff8::Record& r : records) numbers.push_back(r.number);
  return numbers;
}

TEST(Biff8Workbook, SampleWorksheet) {
  const Book book = Write([](clsExcelFile& writer) { EXPECT_EQ(app::WriteSampleWorksheet(writer).first_error, 0); });
  EXPECT_TRUE(book.zero_padded);
  EXPECT_GE(book.stream.size(), 4096u);
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});

  // The globals in the order of the record grammar: 4 fonts, 19 formats (the 8
  // currency and accounting ones every workbook carries, then the 11 texts of
  // the format table that have no built-in), 16 + 9 XFs.
  std::vector<std::uint16_t> globals = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x013D, 0x0019,
                                        0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E,
                                        0x01B7, 0x00DA};
  globals.insert(globals.end(), 4, 0x0031);
  globals.insert(globals.end(), 19, 0x041E);
  globals.insert(globals.end(), 25, 0x00E0);
  globals.insert(globals.end(), {0x0293, 0x0160, 0x0085, 0x008C, 0x00FC, 0x00FF, 0x000A});
  const std::vector<std::uint16_t> numbers = Numbers(book.records);
  ASSERT_GE(numbers.size(), globals.size());
  EXPECT_EQ(std::vector<std::uint16_t>(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(globals.size())),
            globals);
  // The sheet up to the cell table: margins in left, right, top, bottom order.
  const std::vector<std::uint16_t> sheet = {0x0809, 0x020B, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F,
                                            0x002A, 0x002B, 0x0082, 0x0080, 0x0225, 0x0081, 0x001B, 0x0014,
                                            0x0015, 0x0083, 0x0084, 0x0026, 0x0027, 0x0028, 0x0029, 0x00A1,
                                            0x0012, 0x0055, 0x007D, 0x0200, 0x0208};
  EXPECT_EQ(std::vector<std::uint16_t>(numbers.begin() + static_cast<std::ptrdiff_t>(globals.size()),
                                       numbers.begin() + static_cast<std::ptrdiff_t>(globals.size() + sheet.size())),
            sheet);
  EXPECT_EQ(numbers.back(), 0x000A);
  EXPECT_EQ(numbers[numbers.size() - 2], 0x023E);

  EXPECT_EQ(Find(book.records, 0x0031, 3)->body, Concat({Hex("40 01 03 00 ff 7f bc 02 00 00 00 00 00 00 07 00"), Ascii("Courier")}));
  EXPECT_EQ(Find(book.records, 0x00E0, 16)->body.size(), 20u);
  EXPECT_EQ(Find(book.records, 0x002B)->body, Hex("00 00"));
  EXPECT_EQ(Find(book.records, 0x0225)->body, Hex("01 00 18 01"));
  EXPECT_EQ(Find(book.records, 0x001B)->body, Hex("02 00 09 00 00 00 ff 00 13 00 00 00 ff 00"));
  EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0014)->body, 0, false), "BIFF 2.1 API");
  EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0015)->body, 0, false), "Tobrenn - Excel BIFF Class");
  EXPECT_EQ(Find(book.records, 0x0026)->body, Hex("00 00 00 00 00 00 f8 3f"));
  EXPECT_EQ(Find(book.records, 0x0012, 1)->body, Hex("00 00"));  // the sheet's PROTECT
  EXPECT_EQ(Find(book.records, 0x007D)->body, Hex("00 00 04 00 00 12 0f 00 02 00 00 00"));
  EXPECT_EQ(Find(book.records, 0x0200)->body, Hex("00 00 00 00 12 00 00 00 00 00 01 00 00 00"));
  EXPECT_EQ(Find(book.records, 0x0208)->body, Hex("00 00 00 00 01 00 58 02 00 00 00 00 40 01 0f 00"));
  EXPECT_EQ(Find(book.records, 0x0208, 2)->body, Hex("05 00 00 00 01 00 18 01 00 00 00 00 00 01 0f 00"));
  // The sample's row 7: font 1, #,##0.00, right, bottom border, shaded.
  const biff8::Cell& number = book.cells.at({6, 0});
  EXPECT_EQ(number.number, 0x0203);
  EXPECT_DOUBLE_EQ(number.value, 12123.456);
  EXPECT_EQ(Find(book.records, 0x00E0, number.xf)->body, Hex("01 00 04 00 00 00 23 00 00 fc 00 10 00 00 00 04 00 44 88 04"));

  // Every string has its cell: as many strings as references.
  EXPECT_EQ(book.sst.total, 6u);
  EXPECT_EQ(book.sst.unique, 6u);
  EXPECT_EQ(book.sst.strings,
            (std::vector<std::string>{"Quarterly Report", "Cool Guy Corporation", "This is a test string",
                                      "This cell is locked", "F", "If this were a formula it would be hidden!"}));
  EXPECT_EQ(Find(book.records, 0x00FF)->body.size(), 2u + 8);  // one bucket of 8 strings
  EXPECT_EQ(book.cells.size(), 12u);
  EXPECT_EQ(book.cells.at({5, 0}).number, 0x027E);
  EXPECT_EQ(book.cells.at({5, 0}).value, 2000);
  EXPECT_EQ(book.cells.at({14, 0}).value, 36906);  // 15 January 2001
  EXPECT_EQ(book.cells.at({8, 0}).text, "This cell is locked");
}

TEST(Biff8Workbook, AFailedOutputWriteAtCloseIsReported) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
  ASSERT_EQ(writer.CreateFile(kPath), 0);
  ASSERT_EQ(app::WriteSampleWorksheet(writer).first_error, 0);
  files->FailWrite(files->writes() + 2, error::kDiskFull);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
}

TEST(Biff8Workbook, PasswordEnciphersEveryBodyButTheClearOnes) {
  const auto calls = [](clsExcelFile& writer) {
    EXPECT_EQ(writer.SetFilePassword("secret"), 0);
    EXPECT_EQ(writer.SetFilePassword("other"), error::kInvalidCall);
    EXPECT_EQ(writer.SetFilePassword(""), error::kInvalidCall);
    EXPECT_EQ(writer.SetFilePassword(std::string(16, 'p')), error::kOverflow);  // the text is checked first
    EXPECT_EQ(app::WriteSampleWorksheet(writer).first_error, 0);
  };
  const Book book = Write(calls);
  const Book plain = Write([](clsExcelFile& writer) { app::WriteSampleWorksheet(writer); });
  ASSERT_EQ(book.records.size(), plain.records.size() + 1);
  EXPECT_EQ(book.records[1].number, 0x002F);
  EXPECT_EQ(Bytes(book.records[1].body.begin(), book.records[1].body.begin() + 6), Hex("01 00 01 00 01 00"));
  // Enciphered: a FONT body differs from the plain file's.
  EXPECT_NE(Find(book.records, 0x0031)->body, Find(plain.records, 0x0031)->body);
  EXPECT_EQ(Find(book.records, 0x00E1)->body, Hex("b0 04"));  // INTERFACEHDR in the clear

  const Book deciphered = ReadDeciphered(book, "secret");
  EXPECT_EQ(biff8::CheckStructure(deciphered.records), std::vector<std::string>{});
  EXPECT_EQ(deciphered.sst.strings, plain.sst.strings);
  ASSERT_EQ(deciphered.cells.size(), plain.cells.size());
  for (const auto& [where, cell] : plain.cells) {
    EXPECT_EQ(deciphered.cells.at(where).value, cell.value);
    EXPECT_EQ(deciphered.cells.at(where).text, cell.text);
  }
  // Every record but FILEPASS has the plain body once deciphered, apart from
  // stream offsets.
  for (std::size_t i = 2; i < deciphered.records.size(); ++i) {
    const std::uint16_t n = deciphered.records[i].number;
    if (n == 0x0085 || n == 0x00FF || n == 0x020B) continue;
    EXPECT_EQ(deciphered.records[i].body, plain.records[i - 1].body) << std::hex << n;
  }
}

}  // namespace
}  // namespace folharo::testing
