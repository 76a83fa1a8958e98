// The compound file around one stream: header, FAT, DIFAT and directory, for
// streams from the smallest to past 109 FAT sectors, laid out front to back
// with no free sector inside the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cfb/compound_file.hpp"
#include "support/bytes.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

using cfb::AllocationFor;
using cfb::CompoundFile;
using cfb::Sector;

// Assembles the value lowest byte first, so the result does not depend on the byte order of the
// host. Each byte is widened to 32 bits before its shift, because a byte promoted to int and
// shifted by 24 could reach the sign bit. The caller keeps at + 3 inside the span.
std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
         (std::uint32_t{bytes[at + 3]} << 24);
}

Bytes Repeat(const Bytes& unit, std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

TEST(CompoundFile, HeaderAndFatOfA4096ByteStream) {
  // 4096 bytes fill sectors 0 to 7, the FAT takes sector 8 and the directory sector 9. With the
  // 512 bytes of the header that makes 11 * 512 = 5632.
  const auto file = CompoundFile::ForStream("Workbook", 4096);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->stream_sectors(), 8u);
  EXPECT_EQ(file->file_length(), 5632u);

  // The fields that depend on the layout are the FAT count 1 at 0x2C, the directory sector 9 at
  // 0x30, and an empty DIFAT chain at 0x44 (FFFFFFFE) with count 0 at 0x48. The first of the 109
  // FAT slots names sector 8 and the other 108 stay FFFFFFFF.
  const Sector header = file->Header();
  EXPECT_EQ(Bytes(header.begin(), header.end()),
            Concat({Hex("d0 cf 11 e0 a1 b1 1a e1 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 00 00 3e 00 03 00 fe ff 09 00"
                        "06 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"
                        "09 00 00 00 00 00 00 00 00 10 00 00 fe ff ff ff"
                        "00 00 00 00 fe ff ff ff 00 00 00 00"),
                    Hex("08 00 00 00"), Repeat(Hex("ff ff ff ff"), 108)}));

  // Entry i holds the successor of sector i: 0 to 6 point one further and 7 ends the stream's
  // chain with FFFFFFFE. Entry 8 marks the FAT itself with FFFFFFFD, and entry 9 ends the
  // one-sector directory chain. The remaining 128 - 10 = 118 entries lie past the end of the file.
  const Sector fat = file->TailSector(0);
  EXPECT_EQ(Bytes(fat.begin(), fat.end()),
            Concat({Hex("01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00"),
                    Hex("fe ff ff ff fd ff ff ff fe ff ff ff"), Repeat(Hex("ff ff ff ff"), 118)}));
}

TEST(CompoundFile, DirectoryOfRootEntryAndWorkbook) {
  const auto file = CompoundFile::ForStream("Workbook", 5000);
  ASSERT_TRUE(file.has_value());
  // 5000 bytes still need just one FAT sector, so tail sector 0 is the FAT and tail sector 1 the
  // directory.
  const Sector directory = file->TailSector(1);
  // Builds a 128-byte entry from a name padded with zeros to 64 bytes and the 64 bytes of fields
  // after it, so four entries fill a sector.
  auto entry = [](const char* name_hex, const char* rest) {
    Bytes bytes = Hex(name_hex);
    bytes.resize(64);
    bytes = Concat({bytes, Hex(rest)});
    return bytes;
  };
  // The name length counts bytes with the terminating NUL: 11 units give 0x16. The child link 1
  // leads to the stream's entry. With no mini stream, the start is FFFFFFFE and the size 0.
  const Bytes root = entry("52 00 6f 00 6f 00 74 00 20 00 45 00 6e 00 74 00 72 00 79 00",
                           "16 00 05 01 ff ff ff ff ff ff ff ff 01 00 00 00"
                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                           "fe ff ff ff 00 00 00 00 00 00 00 00");
  // The stream starts at sector 0, and its size field holds the exact length, 0x1388 = 5000, not
  // the 5120 bytes of its ten sectors.
  const Bytes workbook = entry("57 00 6f 00 72 00 6b 00 62 00 6f 00 6f 00 6b 00",
                               "12 00 02 01 ff ff ff ff ff ff ff ff ff ff ff ff"
                               "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                               "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                               "00 00 00 00 88 13 00 00 00 00 00 00");
  Bytes unused(128, 0);
  // An unused entry is zero except for its left, right and child links, three 32-bit fields that
  // hold FFFFFFFF for no entry.
  std::fill(unused.begin() + 0x44, unused.begin() + 0x50, 0xFF);
  EXPECT_EQ(Bytes(directory.begin(), directory.end()), Concat({root, workbook, unused, unused}));
}

// The FAT must also cover its own sectors, the DIFAT and the directory, so the counts depend on
// each other. For 126 stream sectors, 126 + 1 + 1 = 128 just fits one FAT sector; 127 would need
// 129 entries and so takes two.
TEST(CompoundFile, FatAndDifatCountsAtTheirBoundaries) {
  const struct {
    std::uint32_t stream_sectors;
    std::uint32_t fat;
    std::uint32_t difat;
  } cases[] = {
      {8, 1, 0},
      {126, 1, 0},          // 126 + FAT + directory fill one FAT sector
      {127, 2, 0},
      {13842, 109, 0},      // the most the header's 109 FAT slots cover
      {13843, 110, 1},      // one more: the first DIFAT sector
      {13844, 110, 1},
      {29970, 236, 1},      // 109 + 127 FAT sectors: one DIFAT sector full
      {29971, 237, 2},      // the next FAT sector needs a second DIFAT sector
      {4194304, 33029, 260},  // a 2 GB stream
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllocationFor(c.stream_sectors), (cfb::AllocationCounts{c.fat, c.difat})) << c.stream_sectors;
    // Minimal: one FAT sector fewer cannot cover the file.
    const std::uint32_t fewer = c.fat - 1;
    // Rounds up the division by 127, the FAT sectors one DIFAT sector can list. Up to 109 the
    // header's own slots suffice, and the test also keeps the unsigned subtraction from wrapping.
    const std::uint32_t fewer_difat = fewer > 109 ? (fewer - 109 + 126) / 127 : 0;
    // For 13843 stream sectors, 109 FAT sectors give 13952 entries, but the file would need 13843
    // + 109 + 0 + 1 = 13953.
    EXPECT_LT(128ull * fewer, std::uint64_t{c.stream_sectors} + fewer + fewer_difat + 1) << c.stream_sectors;
  }
}

// Compound files keep streams below 4096 bytes in a mini stream, which this layout does not have,
// so shorter lengths are refused. The upper limit of 2^31 bytes is itself accepted.
TEST(CompoundFile, StreamLengthsOutsideTheContainerAreRefused) {
  const struct {
    std::uint64_t length;
    bool accepted;
  } cases[] = {{0, false}, {4095, false}, {4096, true}, {4097, true}, {std::uint64_t{1} << 31, true},
               {(std::uint64_t{1} << 31) + 1, false}};
  for (const auto& c : cases) EXPECT_EQ(CompoundFile::ForStream("Workbook", c.length).has_value(), c.accepted) << c.length;
  // A short stream has to be raised to 4096 before ForStream accepts it; from there on the length
  // stays as it is and is not rounded up to a whole sector.
  EXPECT_EQ(cfb::PaddedStreamLength(0), 4096u);
  EXPECT_EQ(cfb::PaddedStreamLength(4095), 4096u);
  EXPECT_EQ(cfb::PaddedStreamLength(4097), 4097u);
}

// Follows the file's own tables the way a reader does, from the header, and
// checks that every sector is accounted for exactly once, none free, and that
// the stream's chain goes through sectors 0..S-1 in order.
void CheckTables(const CompoundFile& file) {
  const Sector header = file.Header();
  const std::uint32_t fat_count = Read32(header, 0x2C);
  const std::uint32_t difat_count = Read32(header, 0x48);
  std::vector<std::uint32_t> fat_sectors;
  // The header lists at most the first 109 FAT sectors; the DIFAT chain below appends the others
  // in order.
  for (std::uint32_t k = 0; k < std::min<std::uint32_t>(fat_count, 109); ++k) fat_sectors.push_back(Read32(header, 0x4C + 4 * k));
  for (std::uint32_t k = fat_count; k < 109; ++k) ASSERT_EQ(Read32(header, 0x4C + 4 * k), 0xFFFFFFFFu);
  const std::uint32_t s = file.stream_sectors();
  // The tables hold sector numbers counted from the start of the file, while TailSector counts
  // from the first sector after the stream. The argument must be at least s, or the unsigned
  // subtraction wraps.
  auto tail = [&](std::uint32_t sector) { return file.TailSector(sector - s); };
  std::uint32_t difat = Read32(header, 0x44);
  std::vector<std::uint32_t> difat_sectors;
  while (difat != 0xFFFFFFFE) {
    // Bounds the walk, so a chain that loops fails here instead of running forever.
    ASSERT_LT(difat_sectors.size(), difat_count) << "DIFAT chain longer than its count";
    difat_sectors.push_back(difat);
    const Sector sector = tail(difat);
    // A DIFAT sector has 127 slots for FAT sectors; its last four bytes, at 508, name the next
    // DIFAT sector.
    for (std::uint32_t i = 0; i < 127; ++i) {
      const std::uint32_t entry = Read32(sector, 4 * i);
      if (fat_sectors.size() < fat_count) {
        fat_sectors.push_back(entry);
      } else {
        ASSERT_EQ(entry, 0xFFFFFFFFu) << "a DIFAT slot past the last FAT sector";
      }
    }
    difat = Read32(sector, 508);
  }
  ASSERT_EQ(difat_sectors.size(), difat_count);
  ASSERT_EQ(fat_sectors.size(), fat_count);
  std::vector<std::uint32_t> fat;
  // Joining the FAT sectors in the order they are listed makes fat[i] the entry of sector i. A
  // wrong order in the header or the DIFAT would show up as a broken chain below.
  for (const std::uint32_t at : fat_sectors) {
    const Sector sector = tail(at);
    for (std::uint32_t i = 0; i < 128; ++i) fat.push_back(Read32(sector, 4 * i));
  }
  const std::uint32_t total = s + fat_count + difat_count + 1;
  ASSERT_GE(fat.size(), total);
  // The stream's chain from its directory entry covers exactly the sectors its
  // length needs, run after run.
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < s; ++i) expected.push_back(i);
  const std::uint32_t directory_at = Read32(header, 0x30);
  // The stream is the second directory entry, 128 bytes in, and its first sector number is at 0x74
  // of that entry.
  std::uint32_t at = Read32(tail(directory_at), 128 + 0x74);
  std::uint32_t chain = 0;
  while (at != 0xFFFFFFFE) {
    // The limits on at and chain are checked before either is used as an index, and the limit on
    // chain also ends the walk if the FAT entries form a loop.
    ASSERT_LT(at, total);
    ASSERT_LT(chain, expected.size());
    ASSERT_EQ(at, expected[chain]) << "stream sector " << chain;
    ++chain;
    ASSERT_LE(chain, s);
    at = fat[at];
  }
  // Rounds up to whole sectors: 4097 bytes need (4097 + 511) / 512 = 9.
  EXPECT_EQ(chain, (file.stream_length() + 511) / 512);
  // No sector inside the file is free.
  for (std::uint32_t i = 0; i < total; ++i) EXPECT_NE(fat[i], 0xFFFFFFFFu) << "sector " << i;
  // FAT and DIFAT sectors belong to no chain in the FAT; their entries carry the markers FFFFFFFD
  // and FFFFFFFC instead of a successor.
  for (const std::uint32_t f : fat_sectors) EXPECT_EQ(fat[f], 0xFFFFFFFDu);
  for (const std::uint32_t d : difat_sectors) EXPECT_EQ(fat[d], 0xFFFFFFFCu);
  const std::uint32_t directory = Read32(header, 0x30);
  EXPECT_EQ(fat[directory], 0xFFFFFFFEu);
  // The last FAT sector is usually not full, and its entries past the end of the file must read as
  // free.
  for (std::size_t i = total; i < fat.size(); ++i) ASSERT_EQ(fat[i], 0xFFFFFFFFu) << "entry " << i;
  EXPECT_EQ(Read32(tail(directory), 128 + 0x78), file.stream_length());
}

TEST(CompoundFile, TablesAreConsistentAroundEveryBoundary) {
  // The lengths sit on both sides of the points where a table grows. 13842 * 512 + 1 spills a
  // single byte into sector 13843 and so brings in the first DIFAT sector, while 29971 * 512 - 7
  // leaves the last sector partly filled without changing the sector count.
  for (const std::uint64_t length :
       {std::uint64_t{4096}, std::uint64_t{4097}, std::uint64_t{126 * 512}, std::uint64_t{127 * 512},
        std::uint64_t{13842 * 512}, std::uint64_t{13842 * 512 + 1}, std::uint64_t{29970 * 512},
        std::uint64_t{29971 * 512}, std::uint64_t{29971 * 512 - 7}, std::uint64_t{1} << 31}) {
    SCOPED_TRACE(length);
    const auto file = CompoundFile::ForStream("Workbook", length);
    ASSERT_TRUE(file.has_value());
    CheckTables(*file);
  }
}

// The directory names the stream as given: up to 31 ASCII characters.
TEST(CompoundFile, TheStreamHasTheNameItIsGiven) {
  const auto file = CompoundFile::ForStream("Book", 4096);
  ASSERT_TRUE(file.has_value());
  const Sector directory = file->TailSector(1);
  // The ten bytes are the four characters and the terminating NUL as 16-bit units, which is also
  // the name length checked next.
  EXPECT_EQ(Bytes(directory.begin() + 128, directory.begin() + 128 + 10), Hex("42 00 6f 00 6f 00 6b 00 00 00"));
  // The length field has 16 bits; the mask drops the type and colour bytes that follow it.
  EXPECT_EQ(Read32(directory, 128 + 0x40) & 0xFFFF, 10u);
  // The 64-byte name field holds 32 units, and one of them is the NUL, so 31 characters fit and 32
  // do not.
  EXPECT_TRUE(CompoundFile::ForStream(std::string(31, 'n'), 4096).has_value());
  EXPECT_FALSE(CompoundFile::ForStream(std::string(32, 'n'), 4096).has_value());
  EXPECT_FALSE(CompoundFile::ForStream("", 4096).has_value());
  EXPECT_FALSE(CompoundFile::ForStream("Caf\xC3\xA9", 4096).has_value());
}

TEST(CompoundFile, TheSecondDifatSectorContinuesTheFirst) {
  const auto file = CompoundFile::ForStream("Workbook", 29971 * 512);  // 237 FAT sectors, 2 DIFAT sectors
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->difat_sectors(), 2u);
  const std::uint32_t s = 29971;
  const Sector header = file->Header();
  EXPECT_EQ(Read32(header, 0x44), s + 237);  // the first DIFAT sector follows the FAT
  // The header lists FAT sectors 0 to 108, so this sector starts at number 109, and its 127th slot
  // holds 109 + 126 = 235. The link at 508 leads to the second DIFAT sector.
  const Sector first = file->TailSector(237);
  EXPECT_EQ(Read32(first, 0), s + 109);
  EXPECT_EQ(Read32(first, 4 * 126), s + 235);
  EXPECT_EQ(Read32(first, 508), s + 238);
  const Sector second = file->TailSector(238);
  // Number 236 is the last of the 237 FAT sectors, so the next slot is free and the link ends the
  // chain.
  EXPECT_EQ(Read32(second, 0), s + 236);
  EXPECT_EQ(Read32(second, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Read32(second, 508), 0xFFFFFFFEu);
  EXPECT_EQ(Read32(header, 0x30), s + 239);
}

TEST(CompoundFile, WriteTailFillsTheLastStreamSectorThenWritesTheTables) {
  // The fills are 0, 508 and 3 bytes. The last length also needs 110 FAT sectors and a DIFAT
  // sector, so the tail holds all three kinds of table.
  for (const std::uint64_t length : {std::uint64_t{4096}, std::uint64_t{4100}, std::uint64_t{13843 * 512 - 3}}) {
    SCOPED_TRACE(length);
    const auto file = CompoundFile::ForStream("Workbook", length);
    const auto files = std::make_shared<MemoryFileSystem>();
    OpenResult opened = files->Open("out.xls");
    ASSERT_EQ(file->WriteTail(*opened.file), 0);
    const Bytes& tail = files->Contents("out.xls");
    ASSERT_EQ(tail.size(), file->tail_length());
    const std::size_t fill = file->stream_fill();
    // The outer remainder turns a fill of 512 into 0 when the stream ends exactly on a sector
    // boundary.
    EXPECT_EQ(fill, (512 - length % 512) % 512);
    EXPECT_TRUE(std::all_of(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(fill), [](auto b) { return b == 0; }));
    for (std::uint32_t n = 0; n < file->fat_sectors() + file->difat_sectors() + 1; ++n) {
      const Sector sector = file->TailSector(n);
      ASSERT_TRUE(std::equal(sector.begin(), sector.end(), tail.begin() + static_cast<std::ptrdiff_t>(fill + 512 * n)))
          << "tail sector " << n;
    }
  }
}

TEST(CompoundFile, WriteTailReportsTheFileLayersFailure) {
  const auto file = CompoundFile::ForStream("Workbook", 300000ull * 512);  // a tail of several writes
  ASSERT_EQ(file->fat_sectors() + file->difat_sectors() + 1, 2382u);
  // The failure is placed at the first write, the second and the last, which is a short one: 18 *
  // 128 = 2304 leaves 78 sectors.
  for (const int failing : {1, 2, 19}) {  // 2382 sectors in 19 writes of 128
    const auto files = std::make_shared<MemoryFileSystem>();
    OpenResult opened = files->Open("out.xls");
    files->FailWrite(failing, error::kDiskFull);
    EXPECT_EQ(file->WriteTail(*opened.file), error::kDiskFull) << failing;
    EXPECT_LE(files->writes(), failing) << "wrote on after the failure";
  }
}

}  // namespace
}  // namespace folharo::testing
