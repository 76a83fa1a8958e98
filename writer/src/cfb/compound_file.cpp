/*
 * Builds the bytes that surround a single stream in a compound file, from nothing but the stream's
 * name and length. ForStream checks both and gets the sector counts from AllocationFor; the rest
 * is arithmetic on those fixed counts, which is why the header can be written before the stream.
 * WriteTail then completes the stream's last sector and asks TailSector for the allocation tables
 * and the directory in file order. The caller must write exactly the declared number of stream
 * bytes in between, because the chain, the fill and the directory's size all rest on it.
 */
#include "cfb/compound_file.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "common/byte_writer.hpp"

namespace folharo::cfb {
namespace {

// These marks share the FAT with real sector numbers but cannot meet them: the longest stream
// allowed has 2^31 / 512 = 4194304 sectors.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;  // no sibling, no child

constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;  // 128 in a FAT sector
constexpr std::uint32_t kHeaderFatSlots = 109;                // FAT sector numbers in the header
constexpr std::uint32_t kDifatSlots = kEntriesPerSector - 1;  // 127, then the next DIFAT sector
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMaxNameLength = 31;  // UTF-16 units, the terminator makes 32

ByteWriter At(Sector& sector, std::size_t offset) { return ByteWriter(sector.data() + offset); }

// One 128-byte directory entry: the name as UTF-16LE, its type, black in the
// red-black tree, its child, and the first sector and size of its stream.
void PutDirectoryEntry(Sector& sector, std::size_t entry, std::string_view name, std::uint8_t type,
                       std::uint32_t child, std::uint32_t first_sector, std::uint32_t size) {
  ByteWriter characters = At(sector, entry);
  // ForStream lets only ASCII through, so one char is one UTF-16 unit. At most 31 units take 62 of
  // the 64 bytes before 0x40, and the zeroed sector supplies the terminator.
  for (const char c : name) characters.U16(static_cast<unsigned char>(c));
  At(sector, entry + 0x40)
      .U16(static_cast<std::uint16_t>(2 * (name.size() + 1)))  // bytes, the terminator included
      .U8(type)
      .U8(1)  // black
      .U32(kNoStream)
      .U32(kNoStream)
      .U32(child);
  // The bytes skipped from 0x50 on (class id, state bits and times) stay zero.
  At(sector, entry + 0x74).U32(first_sector).U32(size);
}

}  // namespace

// The tables must also cover themselves, so the count is found by trial. 126 stream sectors fit
// one FAT sector exactly (126 + 1 + 0 + 1 = 128); 127 need 129 entries and so two.
AllocationCounts AllocationFor(std::uint32_t stream_sectors) {
  const std::uint64_t s = stream_sectors;
  AllocationCounts counts;
  // Start below the answer (each FAT sector covers 127 others besides itself) and step up.
  counts.fat = static_cast<std::uint32_t>((s + 1) / kEntriesPerSector);
  for (;; ++counts.fat) {
    // Rounds up: 110 to 236 FAT sectors need one DIFAT sector, 237 need two.
    counts.difat = counts.fat > kHeaderFatSlots ? (counts.fat - kHeaderFatSlots + kDifatSlots - 1) / kDifatSlots : 0;
    if (std::uint64_t{kEntriesPerSector} * counts.fat >= s + counts.fat + counts.difat + 1) return counts;
  }
}

std::optional<CompoundFile> CompoundFile::ForStream(std::string_view name, std::uint64_t stream_length) {
  if (stream_length < kMinStreamLength || stream_length > kMaxStreamLength) return std::nullopt;
  if (name.empty() || name.size() > kMaxNameLength ||
      std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  // Rounds up too: 4096 bytes take 8 sectors, 4097 take 9, and stream_fill() is then 511.
  const auto sectors = static_cast<std::uint32_t>((stream_length + kSectorSize - 1) / kSectorSize);
  const AllocationCounts counts = AllocationFor(sectors);
  return CompoundFile(name, stream_length, sectors, counts.fat, counts.difat);
}

std::size_t CompoundFile::stream_fill() const {
  return static_cast<std::size_t>(std::uint64_t{stream_sectors_} * kSectorSize - stream_length_);
}

std::uint64_t CompoundFile::tail_length() const {
  return stream_fill() + (std::uint64_t{fat_sectors_} + difat_sectors_ + 1) * kSectorSize;
}

Sector CompoundFile::Header() const {
  Sector header{};
  constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  At(header, 0).Bytes(kSignature);
  At(header, 0x18)
      .U16(0x003E)   // minor version
      .U16(0x0003)   // major version 3: 512-byte sectors
      .U16(0xFFFE)   // byte order: little-endian
      .U16(9)        // sector size 2^9
      .U16(6);       // mini sector size 2^6
  // The bytes between 0x22 and 0x2C stay zero; they include the directory sector count, which
  // version 3 requires to be zero.
  At(header, 0x2C).U32(fat_sectors_).U32(directory_sector());
  At(header, 0x38)
      .U32(static_cast<std::uint32_t>(kMinStreamLength))  // mini stream cutoff
      .U32(kEndOfChain)                                    // no mini FAT
      .U32(0)
      .U32(difat_sectors_ > 0 ? stream_sectors_ + fat_sectors_ : kEndOfChain)
      .U32(difat_sectors_);
  ByteWriter slots = At(header, 0x4C);
  for (std::uint32_t k = 0; k < kHeaderFatSlots; ++k) slots.U32(k < fat_sectors_ ? stream_sectors_ + k : kFreeSector);
  return header;
}

// Entry i describes sector k * 128 + i. With 8 stream sectors and one FAT sector, entries 0 to 6
// hold 1 to 7, entry 7 ends the chain, 8 is the FAT itself, 9 the directory, and the rest are
// free.
Sector CompoundFile::FatSector(std::uint32_t k) const {
  Sector sector{};
  const std::uint32_t difat_start = stream_sectors_ + fat_sectors_;
  ByteWriter entries = At(sector, 0);
  for (std::uint32_t i = 0; i < kEntriesPerSector; ++i) {
    const std::uint32_t at = k * kEntriesPerSector + i;
    std::uint32_t entry = kFreeSector;
    if (at < stream_sectors_) {
      entry = at + 1 < stream_sectors_ ? at + 1 : kEndOfChain;
    } else if (at < difat_start) {
      entry = kFatSector;
    } else if (at < difat_start + difat_sectors_) {
      entry = kDifatSector;
    } else if (at == directory_sector()) {
      entry = kEndOfChain;  // a one-sector chain
    }
    entries.U32(entry);
  }
  return sector;
}

Sector CompoundFile::DifatSector(std::uint32_t k) const {
  Sector sector{};
  ByteWriter slots = At(sector, 0);
  // The header lists FAT sectors 0 to 108, so DIFAT sector 0 starts at 109 and sector 1 at 236.
  const std::uint32_t first = kHeaderFatSlots + k * kDifatSlots;  // the FAT sector it lists first
  for (std::uint32_t i = 0; i < kDifatSlots; ++i) {
    const std::uint32_t fat = first + i;
    slots.U32(fat < fat_sectors_ ? stream_sectors_ + fat : kFreeSector);
  }
  const bool last = k + 1 == difat_sectors_;
  slots.U32(last ? kEndOfChain : stream_sectors_ + fat_sectors_ + k + 1);
  return sector;
}

Sector CompoundFile::DirectorySector() const {
  Sector sector{};
  // Child 1 is the stream's entry, written next. The root has no mini stream, hence no chain and
  // size 0.
  PutDirectoryEntry(sector, 0, "Root Entry", 5, 1, kEndOfChain, 0);
  PutDirectoryEntry(sector, kEntrySize, name_, 2, kNoStream, 0, static_cast<std::uint32_t>(stream_length_));
  // A zero link would point at entry 0, the root, so unused entries need kNoStream in all three.
  for (const std::size_t unused : {2 * kEntrySize, 3 * kEntrySize}) {
    At(sector, unused + 0x44).U32(kNoStream).U32(kNoStream).U32(kNoStream);
  }
  return sector;
}

Sector CompoundFile::TailSector(std::uint32_t n) const {
  if (n < fat_sectors_) return FatSector(n);
  if (n < fat_sectors_ + difat_sectors_) return DifatSector(n - fat_sectors_);
  return DirectorySector();
}

std::int16_t CompoundFile::WriteTail(OutputFile& file) const {
  constexpr std::size_t kSectorsPerWrite = 128;  // 64 KB a write
  std::vector<std::uint8_t> buffer(kSectorsPerWrite * kSectorSize);
  std::size_t used = stream_fill();  // the buffer starts zeroed: the fill is already there
  const std::uint32_t sectors = fat_sectors_ + difat_sectors_ + 1;
  for (std::uint32_t n = 0; n < sectors; ++n) {
    // The fill shifts the sectors within the buffer: with 511 bytes of it, 127 sectors fit and the
    // first write is 65535 bytes; later full ones are 65536.
    if (buffer.size() - used < kSectorSize) {
      if (const std::int16_t code = file.Write(std::as_bytes(std::span(buffer).first(used))); code != 0) return code;
      used = 0;
    }
    const Sector sector = TailSector(n);
    std::copy(sector.begin(), sector.end(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
    used += kSectorSize;
  }
  // At least the directory sector is still in the buffer here, since a flush is always followed by
  // a copy.
  return file.Write(std::as_bytes(std::span(buffer).first(used)));
}

}  // namespace folharo::cfb
