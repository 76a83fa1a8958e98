// The shared-string table where strings meet the 8224-byte end of a CONTINUE
// record: a string's head never splits and brings at least one character
// along; characters that run on start their CONTINUE record with the option
// byte; a UTF-16 character never splits. A string never runs on from the SST
// record itself, which then ends with a filler string. And the bounded
// de-duplication, and the filler string that pads the table to a sector
// boundary.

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

// Strings that put what comes after them at offset 8 of a CONTINUE record, as
// after the counts in the SST record: one too long for the SST record (which
// then holds its filler alone), one that fills the first CONTINUE record, and
// one of 8 bytes.
const std::vector<std::string> kLead = {std::string(7700, 'x'), std::string(8224 - 7703 - 3, 'y'), "zzzzz"};
constexpr std::size_t kLeadRecords = 2;  // SST and the first CONTINUE record
constexpr std::size_t kLeadStrings = 4;  // the filler and kLead

// Adds the texts (after kLead, with `in_continue`), then writes the table at
// stream position 0. With `in_continue` the records and strings before the
// texts are left out of the result: its first record is the CONTINUE record
// whose first 8 bytes are kLead's last string.
Table Build(const std::vector<std::string>& texts, bool in_continue = false) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  UnicodeText text(32767);
  std::vector<std::string> all = in_continue ? kLead : std::vector<std::string>{};
  all.insert(all.end(), texts.begin(), texts.end());
  for (const std::string& t : all) {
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
  if (in_continue) {
    EXPECT_EQ(table.records.at(0).body.size(), 8u + 3);  // the counts and an empty filler
    EXPECT_EQ(table.read.strings.at(0), "");
    for (std::size_t i = 0; i < kLead.size(); ++i) EXPECT_EQ(table.read.strings.at(i + 1), kLead[i]);
    EXPECT_EQ(table.records.at(1).body.size(), 8224u);
    EXPECT_EQ(Bytes(table.records.at(2).body.begin(), table.records.at(2).body.begin() + 8), Hex("05 00 00 7a 7a 7a 7a 7a"));
    table.records.erase(table.records.begin(), table.records.begin() + kLeadRecords);
    table.read.strings.erase(table.read.strings.begin(), table.read.strings.begin() + kLeadStrings);
  }
  return table;
}

TEST(Biff8SharedStrings, AHeadThatWouldSplitStartsTheContinueRecord) {
  // 8 bytes + 3 + 8211 leave 2 bytes: too few for the next head.
  for (std::size_t first : {8211u, 8210u}) {  // 2 and 3 bytes left: a head alone would fit in 3
    const Table t = Build({std::string(first, 'a'), "xyz"}, true);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0].number, 0x003C);
    EXPECT_EQ(t.records[0].body.size(), 8 + 3 + first);
    EXPECT_EQ(t.records[1].number, 0x003C);
    EXPECT_EQ(t.records[1].body, Hex("03 00 00 78 79 7a"));
    EXPECT_EQ(t.read.strings.at(1), "xyz");
  }
}

TEST(Biff8SharedStrings, CharactersRunOnWithTheOptionByteAgain) {
  // One-byte characters fill the record to its last byte, then go on.
  Table t = Build({std::string(8213 + 5, 'b')}, true);
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.records[1].body, Hex("00 62 62 62 62 62"));

  // A UTF-16 string with one byte left in the record: the character goes whole to the next.
  const std::string wide = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                           "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";  // ten euro signs
  t = Build({std::string(8201, 'c'), wide}, true);
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8223u);  // 8 + 3 + 8201 + 3 + 4 characters x 2
  EXPECT_EQ(t.records[1].body, Hex("01 ac 20 ac 20 ac 20 ac 20 ac 20 ac 20"));
  EXPECT_EQ(t.read.strings.at(1), wide);
}

TEST(Biff8SharedStrings, ASurrogatePairNeverSplits) {
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, the code units D834 DD1E
  // 8 bytes + 3 + 8206 + 3 leave 4 bytes: two code units, the euro sign
  // and the first half of a pair, which goes on with its second half.
  const std::string text = "\xE2\x82\xAC" + clef + clef;
  Table t = Build({std::string(8206, 'c'), text}, true);
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8222u);
  EXPECT_EQ(t.records[1].body, Hex("01 34 d8 1e dd 34 d8 1e dd"));
  EXPECT_EQ(t.read.strings.at(1), text);
  // A string whose first character is a pair, with room for one code unit only:
  // its head goes to the CONTINUE record with the whole pair.
  t = Build({std::string(8208, 'c'), clef}, true);
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8 + 3 + 8208u);
  EXPECT_EQ(t.records[1].body, Hex("02 00 01 34 d8 1e dd"));
}

TEST(Biff8SharedStrings, TheLongestTexts) {
  // One byte a character: 8213 in the first record, then 8223 a CONTINUE after its option byte.
  Table t = Build({std::string(32767, 'd')}, true);
  ASSERT_EQ(t.records.size(), 5u);  // 4 CONTINUE, EXTSST
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.records[1].body.size(), 8224u);
  EXPECT_EQ(t.records[3].body.size(), 1 + 32767 - 8213 - 2 * 8223u);
  EXPECT_EQ(t.read.strings.at(0), std::string(32767, 'd'));
  // UTF-16: 4106 characters in the first record (one byte left over), 4111 a CONTINUE.
  std::string wide;
  for (int i = 0; i < 32767; ++i) wide += "\xCE\xB1";  // α
  t = Build({wide}, true);
  ASSERT_EQ(t.records.size(), 9u);  // 8 CONTINUE, EXTSST
  EXPECT_EQ(t.records[0].body.size(), 8223u);
  EXPECT_EQ(t.records[1].body.size(), 8223u);
  EXPECT_EQ(t.records[7].body.size(), 1 + 2 * (32767 - 4106 - 6 * 4111u));
  EXPECT_EQ(t.read.strings.at(0), wide);
}

// A string that would run on from the SST record starts the next record
// instead; the SST record ends with a filler, numbered after its strings, whose
// spaces make what precedes the table and the SST record whole sectors. The
// strings after it go on with the next numbers, in Add and TryAdd alike.
TEST(Biff8SharedStrings, TheSstRecordEndsWithAFillerWhenAStringWouldRunOn) {
  for (const std::size_t before : {0u, 1u, 300u, 511u, 4000u}) {
    SCOPED_TRACE(before);
    auto files = std::make_shared<testing::MemoryFileSystem>();
    SharedStrings strings(files->OpenScratch("x").file);
    const std::string fits(7000, 'f'), runs_on(700, 'r');  // 8 + 3 + 7000 + 3 + 700 is past 7710
    EXPECT_EQ(strings.Add(fits, nullptr), 0u);
    EXPECT_EQ(strings.Add(runs_on, nullptr), 2u);  // 1 is the filler
    std::uint32_t index = 0;
    ASSERT_TRUE(strings.TryAdd("next", index));
    EXPECT_EQ(index, 3u);
    ASSERT_EQ(strings.FinishAligned(before, 0, 0), 0);
    OpenResult out = files->Open("out");
    {
      StreamOutput stream(*out.file, nullptr, before);
      ASSERT_EQ(strings.Write(stream, before, 3), 0);
      ASSERT_EQ(stream.Flush(), 0);
    }
    const auto records = testing::biff8::Records(files->Contents("out"));
    const auto read = testing::biff8::ReadSst(records);
    ASSERT_EQ(read.problems, std::vector<std::string>{});
    ASSERT_EQ(read.strings.size(), 5u);  // the texts, both fillers
    EXPECT_EQ(read.unique, 5u);
    EXPECT_EQ(read.strings[0], fits);
    EXPECT_LT(read.strings[1].size(), 512u);
    EXPECT_EQ(read.strings[1], std::string(read.strings[1].size(), ' '));
    EXPECT_EQ(read.strings[2], runs_on);
    EXPECT_EQ(read.strings[3], "next");
    EXPECT_EQ((before + 4 + records[0].body.size()) % 512, 0u);
    EXPECT_EQ(records[1].number, 0x003C);
    EXPECT_EQ(read.positions[2].second, 4u);  // the string that would have run on starts its record
  }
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

// TryAdd (the fast path of the calls) and Add find each other's strings, at
// every length the recent table keeps; a text that differs in any byte does not.
TEST(Biff8SharedStrings, TryAddAndAddShareStringsAtEveryLength) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  for (std::size_t n = 0; n <= 54; ++n) {
    SharedStrings strings(files->OpenScratch("x").file);  // a record with room for all of them
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7 + n) % 26);
    std::uint32_t fast = 0, again = 0;
    ASSERT_TRUE(strings.TryAdd(text, fast)) << n;
    EXPECT_EQ(strings.Add(text, nullptr), fast) << n;
    ASSERT_TRUE(strings.TryAdd(text, again)) << n;
    EXPECT_EQ(again, fast) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string other = text;
      other[at] = '#';
      std::uint32_t index = 0;
      ASSERT_TRUE(strings.TryAdd(other, index));
      EXPECT_NE(index, fast) << n << " " << at;
    }
    if (n == 54) continue;  // one more byte is past what the table keeps
    const std::optional<std::uint32_t> slow = strings.Add(text + "!", nullptr);
    std::uint32_t found = 0;
    ASSERT_TRUE(strings.TryAdd(text + "!", found));
    EXPECT_EQ(found, slow) << n;
  }
  SharedStrings strings(files->OpenScratch("x").file);
  std::uint32_t index = 0;
  EXPECT_FALSE(strings.TryAdd("caf\xC3\xA9", index));  // not ASCII: Add's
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
    const std::size_t count = t.read.strings.size();  // the texts, and a filler after the SST record's
    EXPECT_EQ(count, n + (t.records.size() > 2 ? 1 : 0)) << n;
    EXPECT_EQ(buckets, (count + per_bucket - 1) / per_bucket) << n;
    for (std::size_t b = 0; b < buckets; ++b) {
      EXPECT_EQ(testing::biff8::U32(ext.body, 2 + 8 * b), t.read.positions.at(b * per_bucket).first) << n;
      EXPECT_EQ(testing::biff8::U16(ext.body, 6 + 8 * b), t.read.positions.at(b * per_bucket).second) << n;
    }
  }
}

// The filler: in a CONTINUE record of its own, spaces enough that what precedes
// the table, the table, EXTSST and what follows reach a multiple of 512 and at
// least `at_least`; counted among the distinct strings, in EXTSST like any
// other (also where it starts a bucket, or makes EXTSST halve its entries).
TEST(Biff8SharedStrings, FinishAlignedPadsToASectorBoundary) {
  struct Case {
    std::size_t texts, before, after, at_least;
  };
  for (const Case c : {Case{0, 0, 0, 0}, Case{0, 1000, 77, 4096}, Case{5, 1300, 212, 0}, Case{8, 1300, 212, 0},
                       Case{1023, 999, 3, 0}, Case{1024, 999, 3, 0}, Case{3000, 1500, 700, 2000},
                       Case{2047, 1500, 700, 0}, Case{9, 512, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.texts) + " " + std::to_string(c.before) + " " + std::to_string(c.after));
    auto files = std::make_shared<testing::MemoryFileSystem>();
    SharedStrings strings(files->OpenScratch("x").file);
    for (std::size_t i = 0; i < c.texts; ++i) {
      ASSERT_TRUE(strings.Add("t" + std::to_string(i) + std::string(i % 300, 'e'), nullptr).has_value());
    }
    ASSERT_EQ(strings.FinishAligned(c.before, c.after, c.at_least), 0);
    const std::uint64_t end = c.before + strings.size() + strings.ExtSstSize() + c.after;
    EXPECT_EQ(end % 512, 0u);
    EXPECT_GE(end, c.at_least);
    OpenResult out = files->Open("out");
    {
      StreamOutput stream(*out.file, nullptr, c.before);
      ASSERT_EQ(strings.Write(stream, c.before, static_cast<std::uint32_t>(c.texts)), 0);
      ASSERT_EQ(stream.Flush(), 0);
      EXPECT_EQ(stream.offset() + c.after, end);
    }
    const auto records = testing::biff8::Records(files->Contents("out"));
    const auto read = testing::biff8::ReadSst(records);
    ASSERT_EQ(read.problems, std::vector<std::string>{});
    // The filler at the end, and one that ends the SST record when more records follow.
    const std::size_t fillers = records.size() > 3 ? 2 : 1;
    ASSERT_EQ(read.unique, c.texts + fillers);
    EXPECT_EQ(read.total, c.texts);
    ASSERT_EQ(read.strings.size(), c.texts + fillers);
    if (fillers == 2) {
      EXPECT_EQ((c.before + 4 + records[0].body.size()) % 512, 0u);
    }
    EXPECT_EQ(read.strings.back(), std::string(read.strings.back().size(), ' '));
    // As short as it can be: a sector less would miss the boundary or `at_least`.
    EXPECT_TRUE(read.strings.back().size() < 512 || end - 512 < c.at_least) << read.strings.back().size();
    EXPECT_EQ(records[records.size() - 2].number, 0x003C);
    EXPECT_EQ(read.positions.back().second, 4u);  // the filler starts its record
    const testing::biff8::Record& ext = records.back();
    const std::size_t per_bucket = testing::biff8::U16(ext.body, 0);
    const std::size_t buckets = (ext.body.size() - 2) / 8;
    EXPECT_LE(buckets, 128u);
    EXPECT_EQ(buckets, (c.texts + fillers + per_bucket - 1) / per_bucket);
    for (std::size_t b = 0; b < buckets; ++b) {
      EXPECT_EQ(testing::biff8::U32(ext.body, 2 + 8 * b), c.before + read.positions.at(b * per_bucket).first) << b;
      EXPECT_EQ(testing::biff8::U16(ext.body, 6 + 8 * b), read.positions.at(b * per_bucket).second) << b;
    }
  }
}

}  // namespace
}  // namespace folharo::biff8
