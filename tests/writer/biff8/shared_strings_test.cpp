// The shared-string table: strings laid out in the SST record and its
// CONTINUE records (a string's head never splits and brings its first
// character along; characters that run on start their CONTINUE record with
// the option byte; a UTF-16 character never splits), the same at the start of
// the SST record (after its counts) as at the start of a CONTINUE record; no
// strings at all; EXTSST's buckets; the index of the texts, exact within its
// budget; and strings dropped when no cell refers to them.

#include <gtest/gtest.h>

#include <algorithm>

#include "biff8/shared_strings.hpp"
#include "biff8/stream_output.hpp"
#include "biff8/string_index.hpp"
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

// Strings that fill the SST record to its last byte, then the first CONTINUE
// record, and put 8 bytes at the start of the second: what follows them
// stands at offset 8 of a CONTINUE record, as the first string stands after
// the counts in the SST record.
const std::vector<std::string> kLead = {std::string(8224 - 8 - 3, 'x'), std::string(8224 - 3, 'y'), "zzzzz"};
constexpr std::size_t kLeadRecords = 2;

void AddAll(SharedStrings& strings, const std::vector<std::string>& texts) {
  UnicodeText text(32767);
  for (const std::string& t : texts) {
    ASSERT_TRUE(text.Encode(t));
    const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::uint32_t index = 0;
    ASSERT_EQ(strings.Add(t, ascii ? nullptr : &text, index), 0);
  }
}

// Writes the table at stream position `at`; the size counted during the calls
// is the size written.
Table WriteTable(testing::MemoryFileSystem& files, SharedStrings& strings, std::uint64_t at, std::uint32_t total) {
  OpenResult out = files.Open("out");
  {
    StreamOutput stream(*out.file, nullptr, at);
    EXPECT_EQ(strings.Write(stream, at, total), 0);
    EXPECT_EQ(stream.Flush(), 0);
    EXPECT_EQ(stream.offset(), at + strings.size() + strings.ext_sst_size());
  }
  Table table;
  table.records = testing::biff8::Records(files.Contents("out"));
  for (testing::biff8::Record& r : table.records) r.offset += at;
  table.read = testing::biff8::ReadSst(table.records);
  EXPECT_EQ(table.read.problems, std::vector<std::string>{});
  return table;
}

// Adds the texts (after kLead, with `in_continue`) and writes the table. With
// `in_continue` the records and strings of kLead are left out of the result:
// its first record is the CONTINUE record whose first 8 bytes are kLead's last
// string.
Table Build(const std::vector<std::string>& texts, bool in_continue = false) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  std::vector<std::string> all = in_continue ? kLead : std::vector<std::string>{};
  all.insert(all.end(), texts.begin(), texts.end());
  AddAll(strings, all);
  Table table = WriteTable(*files, strings, 0, static_cast<std::uint32_t>(all.size()));
  EXPECT_EQ(table.read.strings, all);
  EXPECT_EQ(table.records.at(0).number, 0x00FC);
  if (in_continue) {
    // Strings that end exactly at a record's end: the next starts the next record.
    EXPECT_EQ(table.records.at(0).body.size(), 8224u);
    EXPECT_EQ(table.records.at(1).body.size(), 8224u);
    EXPECT_EQ(table.read.positions.at(1).second, 4u);
    EXPECT_EQ(Bytes(table.records.at(2).body.begin(), table.records.at(2).body.begin() + 8), Hex("05 00 00 7a 7a 7a 7a 7a"));
    table.records.erase(table.records.begin(), table.records.begin() + kLeadRecords);
    table.read.strings.erase(table.read.strings.begin(), table.read.strings.begin() + static_cast<std::ptrdiff_t>(kLead.size()));
  }
  return table;
}

// The layout is the same after the SST's counts and after 8 bytes of a
// CONTINUE record; the record that holds the texts' start is record 0.
class Biff8SstLayout : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(AtTheStartOfEitherRecord, Biff8SstLayout, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InAContinueRecord" : "InTheSstRecord"; });

TEST_P(Biff8SstLayout, AHeadThatWouldSplitStartsTheNextRecord) {
  // 8 bytes + 3 + 8211 leave 2 bytes: too few for the next head.
  for (std::size_t first : {8211u, 8210u}) {  // 2 and 3 bytes left: a head alone would fit in 3
    const Table t = Build({std::string(first, 'a'), "xyz"}, GetParam());
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0].body.size(), 8 + 3 + first);
    EXPECT_EQ(t.records[1].number, 0x003C);
    EXPECT_EQ(t.records[1].body, Hex("03 00 00 78 79 7a"));
  }
}

TEST_P(Biff8SstLayout, CharactersRunOnWithTheOptionByteAgain) {
  // One-byte characters fill the record to its last byte, then go on.
  Table t = Build({std::string(8213 + 5, 'b')}, GetParam());
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.records[1].body, Hex("00 62 62 62 62 62"));

  // A UTF-16 string with one byte left in the record: the character goes whole to the next.
  const std::string wide = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                           "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";  // ten euro signs
  t = Build({std::string(8201, 'c'), wide}, GetParam());
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8223u);  // 8 + 3 + 8201 + 3 + 4 characters x 2
  EXPECT_EQ(t.records[1].body, Hex("01 ac 20 ac 20 ac 20 ac 20 ac 20 ac 20"));
}

TEST_P(Biff8SstLayout, ASurrogatePairNeverSplits) {
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, the code units D834 DD1E
  // 8 bytes + 3 + 8206 + 3 leave 4 bytes: two code units, the euro sign
  // and the first half of a pair, which goes on with its second half.
  const std::string text = "\xE2\x82\xAC" + clef + clef;
  Table t = Build({std::string(8206, 'c'), text}, GetParam());
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8222u);
  EXPECT_EQ(t.records[1].body, Hex("01 34 d8 1e dd 34 d8 1e dd"));
  // A string whose first character is a pair, with room for one code unit only:
  // its head goes to the CONTINUE record with the whole pair.
  t = Build({std::string(8208, 'c'), clef}, GetParam());
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8 + 3 + 8208u);
  EXPECT_EQ(t.records[1].body, Hex("02 00 01 34 d8 1e dd"));
}

TEST_P(Biff8SstLayout, TheLongestTexts) {
  // One byte a character: 8213 in the first record, then 8223 a CONTINUE after its option byte.
  Table t = Build({std::string(32767, 'd')}, GetParam());
  ASSERT_EQ(t.records.size(), 5u);  // 4 CONTINUE, EXTSST
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.records[1].body.size(), 8224u);
  EXPECT_EQ(t.records[3].body.size(), 1 + 32767 - 8213 - 2 * 8223u);
  // UTF-16: 4106 characters in the first record (one byte left over), 4111 a CONTINUE.
  std::string wide;
  for (int i = 0; i < 32767; ++i) wide += "\xCE\xB1";  // α
  t = Build({wide}, GetParam());
  ASSERT_EQ(t.records.size(), 9u);  // 8 CONTINUE, EXTSST
  EXPECT_EQ(t.records[0].body.size(), 8223u);
  EXPECT_EQ(t.records[1].body.size(), 8223u);
  EXPECT_EQ(t.records[7].body.size(), 1 + 2 * (32767 - 4106 - 6 * 4111u));
}

// A first string too long for the SST record starts in it all the same and
// runs on; a table without strings is the SST record of its two counts alone.
TEST(Biff8SharedStrings, TheFirstStringStartsInTheSstRecord) {
  const Table t = Build({std::string(9000, 'f'), "next"});
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].body.size(), 8224u);
  EXPECT_EQ(t.read.positions.at(0), (std::pair<std::size_t, std::size_t>{12, 12}));
  EXPECT_EQ(t.records[1].body.size(), 1 + 9000 - 8213 + 3 + 4u);

  const Table none = Build({});
  ASSERT_EQ(none.records.size(), 2u);
  EXPECT_EQ(none.records[0].body, Hex("00 00 00 00 00 00 00 00"));
  EXPECT_EQ(none.records[1].number, 0x00FF);
  EXPECT_EQ(none.records[1].body, Hex("08 00"));
}

// EXTSST: at least 8 strings a bucket and at most 128 buckets (past the
// 16-bit field's 65,535, more), each entry where its bucket's first string stands.
TEST(Biff8SharedStrings, ExtSstBuckets) {
  EXPECT_EQ(StringsPerBucket(0), 8u);
  EXPECT_EQ(StringsPerBucket(1024), 8u);
  EXPECT_EQ(StringsPerBucket(1025), 9u);
  EXPECT_EQ(StringsPerBucket(4194304), 32768u);
  EXPECT_EQ(StringsPerBucket(4194305), 32769u);
  EXPECT_EQ(StringsPerBucket(5570562), 43521u);
  EXPECT_EQ(StringsPerBucket(8388480), 65535u);
  EXPECT_EQ(StringsPerBucket(16777216), 65535u);
  EXPECT_EQ(ExtSstSize(16777216), 4 + 2 + 8 * 257u);  // still within one record
  for (std::size_t n : {1u, 8u, 9u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(n);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < n; ++i) texts.push_back("t" + std::to_string(i) + std::string(i % 300, 'e'));
    auto files = std::make_shared<testing::MemoryFileSystem>();
    SharedStrings strings(files->OpenScratch("x").file);
    AddAll(strings, texts);
    const Table t = WriteTable(*files, strings, 777, static_cast<std::uint32_t>(n));
    const testing::biff8::Record& ext = t.records.back();
    ASSERT_EQ(ext.number, 0x00FF);
    const std::size_t per_bucket = testing::biff8::U16(ext.body, 0);
    EXPECT_EQ(per_bucket, std::max<std::size_t>(8, (n + 127) / 128));
    const std::size_t buckets = (ext.body.size() - 2) / 8;
    EXPECT_EQ(buckets, (n + per_bucket - 1) / per_bucket);
    for (std::size_t b = 0; b < buckets; ++b) {
      EXPECT_EQ(testing::biff8::U32(ext.body, 2 + 8 * b), t.read.positions.at(b * per_bucket).first) << b;
      EXPECT_EQ(testing::biff8::U16(ext.body, 6 + 8 * b), t.read.positions.at(b * per_bucket).second) << b;
    }
  }
}

// Past 4,194,304 strings the bucket size no longer fits the powers of two a
// 16-bit field can double to: it is the count over 128, rounded up.
TEST(Biff8SharedStrings, MoreThan4194304Strings) {
  constexpr std::uint32_t kStrings = 4194304 + 3;
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  for (std::uint32_t i = 0; i < kStrings; ++i) {
    std::uint32_t index = 0;
    ASSERT_EQ(strings.Add(std::to_string(i), nullptr, index), 0);
    ASSERT_EQ(index, i);
  }
  const Table t = WriteTable(*files, strings, 0, kStrings);
  EXPECT_EQ(t.read.unique, kStrings);
  ASSERT_EQ(t.read.strings.size(), kStrings);
  EXPECT_EQ(t.read.strings.back(), std::to_string(kStrings - 1));
  const testing::biff8::Record& ext = t.records.back();
  ASSERT_EQ(ext.number, 0x00FF);
  EXPECT_EQ(testing::biff8::U16(ext.body, 0), 32769u);
  ASSERT_EQ(ext.body.size(), 2 + 8 * 128u);
  EXPECT_EQ(testing::biff8::U32(ext.body, 2 + 8 * 127), t.read.positions.at(127 * 32769).first);
}

// Every repeated text shares its string, however many texts came between;
// texts that differ only in case or in form do not.
TEST(Biff8SharedStrings, RepeatedTextsShareOneStringHoweverFarApart) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  const std::string longest(32767, 'L');
  UnicodeText euro(32767), wide(32767);
  ASSERT_TRUE(euro.Encode("\xE2\x82\xAC"));
  std::string alphas;
  for (int i = 0; i < 32767; ++i) alphas += "\xCE\xB1";  // the longest text of two-byte characters
  ASSERT_TRUE(wide.Encode(alphas));
  const struct {
    std::string utf8;
    const UnicodeText* encoded;
    std::uint32_t index;
  } calls[] = {{"north", nullptr, 0},      {"south", nullptr, 1},        {"north", nullptr, 0},
               {"", nullptr, 2},           {"", nullptr, 2},             {longest, nullptr, 3},
               {longest, nullptr, 3},      {"\xE2\x82\xAC", &euro, 4},   {"\xE2\x82\xAC", &euro, 4},
               {alphas, &wide, 5},         {alphas, &wide, 5},           {"nortH", nullptr, 6},
               {std::string(32766, 'L'), nullptr, 7}};
  for (const auto& call : calls) {
    std::uint32_t index = 99;
    ASSERT_EQ(strings.Add(call.utf8, call.encoded, index), 0);
    EXPECT_EQ(index, call.index) << call.utf8.substr(0, 10) << " " << call.utf8.size();
  }
  // 25,000 other texts (within the default budget), then every text again, the last first.
  constexpr std::uint32_t kTexts = 25000;
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < kTexts; ++i) texts.push_back("text " + std::to_string(i * 7919 % 100003));
  AddAll(strings, texts);
  for (std::size_t i = texts.size(); i-- > 0;) {
    std::uint32_t index = 0;
    ASSERT_EQ(strings.Add(texts[i], nullptr, index), 0);
    ASSERT_EQ(index, 8 + i) << texts[i];
  }
  for (const auto& call : calls) {
    std::uint32_t index = 99;
    ASSERT_EQ(strings.Add(call.utf8, call.encoded, index), 0);
    EXPECT_EQ(index, call.index) << call.utf8.substr(0, 10) << " " << call.utf8.size();
  }
  EXPECT_EQ(strings.unique_count(), 8 + kTexts);
}

// Texts of every length find their string; a text that differs in any byte
// (or in its length) does not. A text too long for a cell is never noted.
TEST(Biff8StringIndex, FindsTextsOfEveryLengthAndNoOther) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {255, 256, 4096, 32767, 3 * 32767});
  for (std::size_t n : lengths) {
    StringIndex index;
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7 + n) % 26);
    std::uint32_t string = 41;
    EXPECT_FALSE(index.FindOrNote(text, string)) << n;
    string = 0;
    ASSERT_TRUE(index.FindOrNote(text, string)) << n;
    EXPECT_EQ(string, 41u);
    std::vector<std::size_t> changed;
    for (std::size_t at = 0; at < std::min<std::size_t>(n, 40); ++at) changed.push_back(at);
    if (n > 40) changed.insert(changed.end(), {n / 2, n - 9, n - 8, n - 1});
    for (std::size_t at : changed) {
      StringIndex holding_text;
      string = 41;
      holding_text.FindOrNote(text, string);
      std::string other = text;
      other[at] = '#';
      string = 7;
      EXPECT_FALSE(holding_text.FindOrNote(other, string)) << n << " " << at;  // noted as string 7
      EXPECT_EQ(string, 7u);
      string = 0;
      EXPECT_TRUE(holding_text.FindOrNote(other, string)) << n << " " << at;
      EXPECT_EQ(string, 7u);
    }
    string = 8;
    EXPECT_FALSE(index.FindOrNote(text + "a", string)) << n;
    if (n > 0) {
      EXPECT_FALSE(index.FindOrNote(std::string_view(text).substr(1), string)) << n;
    }
    string = 0;
    ASSERT_TRUE(index.FindOrNote(text, string)) << n;
    EXPECT_EQ(string, 41u);
  }
  StringIndex index;
  std::uint32_t string = 1;
  const std::string too_long(StringIndex::kBlockSize, 'x');
  EXPECT_FALSE(index.FindOrNote(too_long, string));
  EXPECT_FALSE(index.FindOrNote(too_long, string));  // never noted
  EXPECT_FALSE(index.full());
  EXPECT_FALSE(index.FindOrNote("gone", string));
  index.Release();
  EXPECT_FALSE(index.FindOrNote("gone", string));
  EXPECT_EQ(index.held_bytes(), 0u);
}

// Among 400,000 texts some pairs have equal 32-bit hashes (about 19 pairs are
// to be expected): each text still finds its own string only.
TEST(Biff8StringIndex, TextsOfEqualHashesKeepTheirOwnStrings) {
  constexpr std::uint32_t kTexts = 400000;
  StringIndex index(64 * 1024 * 1024);
  for (std::uint32_t i = 0; i < kTexts; ++i) {
    std::uint32_t string = i;
    ASSERT_FALSE(index.FindOrNote("k" + std::to_string(i), string)) << i;
  }
  ASSERT_FALSE(index.full());
  for (std::uint32_t i = 0; i < kTexts; ++i) {
    std::uint32_t string = kTexts;
    ASSERT_TRUE(index.FindOrNote("k" + std::to_string(i), string)) << i;
    ASSERT_EQ(string, i);
  }
}

// The memory never goes past the budget. Past it, the texts noted before
// still find their strings, and no new text is noted, however short.
TEST(Biff8StringIndex, PastItsBudgetOnlyTheTextsNotedBeforeAreFound) {
  const std::size_t budgets[] = {0, 200 * 1024, 600 * 1024, StringIndex::kDefaultBudget};
  for (std::size_t budget : budgets) {
    SCOPED_TRACE(budget);
    StringIndex index(budget);
    std::uint32_t noted = 0;  // before the first text that did not fit
    for (;; ++noted) {
      ASSERT_LT(noted, 1000000u);
      std::uint32_t string = noted;
      ASSERT_FALSE(index.FindOrNote("text " + std::to_string(noted), string));
      ASSERT_LE(index.held_bytes(), budget);
      if (index.full()) break;
    }
    EXPECT_GE(noted, budget / 256) << "too few texts noted";
    if (budget == StringIndex::kDefaultBudget) {
      EXPECT_GT(noted, 20000u);
    }
    for (std::uint32_t i = 0; i < noted; ++i) {
      std::uint32_t string = 0;
      ASSERT_TRUE(index.FindOrNote("text " + std::to_string(i), string)) << i;
      ASSERT_EQ(string, i);
    }
    for (const std::string& text : {"text " + std::to_string(noted), std::string("x"), std::string()}) {
      std::uint32_t string = 5;
      EXPECT_FALSE(index.FindOrNote(text, string)) << text;
      EXPECT_FALSE(index.FindOrNote(text, string)) << text;
    }
    EXPECT_LE(index.held_bytes(), budget);
  }
}

// Through the shared strings: a text repeated after the budget was reached
// gets a string of its own each time, one that came before shares.
TEST(Biff8SharedStrings, PastTheIndexBudgetNewTextsGetStringsOfTheirOwn) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file, 300 * 1024);
  constexpr std::uint32_t kTexts = 30000;
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < kTexts; ++i) texts.push_back("t" + std::to_string(i));
  AddAll(strings, texts);
  std::uint32_t shared = 0;
  for (std::uint32_t i = 0; i < kTexts; ++i) {
    std::uint32_t index = 0;
    ASSERT_EQ(strings.Add(texts[i], nullptr, index), 0);
    if (index == i) {
      ASSERT_EQ(shared, i) << "the texts that share are the first ones";
      ++shared;
    } else {
      ASSERT_EQ(index, kTexts + i - shared);
    }
  }
  EXPECT_GT(shared, 1000u);
  EXPECT_LT(shared, kTexts);
  EXPECT_EQ(strings.unique_count(), 2 * kTexts - shared);
  const Table t = WriteTable(*files, strings, 0, 2 * kTexts);
  ASSERT_EQ(t.read.strings.size(), 2 * kTexts - shared);
  EXPECT_EQ(t.read.strings[kTexts], texts[shared]);  // the first text stored twice
  EXPECT_EQ(t.read.strings.back(), texts.back());
}

// A dropped string is forgotten: its text comes back as a new string, which
// later repeats share; the other texts keep theirs.
TEST(Biff8SharedStrings, DroppedStringsAreNotReused) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  AddAll(strings, {"a", "b", "c", "d"});
  std::vector<std::uint64_t> dropped(1, 0b1010);  // b and d
  strings.ForgetDropped(dropped);
  const std::pair<std::string, std::uint32_t> calls[] = {{"a", 0}, {"b", 4}, {"c", 2}, {"b", 4}, {"d", 5}, {"d", 5}};
  for (const auto& [text, expected] : calls) {
    std::uint32_t index = 99;
    ASSERT_EQ(strings.Add(text, nullptr, index), 0);
    EXPECT_EQ(index, expected) << text;
  }
  dropped.assign(1, 0b110000);  // the new b and d; the old ones stay dropped
  strings.ForgetDropped(dropped);
  for (const auto& [text, expected] : {std::pair<std::string, std::uint32_t>{"b", 6}, {"a", 0}, {"d", 7}}) {
    std::uint32_t index = 99;
    ASSERT_EQ(strings.Add(text, nullptr, index), 0);
    EXPECT_EQ(index, expected) << text;
  }
}

// Keep: the strings no cell refers to are dropped, the others keep their
// order under new numbers, and the size counted again is the size written.
TEST(Biff8SharedStrings, StringsWithoutACellAreDropped) {
  const std::vector<std::string> texts = {"a", std::string(8300, 'b'), "c", "\xCE\xB1\xCE\xB2", "e", std::string(8000, 'f'), "g"};
  const std::vector<bool> keep = {true, false, true, true, false, true, false};
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  AddAll(strings, texts);
  ReferencedStrings referenced(static_cast<std::uint32_t>(texts.size()));
  for (std::uint32_t i = 0; i < keep.size(); ++i) {
    if (keep[i]) referenced.Mark(i);
  }
  referenced.Mark(100);  // no string of the table: nothing
  referenced.Rank();
  EXPECT_FALSE(referenced.all());
  ASSERT_EQ(referenced.count(), 4u);
  EXPECT_EQ(referenced.NewIndex(0), 0u);
  EXPECT_EQ(referenced.NewIndex(2), 1u);
  EXPECT_EQ(referenced.NewIndex(3), 2u);
  EXPECT_EQ(referenced.NewIndex(5), 3u);
  ASSERT_EQ(strings.Keep(referenced), 0);
  EXPECT_EQ(strings.unique_count(), 4u);
  const Table t = WriteTable(*files, strings, 100, 9);
  EXPECT_EQ(t.read.unique, 4u);
  EXPECT_EQ(t.read.total, 9u);
  EXPECT_EQ(t.read.strings, (std::vector<std::string>{"a", "c", "\xCE\xB1\xCE\xB2", std::string(8000, 'f')}));
}

// Ranks over many words of 64 strings.
TEST(Biff8ReferencedStrings, NumbersTheMarkedStringsInOrder) {
  ReferencedStrings referenced(1000);
  std::vector<std::uint32_t> marked;
  for (std::uint32_t i = 0; i < 1000; i += 1 + i % 5) {
    referenced.Mark(i);
    marked.push_back(i);
  }
  referenced.Rank();
  ASSERT_EQ(referenced.count(), marked.size());
  for (std::uint32_t k = 0; k < marked.size(); ++k) {
    EXPECT_TRUE(referenced.Has(marked[k]));
    EXPECT_EQ(referenced.NewIndex(marked[k]), k);
  }
  EXPECT_FALSE(referenced.Has(2));
  EXPECT_FALSE(referenced.Has(1000));
  ReferencedStrings full(70);
  for (std::uint32_t i = 0; i < 70; ++i) full.Mark(i);
  full.Rank();
  EXPECT_TRUE(full.all());
}

TEST(Biff8SharedStrings, AScratchFailureIsKept) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  SharedStrings strings(files->OpenScratch("x").file);
  files->FailWrite(1, error::kDiskFull);
  std::uint32_t index = 0;
  std::int16_t e = 0;
  // The buffer goes to the file once it is full: about 256 KB of strings.
  for (int i = 0; i < 100000 && e == 0; ++i) e = strings.Add("string " + std::to_string(i), nullptr, index);
  EXPECT_EQ(e, error::kDiskFull);
  EXPECT_EQ(strings.Add("later", nullptr, index), error::kDiskFull);
  EXPECT_EQ(strings.failure(), error::kDiskFull);
}

}  // namespace
}  // namespace folharo::biff8
