// SetFilePassword: FILEPASS with key and verifier, then every later record body obfuscated.

#include <gtest/gtest.h>

#include <algorithm>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// An empty needle matches at the start of a non-empty haystack, so the checks that expect no match
// need a needle with bytes in it.
bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(FilePassword, ProtectsEveryLaterRecordBody) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  ASSERT_EQ(writer.SetFilePassword("secret"), 0);
  ASSERT_EQ(writer.SetHeader("ten chars!"), 0);  // 15 bytes, so the next record starts at 400
  writer.ProtectSpreadsheet(-1);
  // The cell text repeats the password, so one search for "secret" below covers both a leaked
  // password and a readable cell.
  ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, "secret secret"), 0);
  ASSERT_EQ(writer.InsertHorizPageBreak(2), 0);
  ASSERT_EQ(writer.CloseFile(), 0);

  const Bytes& file = files->Contents("s.xls");
  // A file with no calls between create and close is just the opening and the end record, which
  // gives the unprotected bytes to compare with.
  const Bytes clear = [] {
    auto plain = std::make_shared<MemoryFileSystem>();
    clsExcelFile w(plain, {});
    w.CreateFile("p.xls");
    w.CloseFile();
    return plain->Contents("p.xls");
  }();
  // The last 4 bytes of the plain file are its end record; the protected file has FILEPASS at that
  // place instead.
  EXPECT_TRUE(std::equal(clear.begin(), clear.end() - 4, file.begin())) << "the opening stays in the clear";
  // Record number 0x002F, a body length of 4, then key and verifier as two little-endian words,
  // 0x014D and 0xDAA7. These 8 bytes fill 377 to 384.
  EXPECT_EQ(Bytes(file.begin() + 377, file.begin() + 385), Hex("2F 00 04 00 4D 01 A7 DA"));
  EXPECT_EQ(Bytes(file.begin() + 385, file.begin() + 389), Hex("14 00 0B 00")) << "record heads stay in the clear";
  // The body is a count byte and 10 characters, 11 bytes, matching the length 0B in the head.
  EXPECT_NE(Bytes(file.begin() + 389, file.begin() + 400), Concat({Hex("0A"), Ascii("ten chars!")}));
  EXPECT_EQ(Bytes(file.begin() + 400, file.begin() + 406), Hex("12 00 02 00 5B 7F"));
  // The end record is a head with no body, so protection leaves it unchanged.
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), kEof);
  EXPECT_FALSE(Contains(file, Ascii("secret")));
  EXPECT_FALSE(Contains(file, Ascii("ten chars")));
}

TEST(FilePassword, PasswordsThatCannotBeUsedAreRefused) {
  const struct {
    const char* what;
    std::string password;
    std::int16_t error;
  } cases[] = {
      {"empty", "", error::kOverflow},
      {"16 characters", std::string(16, 'p'), error::kOverflow},
      {"a character without a single-byte value", "pass\xE4\xB8\xAD", error::kOverflow},
      {"malformed UTF-8", "pass\xC3", error::kOverflow},
  };
  for (const auto& c : cases) {
    const Outcome out = RunOnNewFile([&](clsExcelFile& w) { return w.SetFilePassword(c.password); });
    EXPECT_EQ(out.result, c.error) << c.what;
    // A refusal must also leave the file as it was, with no partial FILEPASS.
    EXPECT_TRUE(out.added.empty()) << c.what;
  }
  // 15 characters is the longest accepted length, and the é takes two UTF-8 bytes but has a
  // single-byte value.
  for (const std::string& password : {std::string(15, 'p'), std::string("caf\xC3\xA9"), std::string("a")}) {
    const Outcome out = RunOnNewFile([&](clsExcelFile& w) { return w.SetFilePassword(password); });
    EXPECT_EQ(out.result, 0) << password;
    // A 4-byte head and 4-byte body, whatever the password's length.
    EXPECT_EQ(out.added.size(), 8u) << password;
  }
}

// The password is checked before the file in both formats: one that no file
// could take gives 6, open file or not; a good one with no file gives 52.
TEST(FilePassword, OneOrderOfChecksInBothFormats) {
  for (const FileFormat format : {FileFormat::kBiff2, FileFormat::kBiff8}) {
    SCOPED_TRACE(format == FileFormat::kBiff2 ? "BIFF2" : "BIFF8");
    // CreateFile is not called, so error 6 here can only come from a password check that runs
    // before the file check.
    clsExcelFile writer(std::make_shared<MemoryFileSystem>(), {}, format);
    EXPECT_EQ(writer.SetFilePassword(std::string(16, 'p')), error::kOverflow);
    EXPECT_EQ(writer.SetFilePassword("pass\xC3"), error::kOverflow);
    EXPECT_EQ(writer.SetFilePassword("fine"), error::kBadFileNumber);
  }
}

TEST(FilePassword, OneProtectionPerFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  EXPECT_EQ(writer.SetFilePassword("early"), error::kBadFileNumber);
  ASSERT_EQ(writer.CreateFile("a.xls"), 0);
  ASSERT_EQ(writer.SetFilePassword("first"), 0);
  EXPECT_EQ(writer.SetFilePassword("second"), error::kInvalidCall);
  ASSERT_EQ(writer.CloseFile(), 0);
  // Opening, one FILEPASS and the end record make 389 bytes; a second FILEPASS would show as 8
  // more.
  EXPECT_EQ(files->Contents("a.xls").size(), 377u + 8 + 4);

  // The next file of the same writer starts unprotected.
  ASSERT_EQ(writer.CreateFile("b.xls"), 0);
  ASSERT_EQ(writer.SetHeader("x"), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  // The header's count byte and text are readable, so the first file's key was not carried over.
  EXPECT_TRUE(Contains(files->Contents("b.xls"), Concat({Hex("14 00 02 00 01"), Ascii("x")})));
}

}  // namespace
}  // namespace folharo::testing
