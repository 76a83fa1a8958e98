#include "cfb/compound_file.hpp"

#include <algorithm>
#include <string_view>

namespace folharo::biff8 {
namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;  // no sibling, no child

constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;      // 128 in a FAT sector
constexpr std::uint32_t kHeaderFatSlots = 109;                    // FAT sector numbers in the header
constexpr std::uint32_t kDifatSlots = kEntriesPerSector - 1;      // 127, then the next DIFAT sector

void Put16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One 128-byte directory entry: the name as UTF-16LE, its type, black in the
// red-black tree, its child, and the first sector and size of its stream.
void PutDirectoryEntry(std::span<std::uint8_t> entry, std::string_view name, std::uint8_t type,
                       std::uint32_t child, std::uint32_t first_sector, std::uint32_t size) {
  for (std::size_t i = 0; i < name.size(); ++i) Put16(entry, 2 * i, static_cast<unsigned char>(name[i]));
  Put16(entry, 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));  // bytes, the terminator included
  entry[0x42] = type;
  entry[0x43] = 1;  // black
  Put32(entry, 0x44, kNoStream);
  Put32(entry, 0x48, kNoStream);
  Put32(entry, 0x4C, child);
  Put32(entry, 0x74, first_sector);
  Put32(entry, 0x78, size);
}

}  // namespace

AllocationCounts AllocationFor(std::uint32_t stream_sectors) {
  const std::uint64_t s = stream_sectors;
  AllocationCounts counts;
  // Start below the answer (each FAT sector covers 127 others besides itself) and step up.
  counts.fat = static_cast<std::uint32_t>((s + 1) / kEntriesPerSector);
  for (;; ++counts.fat) {
    counts.difat = counts.fat > kHeaderFatSlots ? (counts.fat - kHeaderFatSlots + kDifatSlots - 1) / kDifatSlots : 0;
    if (std::uint64_t{kEntriesPerSector} * counts.fat >= s + counts.fat + counts.difat + 1) return counts;
  }
}

std::optional<CompoundFile> CompoundFile::ForStream(std::uint64_t stream_length) {
  const auto sectors = static_cast<std::uint32_t>((stream_length + kSectorSize - 1) / kSectorSize);
  return ForStream(stream_length, {SectorRun{0, sectors}});
}

std::optional<CompoundFile> CompoundFile::ForStream(std::uint64_t stream_length, std::vector<SectorRun> runs) {
  if (stream_length < kMinStreamLength || stream_length > kMaxStreamLength) return std::nullopt;
  const auto needed = static_cast<std::uint32_t>((stream_length + kSectorSize - 1) / kSectorSize);
  std::erase_if(runs, [](const SectorRun& r) { return r.count == 0; });
  std::vector<Placed> placed;
  placed.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    placed.push_back({runs[i], i + 1 < runs.size() ? runs[i + 1].first : kEndOfChain});
  }
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.run.first < b.run.first; });
  // Sectors between the runs stay free; the tables follow the last run.
  std::uint64_t end = 0, count = 0;
  for (const Placed& p : placed) {
    if (p.run.first < end) return std::nullopt;
    end = std::uint64_t{p.run.first} + p.run.count;
    count += p.run.count;
  }
  if (count != needed || end > kMaxStreamLength / kSectorSize) return std::nullopt;
  const auto sectors = static_cast<std::uint32_t>(end);
  const AllocationCounts counts = AllocationFor(sectors);
  return CompoundFile(stream_length, sectors, std::move(placed), runs.front().first, counts.fat, counts.difat);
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
  std::copy(kSignature.begin(), kSignature.end(), header.begin());
  Put16(header, 0x18, 0x003E);  // minor version
  Put16(header, 0x1A, 0x0003);  // major version 3: 512-byte sectors
  Put16(header, 0x1C, 0xFFFE);  // byte order: little-endian
  Put16(header, 0x1E, 9);       // sector size 2^9
  Put16(header, 0x20, 6);       // mini sector size 2^6
  Put32(header, 0x2C, fat_sectors_);
  Put32(header, 0x30, directory_sector());
  Put32(header, 0x38, static_cast<std::uint32_t>(kMinStreamLength));  // mini stream cutoff
  Put32(header, 0x3C, kEndOfChain);                                   // no mini FAT
  Put32(header, 0x44, difat_sectors_ > 0 ? stream_sectors_ + fat_sectors_ : kEndOfChain);
  Put32(header, 0x48, difat_sectors_);
  for (std::uint32_t k = 0; k < kHeaderFatSlots; ++k) {
    Put32(header, 0x4C + 4 * k, k < fat_sectors_ ? stream_sectors_ + k : kFreeSector);
  }
  return header;
}

Sector CompoundFile::FatSector(std::uint32_t k) const {
  Sector sector{};
  const std::uint32_t fat_start = stream_sectors_;
  const std::uint32_t difat_start = fat_start + fat_sectors_;
  // The run that holds the first stream sector of this FAT sector, if any.
  const std::uint32_t first = k * kEntriesPerSector;
  auto run = std::upper_bound(placed_.begin(), placed_.end(), first,
                              [](std::uint32_t at, const Placed& p) { return at < p.run.first; });
  if (run != placed_.begin()) --run;
  for (std::uint32_t i = 0; i < kEntriesPerSector; ++i) {
    const std::uint32_t at = first + i;
    std::uint32_t entry = kFreeSector;
    if (at < stream_sectors_) {
      // Within a run the chain goes to the next sector; from its last, to the next run's first.
      while (at >= run->run.first + run->run.count) ++run;
      if (at >= run->run.first) entry = at + 1 < run->run.first + run->run.count ? at + 1 : run->next;
    } else if (at < difat_start) {
      entry = kFatSector;
    } else if (at < difat_start + difat_sectors_) {
      entry = kDifatSector;
    } else if (at == directory_sector()) {
      entry = kEndOfChain;  // a one-sector chain
    }
    Put32(sector, 4 * i, entry);
  }
  return sector;
}

Sector CompoundFile::DifatSector(std::uint32_t k) const {
  Sector sector{};
  const std::uint32_t first = kHeaderFatSlots + k * kDifatSlots;  // the FAT sector it lists first
  for (std::uint32_t i = 0; i < kDifatSlots; ++i) {
    const std::uint32_t fat = first + i;
    Put32(sector, 4 * i, fat < fat_sectors_ ? stream_sectors_ + fat : kFreeSector);
  }
  const bool last = k + 1 == difat_sectors_;
  Put32(sector, 4 * kDifatSlots, last ? kEndOfChain : stream_sectors_ + fat_sectors_ + k + 1);
  return sector;
}

Sector CompoundFile::DirectorySector() const {
  Sector sector{};
  const std::span<std::uint8_t> entries(sector);
  PutDirectoryEntry(entries.subspan(0, 128), "Root Entry", 5, 1, kEndOfChain, 0);
  PutDirectoryEntry(entries.subspan(128, 128), "Workbook", 2, kNoStream, first_stream_sector_, static_cast<std::uint32_t>(stream_length_));
  for (const std::size_t unused : {256, 384}) {
    Put32(entries, unused + 0x44, kNoStream);
    Put32(entries, unused + 0x48, kNoStream);
    Put32(entries, unused + 0x4C, kNoStream);
  }
  return sector;
}

Sector CompoundFile::TailSector(std::uint32_t n) const {
  if (n < fat_sectors_) return FatSector(n);
  if (n < fat_sectors_ + difat_sectors_) return DifatSector(n - fat_sectors_);
  return DirectorySector();
}

std::int16_t CompoundFile::WriteTailFrom(OutputFile& file, std::size_t fill) const {
  constexpr std::size_t kSectorsPerWrite = 128;  // 64 KB a write
  std::vector<std::uint8_t> buffer(kSectorsPerWrite * kSectorSize);
  std::size_t used = fill;  // the buffer starts zeroed: the fill is already there
  const std::uint32_t sectors = fat_sectors_ + difat_sectors_ + 1;
  for (std::uint32_t n = 0; n < sectors; ++n) {
    if (buffer.size() - used < kSectorSize) {
      if (const std::int16_t code = file.Write(std::as_bytes(std::span(buffer).first(used))); code != 0) return code;
      used = 0;
    }
    const Sector sector = TailSector(n);
    std::copy(sector.begin(), sector.end(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
    used += kSectorSize;
  }
  return file.Write(std::as_bytes(std::span(buffer).first(used)));
}

}  // namespace folharo::biff8
