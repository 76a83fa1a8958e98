// Fonts, sizes, page setup, gridlines and protection: their records and refusals.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

using Operation = std::function<std::int16_t(clsExcelFile&)>;

// The result is a constant 0, there only to fit Operation, so for gridline cases the result check
// always passes and the record bytes alone decide.
std::int16_t Gridlines(clsExcelFile& w, std::int16_t v) {
  w.PrintGridLines(v);
  return 0;
}
// Hands v on unchanged, so the cases can tell -1 from 1: only -1 is stored as 01 00, while 0 and 1
// both give 00 00.
std::int16_t Protect(clsExcelFile& w, std::int16_t v) {
  w.ProtectSpreadsheet(v);
  return 0;
}

// A call that must succeed and the whole record it must add. The expected bytes include the head:
// record number, then body length, both low byte first, so 31 00 0A 00 opens record 0x31 with a
// body of 10 bytes.
struct Case {
  const char* what;
  Operation operation;
  Bytes expected;
};

// Pins the exact bytes at the edges of each accepted range; RefusalsWriteNothing takes many of the
// values one step further out.
TEST(FormattingRecords, WorkedExamples) {
  // 255 is the most a one-byte character count can hold. With it the body length needs its high
  // byte too: a font body is 2 + 2 + 1 + 255 = 260 bytes, written 04 01. Two cases capture this
  // string by reference, so it must outlive the loop below.
  const std::string name255(255, 'n');
  // Heights are stored in twentieths as signed 16-bit numbers: 10 becomes 200 (C8 00), 1638
  // becomes 32760 (F8 7F) and -1638 becomes -32760 (08 80). Rows and columns count from 1 in the
  // call and from 0 in the record, so column 5 is stored as 04 and row 16384 as FF 3F. Column
  // widths are one signed byte, unscaled: -128 is 80.
  const Case cases[] = {
      {"font Arial 10", [](clsExcelFile& w) { return w.SetFont("Arial", 10, 0); },
       Hex("31 00 0A 00 C8 00 00 00 05 41 72 69 61 6C")},
      {"font Courier 16 bold italic", [](clsExcelFile& w) { return w.SetFont("Courier", 16, 3); },
       Concat({Hex("31 00 0C 00 40 01 03 00 07"), Ascii("Courier")})},
      {"font with an empty name", [](clsExcelFile& w) { return w.SetFont("", 10, 8); },
       Hex("31 00 05 00 C8 00 08 00 00")},
      {"font height 1638", [](clsExcelFile& w) { return w.SetFont("A", 1638, 0); }, Hex("31 00 06 00 F8 7F 00 00 01 41")},
      {"font height -1638", [](clsExcelFile& w) { return w.SetFont("A", -1638, 255); }, Hex("31 00 06 00 08 80 FF 00 01 41")},
      {"font name of 255 characters", [&](clsExcelFile& w) { return w.SetFont(name255, 10, 0); },
       Concat({Hex("31 00 04 01 C8 00 00 00 FF"), Ascii(name255)})},
      {"column width 1..5, 18", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(1, 5, 18)); },
       Hex("24 00 04 00 00 04 00 12")},
      {"column width reversed range kept", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(5, 1, 18)); },
       Hex("24 00 04 00 04 00 00 12")},
      {"column width 127", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(255, 255, 127)); },
       Hex("24 00 04 00 FE FE 00 7F")},
      {"column width -128", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(1, 1, -128)); },
       Hex("24 00 04 00 00 00 00 80")},
      {"row 1 height 30", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(1, 30)); },
       Hex("08 00 10 00 00 00 00 00 00 01 58 02 00 00 00 00 00 00 00 00")},
      {"row 16384 height -1", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(16384, -1)); },
       Hex("08 00 10 00 FF 3F 00 00 00 01 EC FF 00 00 00 00 00 00 00 00")},
      {"default row height 14", [](clsExcelFile& w) { return CodeOf(w.SetDefaultRowHeight(14)); }, Hex("25 00 02 00 18 01")},
      {"default row height 0", [](clsExcelFile& w) { return CodeOf(w.SetDefaultRowHeight(0)); }, Hex("25 00 02 00 00 00")},
      {"left margin 1.5", [](clsExcelFile& w) { return w.SetMargin(38, 1.5); }, Hex("26 00 08 00 00 00 00 00 00 00 F8 3F")},
      {"margin record 5", [](clsExcelFile& w) { return w.SetMargin(5, 0.0); }, Hex("05 00 08 00 00 00 00 00 00 00 00 00")},
      {"margin record -1, value -2", [](clsExcelFile& w) { return w.SetMargin(-1, -2.0); },
       Hex("FF FF 08 00 00 00 00 00 00 00 00 C0")},
      {"empty header", [](clsExcelFile& w) { return w.SetHeader(""); }, Hex("14 00 01 00 00")},
      {"empty footer", [](clsExcelFile& w) { return w.SetFooter(""); }, Hex("15 00 01 00 00")},
      {"footer", [](clsExcelFile& w) { return w.SetFooter("Tobrenn - Excel BIFF Class"); },
       Concat({Hex("15 00 1B 00 1A"), Ascii("Tobrenn - Excel BIFF Class")})},
      {"header of 255 characters", [&](clsExcelFile& w) { return w.SetHeader(name255); },
       Concat({Hex("14 00 00 01 FF"), Ascii(name255)})},
      {"gridlines true", [](clsExcelFile& w) { return Gridlines(w, -1); }, Hex("2B 00 02 00 01 00")},
      {"gridlines false", [](clsExcelFile& w) { return Gridlines(w, 0); }, Hex("2B 00 02 00 00 00")},
      {"gridlines 1 is not true", [](clsExcelFile& w) { return Gridlines(w, 1); }, Hex("2B 00 02 00 00 00")},
      {"protect true", [](clsExcelFile& w) { return Protect(w, -1); }, Hex("12 00 02 00 01 00")},
      {"protect false", [](clsExcelFile& w) { return Protect(w, 0); }, Hex("12 00 02 00 00 00")},
      {"protect 1 is not true", [](clsExcelFile& w) { return Protect(w, 1); }, Hex("12 00 02 00 00 00")},
  };
  // Each case runs through its own RunOnNewFile call, so its bytes don't depend on the cases
  // before it.
  for (const Case& c : cases) {
    const Outcome out = RunOnNewFile(c.operation);
    // Non-fatal checks let the remaining cases run after a failure, and the label says which one
    // failed.
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(out.added, c.expected) << c.what;
  }
}

// A refusal must leave no partial record, since a head without its body would make a reader
// misplace all that follows. Height 1639 is refused because 1639 * 20 = 32780 exceeds 32767;
// widths 128 and -129 miss the signed byte, and flags 256 and -1 the unsigned one. Margin record
// numbers 40000 and -32769 lie outside the signed 16-bit range.
TEST(FormattingRecords, RefusalsWriteNothing) {
  // One character more than the count byte can express: the low byte of 256 is 0, which would
  // announce an empty text.
  const std::string long_text(256, 't');
  // No expected bytes are listed, because every case here has the same outcome: kOverflow and
  // nothing added.
  const struct {
    const char* what;
    Operation operation;
  } cases[] = {
      {"font height 1639", [](clsExcelFile& w) { return w.SetFont("A", 1639, 0); }},
      {"font height -1639", [](clsExcelFile& w) { return w.SetFont("A", -1639, 0); }},
      {"font flags 256", [](clsExcelFile& w) { return w.SetFont("A", 10, 256); }},
      {"font flags -1", [](clsExcelFile& w) { return w.SetFont("A", 10, -1); }},
      {"font name of 256 characters", [&](clsExcelFile& w) { return w.SetFont(long_text, 10, 0); }},
      {"font name of malformed UTF-8", [](clsExcelFile& w) { return w.SetFont("\x80", 10, 0); }},
      {"column width 128", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(1, 1, 128)); }},
      {"column width -129", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(1, 1, -129)); }},
      {"first column 0", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(0, 1, 1)); }},
      {"last column 0", [](clsExcelFile& w) { return CodeOf(w.SetColumnWidth(1, 0, 1)); }},
      {"row 0", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(0, 10)); }},
      {"row 16385, past the sheet", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(16385, 10)); }},
      {"row 65536", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(65536, 10)); }},
      {"row height 1639", [](clsExcelFile& w) { return CodeOf(w.SetRowHeight(1, 1639)); }},
      {"default row height 2000", [](clsExcelFile& w) { return CodeOf(w.SetDefaultRowHeight(2000)); }},
      {"margin 40000", [](clsExcelFile& w) { return w.SetMargin(40000, 1.0); }},
      {"margin -32769", [](clsExcelFile& w) { return w.SetMargin(-32769, 1.0); }},
      {"header of 256 characters", [&](clsExcelFile& w) { return w.SetHeader(long_text); }},
      {"footer of 256 characters", [&](clsExcelFile& w) { return w.SetFooter(long_text); }},
      {"footer of malformed UTF-8", [](clsExcelFile& w) { return w.SetFooter("\xED\xA0\x80"); }},
  };
  for (const auto& c : cases) {
    const Outcome out = RunOnNewFile(c.operation);
    // Malformed UTF-8 and column or row 0 share this code with numbers that are too large.
    EXPECT_EQ(out.result, error::kOverflow) << c.what;
    EXPECT_TRUE(out.added.empty()) << c.what;
  }
}

// The three size methods return a DynamicValue whose kind is part of the answer: Integer16 holding
// 0 for success, Integer32 holding the error code for failure. The tables above see only the
// number that CodeOf yields, so a change of kind would show up here alone.
TEST(FormattingRecords, SizeResultsTellSuccessFromFailureByKind) {
  using Kind = DynamicValue::Kind;
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  // The code parameter is 32 bits wide so that it serves both kinds; the expected kind picks which
  // integer type is read from the storage.
  const auto expect = [](const DynamicValue& result, Kind kind, std::int32_t code, const char* what) {
    EXPECT_EQ(result.kind(), kind) << what;
    if (kind == Kind::Integer16) {
      EXPECT_EQ(std::get<std::int16_t>(result.storage()), code) << what;
    } else {
      EXPECT_EQ(std::get<std::int32_t>(result.storage()), code) << what;
    }
  };
  // No file yet: the write fails.
  expect(writer.SetColumnWidth(1, 1, 1), Kind::Integer32, error::kBadFileNumber, "width, no file");
  // The arguments are valid, as row 1 with height 1 succeeds further down, so the absent file is
  // the sole reason for the error.
  expect(writer.SetRowHeight(1, 1), Kind::Integer32, error::kBadFileNumber, "row, no file");
  expect(writer.SetDefaultRowHeight(1), Kind::Integer32, error::kBadFileNumber, "default, no file");

  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  expect(writer.SetColumnWidth(1, 1, 1), Kind::Integer16, 0, "width");
  expect(writer.SetRowHeight(1, 1), Kind::Integer16, 0, "row");
  expect(writer.SetDefaultRowHeight(1), Kind::Integer16, 0, "default");
  // Now the file is open and an argument is at fault: column 0, row 0, or a height whose 2000 * 20
  // = 40000 twentieths don't fit 16 bits. The kind still has to switch to Integer32.
  expect(writer.SetColumnWidth(0, 1, 1), Kind::Integer32, error::kOverflow, "width refused");
  expect(writer.SetRowHeight(0, 1), Kind::Integer32, error::kOverflow, "row refused");
  expect(writer.SetDefaultRowHeight(2000), Kind::Integer32, error::kOverflow, "default refused");
  // Closing succeeds even though the last three calls were refused.
  ASSERT_EQ(writer.CloseFile(), 0);

  // A closed file counts as no file: the error is the same as before CreateFile.
  expect(writer.SetRowHeight(1, 1), Kind::Integer32, error::kBadFileNumber, "row after close");
}

TEST(FormattingRecords, AfterCloseNothingIsAddedToTheFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, {});
  ASSERT_EQ(writer.CreateFile("s.xls"), 0);
  ASSERT_EQ(writer.CloseFile(), 0);
  // A copy, taken before the late calls, so that the comparison at the end has a fixed value to
  // hold the file against.
  const Bytes closed = files->Contents("s.xls");
  EXPECT_EQ(writer.SetHeader("late"), error::kBadFileNumber);
  EXPECT_EQ(writer.SetFont("Arial", 10, 0), error::kBadFileNumber);
  EXPECT_EQ(writer.SetMargin(38, 1.0), error::kBadFileNumber);
  // Nothing is read back from these two calls, so the comparison of contents below is what covers
  // them.
  writer.ProtectSpreadsheet(-1);
  writer.PrintGridLines(-1);
  EXPECT_EQ(files->Contents("s.xls"), closed);
}

TEST(FormattingRecords, MkiIsLowByteFirst) {
  // The writer is const and no file is created: MKI needs neither an open file nor a change of
  // state.
  const clsExcelFile writer(std::make_shared<MemoryFileSystem>(), {});
  // 4660 is 0x1234, so 0x34 comes first. The explicit length of 2 matters for the zero case below,
  // where a string built from the bare literal would end at its first zero byte and be empty.
  EXPECT_EQ(writer.MKI(4660), std::string("\x34\x12", 2));
  EXPECT_EQ(writer.MKI(-1), std::string("\xFF\xFF", 2));
  EXPECT_EQ(writer.MKI(0), std::string("\0\0", 2));
}

}  // namespace
}  // namespace folharo::testing
