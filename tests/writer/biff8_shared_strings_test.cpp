// The shared-string table where strings meet the 8224-byte end of a record:
// a string's head never splits and brings at least one character along;
// characters that run on start their CONTINUE record with the option byte;
// a UTF-16 character never splits. And the bounded de-duplication.

#include <gtest/gtest.h>

#include "biff8/shared_strings.hpp"
#include "biff8/stream_output.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::biff8 {
namespace {

using testing::Bytes;
using testing::Hex;

struct Table {
  std::vector<testing::biff8::Record> records;  // SST, CONTINUE..., EXTSST
  testing::biff8::SharedStringTable read;
};

// Adds the texts, then writes the table at stream position 0.
Table Build(const std::vector<std::string>& texts) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  UnicodeText text(32767);
  for (const std::string& t : texts) {
    EXPECT_TRUE(text.Encode(t));
    const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    EXPECT_TRUE(strings.Add(t, ascii ? nullptr : &text).has_value());
  }
  EXPECT_EQ(strings.Finish(), 0);
  OpenResult out = files->Open("out");
  {
    StreamOutput stream(*out.file, nullptr);
    EXPECT_EQ(strings.Write(stream, 0, static_cast<std::uint32_t>(texts.size())), 0);
    EXPECT_EQ(stream.Flush(), 0);
    EXPECT_EQ(stream.offset(), strings.size() + strings.ExtSstSize());
  }
  Table table;
  table.records = testing::biff8::Records(files->Contents("out"));
  table.read = testing::biff8::ReadSst(table.records);
  EXPECT_EQ(table.read.problems, std::vector<std::string>{});
  return table;
}

TEST(Biff8SharedStrings, AHeadThatWouldSplitStartsTheContinueRecord) {
  // 8 count bytes + 3 + 8211 leave 2 bytes: too few for the next head.
  for (std::size_t first : {8211u, 8210u}) {  // 2 and 3 bytes left: a head alone would fit in 3
    const Table t = Build({std::string(first, 'a'), "xyz"});
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0].number, 0x00FC);
    EXPECT_EQ(t.records[0].body.size(), 8 + 3 + first);
    EXPECT_EQ(t.records[1].number, 0x003C);
    EXPECT_EQ(t.records[1].body, Hex("03 00 00 78 79 7a"));
    EXPECT_EQ(t.read.strings.at(1), "xyz");
  }
}

TEST(Biff8SharedStrings, CharactersRunOnWithTheOptionByteAgain) {
  // One-byte characters fill the record to its last byte, then go on.
  Table t = Build({std::string(8213 + 5, 'b')});
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.records[1].body, Hex("00 62 62 62 62 62"));

  // A UTF-16 string with one byte left in the record: the character goes whole to the next.
  const std::string wide = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                           "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";  // ten euro signs
  t = Build({std::string(8201, 'c'), wide});
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8223u);  // 8 + 3 + 8201 + 3 + 4 characters x 2
  EXPECT_EQ(t.records[1].body, Hex("01 ac 20 ac 20 ac 20 ac 20 ac 20 ac 20"));
  EXPECT_EQ(t.read.strings.at(1), wide);
}

TEST(Biff8SharedStrings, TheLongestTexts) {
  // One byte a character: 8213 in the SST record, then 8223 a CONTINUE after its option byte.
  Table t = Build({std::string(32767, 'd')});
  ASSERT_EQ(t.records.size(), 5u);  // SST, 3 CONTINUE, EXTSST
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.records[1].body.size(), 8224u);
  EXPECT_EQ(t.records[3].body.size(), 1 + 32767 - 8213 - 2 * 8223u);
  EXPECT_EQ(t.read.strings.at(0), std::string(32767, 'd'));
  // UTF-16: 4106 characters in the SST record (one byte left over), 4111 a CONTINUE.
  std::string wide;
  for (int i = 0; i < 32767; ++i) wide += "\xCE\xB1";  // α
  t = Build({wide});
  ASSERT_EQ(t.records.size(), 9u);  // SST, 7 CONTINUE, EXTSST
  EXPECT_EQ(t.records[0].body.size(), 8223u);
  EXPECT_EQ(t.records[1].body.size(), 8223u);
  EXPECT_EQ(t.records[7].body.size(), 1 + 2 * (32767 - 4106 - 6 * 4111u));
  EXPECT_EQ(t.read.strings.at(0), wide);
}

TEST(Biff8SharedStrings, RecentTextsShareOneString) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  const std::string long_text(55, 'L');  // past what the recent table keeps
  EXPECT_EQ(strings.Add("north", nullptr), 0u);
  EXPECT_EQ(strings.Add("south", nullptr), 1u);
  EXPECT_EQ(strings.Add("north", nullptr), 0u);
  EXPECT_EQ(strings.Add("", nullptr), 2u);
  EXPECT_EQ(strings.Add("", nullptr), 2u);
  EXPECT_EQ(strings.Add(long_text, nullptr), 3u);
  EXPECT_EQ(strings.Add(long_text, nullptr), 4u);  // stored again
  EXPECT_EQ(strings.unique_count(), 5u);
}

TEST(Biff8SharedStrings, ExtSstBucketsStayWithin128) {
  for (std::size_t n : {1u, 8u, 9u, 1024u, 1025u, 5000u}) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < n; ++i) texts.push_back("t" + std::to_string(i) + std::string(i % 300, 'e'));
    const Table t = Build(texts);
    const testing::biff8::Record& ext = t.records.back();
    ASSERT_EQ(ext.number, 0x00FF);
    const std::size_t per_bucket = testing::biff8::U16(ext.body, 0);
    const std::size_t buckets = (ext.body.size() - 2) / 8;
    EXPECT_GE(per_bucket, 8u);
    EXPECT_LE(buckets, 128u);
    EXPECT_EQ(buckets, (n + per_bucket - 1) / per_bucket) << n;
    for (std::size_t b = 0; b < buckets; ++b) {
      EXPECT_EQ(testing::biff8::U32(ext.body, 2 + 8 * b), t.read.positions.at(b * per_bucket).first) << n;
      EXPECT_EQ(testing::biff8::U16(ext.body, 6 + 8 * b), t.read.positions.at(b * per_bucket).second) << n;
    }
  }
}

}  // namespace
}  // namespace folharo::biff8
