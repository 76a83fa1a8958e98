// The fuzzer's reading of BIFF8 files: it accepts what the compound file of
// the writer holds around a well-formed record sequence, and names each fault
// put into such a file.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cfb/compound_file.hpp"
#include "support/biff8_file_check.hpp"
#include "support/bytes.hpp"

namespace folharo::testing {
namespace {

using biff8_check::CheckBiff8File;

// Builds a Workbook stream record by record, wraps it in the compound file layout of the writer
// and hands the result to the checker, first intact and then with one fault at a time. Workbook
// makes the stream, Contained puts the header, the sector fill and the tail sectors around it, and
// the fault table damages bytes of the finished file. Those faults address fixed offsets, so a
// change to the order or size of the records in Workbook must be carried over to the offsets in
// the table.
void PutRecord(Bytes& stream, std::uint16_t number, const Bytes& body) {
  stream.insert(stream.end(), {static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8),
                               static_cast<std::uint8_t>(body.size() & 0xFF), static_cast<std::uint8_t>(body.size() >> 8)});
  stream.insert(stream.end(), body.begin(), body.end());
}

// The body is 16 bytes, 20 with the record header. The fault table relies on the version in body
// bytes 0 and 1 and the type in bytes 2 and 3, low byte first.
Bytes Bof(std::uint16_t type) {
  return {0x00, 0x06, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8), 0xbb, 0x0d, 0xcc, 0x07,
          0, 0, 0, 0, 0x06, 0, 0, 0};
}

// Globals with a FILEPASS, a BOUNDSHEET and `filler` bytes of records; a sheet
// of `sheet_filler` more; zero padding to at least 4096.
Bytes Workbook(std::size_t filler, std::size_t sheet_filler) {
  Bytes stream;
  PutRecord(stream, 0x0809, Bof(0x0005));
  Bytes file_pass(54, 0x77);
  file_pass[0] = file_pass[2] = file_pass[4] = 1;
  file_pass[1] = file_pass[3] = file_pass[5] = 0;
  PutRecord(stream, 0x002F, file_pass);
  // The sheet's offset is not known yet, so four zero bytes hold its place in the body.
  const std::size_t boundsheet = stream.size();
  PutRecord(stream, 0x0085, Concat({Bytes(4, 0), Hex("00 00 06 00"), Ascii("Sheet1")}));
  // A record takes 8228 bytes: the 4-byte header and 8224 of body, the most BIFF8 allows. The
  // count rounds up, so a filler of 9000 gives two records.
  for (std::size_t put = 0; put < filler; put += 8228) PutRecord(stream, 0x00FC, Bytes(8224, 0x5A));
  PutRecord(stream, 0x000A, {});
  const std::size_t sheet = stream.size();
  // Patches the offset of the sheet's BOF in, just past the 4-byte header of BOUNDSHEET. Without
  // filler it is 20 + 58 + 18 + 4 = 100.
  for (int i = 0; i < 4; ++i) stream[boundsheet + 4 + i] = static_cast<std::uint8_t>(sheet >> (8 * i));
  PutRecord(stream, 0x0809, Bof(0x0010));
  for (std::size_t put = 0; put < sheet_filler; put += 22) PutRecord(stream, 0x0203, Bytes(18, 0x33));
  PutRecord(stream, 0x000A, {});
  stream.resize(cfb::PaddedStreamLength(stream.size()), 0);
  return stream;
}

Bytes Contained(const Bytes& stream) {
  const auto file = cfb::CompoundFile::ForStream("Workbook", stream.size());
  Bytes out;
  const auto header = file->Header();
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), stream.begin(), stream.end());
  // Fills the stream's last sector, so that the tail sectors start on a sector boundary.
  out.resize(out.size() + file->stream_fill(), 0);
  // The tail holds the FAT sectors, the DIFAT sectors and one directory sector, hence the + 1.
  for (std::uint32_t n = 0; n < file->fat_sectors() + file->difat_sectors() + 1; ++n) {
    const auto sector = file->TailSector(n);
    out.insert(out.end(), sector.begin(), sector.end());
  }
  return out;
}

// Overwrites four bytes in place, low byte first; the vector must already reach past at + 3.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(Biff8FileCheck, AcceptsTheWritersContainerAroundWellFormedRecords) {
  // The last two sizes outgrow the 109 FAT slots of the header. About 13,870 stream sectors need a
  // 110th FAT sector, and about 30,280 need 239, more than the 109 + 127 that a single DIFAT
  // sector can add up to.
  const struct {
    std::size_t filler;
    std::size_t sheet_filler;
  } sizes[] = {{0, 0}, {0, 5000}, {8224, 3}, {7'100'000, 0}, {15'400'000, 100'000}};
  for (const auto& s : sizes) {
    const Bytes stream = Workbook(s.filler, s.sheet_filler);
    const Bytes file = Contained(stream);
    EXPECT_EQ(CheckBiff8File(file), "") << stream.size() << "-byte stream";
    const auto read = biff8_check::ReadContainer(file);
    EXPECT_EQ(read.stream, stream) << stream.size() << "-byte stream";
  }
}

TEST(Biff8FileCheck, NamesEveryFaultPutIntoAFile) {
  // Globals over several sectors, then 100 zero bytes after the sheet's EOF.
  const Bytes stream = [] {
    Bytes padded = Workbook(9000, 3000);
    // The stream is already longer than 4096 bytes, so only these bytes guarantee padding for the
    // padding fault to damage.
    padded.resize(padded.size() + 100, 0);
    return padded;
  }();
  const auto layout = cfb::CompoundFile::ForStream("Workbook", stream.size());
  // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1).
  const std::size_t fat = 512 * (1 + std::size_t{layout->stream_sectors()});
  const std::size_t directory = 512 * (1 + std::size_t{layout->directory_sector()});
  // Comes to 16,556, the value BOUNDSHEET holds; the 2 is the number of filler records that 9000
  // gives.
  const std::size_t sheet_bof = 4 + 16 + 4 + 54 + 4 + 14 + 2 * 8228 + 4;  // after the globals EOF
  const struct {
    const char* fault;
    std::function<void(Bytes&)> put;
    const char* named;
  } cases[] = {
      {"signature", [](Bytes& f) { f[0] = 0xD1; }, "signature"},
      {"major version 4", [](Bytes& f) { f[0x1A] = 4; }, "version"},
      {"FAT count too high", [](Bytes& f) { Put32(f, 0x2C, 2); }, "FAT sector outside the file"},
      {"a header FAT slot used past the count", [](Bytes& f) { Put32(f, 0x4C + 4, 3); }, "header FAT slot"},
      {"DIFAT start without DIFAT", [](Bytes& f) { Put32(f, 0x44, 0); }, "first DIFAT"},
      {"file cut by a sector", [](Bytes& f) { f.resize(f.size() - 512); }, ""},
      {"file not whole sectors", [](Bytes& f) { f.push_back(0); }, "512-byte sectors"},
      {"stream chain loops", [&](Bytes& f) { Put32(f, fat + 4 * 3, 1); }, "Workbook chain"},
      {"stream chain runs into the FAT", [&](Bytes& f) { Put32(f, fat + 4 * 3, layout->stream_sectors()); },
       "Workbook chain"},
      {"stream chain ends early", [&](Bytes& f) { Put32(f, fat + 4 * 3, 0xFFFFFFFE); }, ""},
      {"FAT sector not marked", [&](Bytes& f) { Put32(f, fat + 4 * layout->stream_sectors(), 0xFFFFFFFF); },
       "not marked"},
      {"a used sector no chain reaches",
       [&](Bytes& f) { Put32(f, fat + 4 * (layout->directory_sector() + 1), 0xFFFFFFFE); }, "past the file's end"},
      {"stream size one sector larger", [&](Bytes& f) { Put32(f, directory + 128 + 0x78, static_cast<std::uint32_t>(stream.size() + 512)); },
       "chain's length"},
      {"stream below 4096 bytes", [&](Bytes& f) { Put32(f, directory + 128 + 0x78, 4000); }, "mini stream cutoff"},
      {"stream renamed", [&](Bytes& f) { f[directory + 128] = 'w'; }, "Workbook stream"},
      {"root with a mini stream", [&](Bytes& f) { Put32(f, directory + 0x74, 0); }, "mini stream"},
      {"a third entry in use", [&](Bytes& f) { f[directory + 256 + 0x42] = 2; }, "further directory entry"},
      {"zero padding not zero", [&](Bytes& f) { f[512 + stream.size() - 1] = 1; }, "after the sheet's EOF"},
      {"a body of 8225 bytes", [&](Bytes& f) { f[512 + 4 + 16 + 4 + 54 + 4 + 14 + 2] = 0x21; }, ""},
      {"BOUNDSHEET off by one", [&](Bytes& f) { ++f[512 + 4 + 16 + 4 + 54 + 4]; }, "BOUNDSHEET"},
      {"sheet BOF of type 5", [&](Bytes& f) { f[512 + sheet_bof + 6] = 5; }, "sheet BOF"},
      {"globals BOF of BIFF5", [&](Bytes& f) { f[512 + 5] = 0x05; }, "globals BOF"},
      {"FILEPASS of XOR", [&](Bytes& f) { f[512 + 24] = 0; }, "FILEPASS"},
  };
  const Bytes good = Contained(stream);
  ASSERT_EQ(CheckBiff8File(good), "");
  for (const auto& c : cases) {
    // Each fault goes into a fresh copy, so that no message can come from an earlier one.
    Bytes bad = good;
    c.put(bad);
    const std::string found = CheckBiff8File(bad);
    EXPECT_NE(found, "") << c.fault;
    // An empty `named` is found in every string, so those cases only require that some fault is
    // reported.
    EXPECT_NE(found.find(c.named), std::string::npos) << c.fault << ": " << found;
  }
}

}  // namespace
}  // namespace folharo::testing
