#pragma once
// The compound file (version 3, 512-byte sectors) around a BIFF8 workbook: one
// stream named "Workbook" in sectors 0..S-1 right after the 512-byte header,
// then the allocation table (FAT), the DIFAT sectors that list FAT sectors past
// the header's 109 (from about 6.9 MB on), and one directory sector.
//
// The stream's sectors may lie in any order: runs of neighbouring sectors,
// listed in stream order, give the FAT chain. So parts of the stream can be
// written as they are complete, at the file's end, while what precedes them in
// the stream is not known yet.
//
// In order (one run), the file is written front to back: Header(), the stream,
// WriteTail(). In runs: the stream's sectors as they come, its fill in its last
// sector, WriteTables(), and Header() at offset 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

inline constexpr std::size_t kSectorSize = 512;
// A shorter stream would belong in the mini stream; the workbook pads its
// stream with zeros after its last EOF record instead (PaddedStreamLength).
inline constexpr std::uint64_t kMinStreamLength = 4096;
// The largest stream of a version 3 file: 2 GB.
inline constexpr std::uint64_t kMaxStreamLength = std::uint64_t{1} << 31;

// The declared length of a stream of `length` bytes: at least 4096.
constexpr std::uint64_t PaddedStreamLength(std::uint64_t length) {
  return length < kMinStreamLength ? kMinStreamLength : length;
}

using Sector = std::array<std::uint8_t, kSectorSize>;

// Sectors first..first+count-1 of the file, counted from the one after the header.
struct SectorRun {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  bool operator==(const SectorRun&) const = default;
};

class CompoundFile {
 public:
  // The file for a stream of `stream_length` bytes in sectors 0..S-1 in order;
  // nullopt below 4096 bytes (pad it first) or above 2 GB.
  static std::optional<CompoundFile> ForStream(std::uint64_t stream_length);
  // The same in `runs`, in stream order, which may leave sectors free between
  // them; nullopt also when they overlap or hold more or fewer sectors than
  // the stream needs. The tables follow the last run's sectors.
  static std::optional<CompoundFile> ForStream(std::uint64_t stream_length, std::vector<SectorRun> runs);

  std::uint64_t stream_length() const { return stream_length_; }
  std::uint32_t stream_sectors() const { return stream_sectors_; }  // S, free ones between runs included
  std::uint32_t fat_sectors() const { return fat_sectors_; }        // F, from sector S on
  std::uint32_t difat_sectors() const { return difat_sectors_; }    // D, from sector S + F on
  std::uint32_t directory_sector() const { return stream_sectors_ + fat_sectors_ + difat_sectors_; }
  // Zero bytes that fill the stream's last sector.
  std::size_t stream_fill() const;
  // Everything after the stream: the fill, then F + D + 1 sectors.
  std::uint64_t tail_length() const;
  std::uint64_t file_length() const { return kSectorSize + stream_length_ + tail_length(); }

  // The 512 bytes before the stream.
  Sector Header() const;
  // Sector n of the F + D + 1 sectors after the stream (0 is the first FAT sector).
  Sector TailSector(std::uint32_t n) const;
  // Writes the fill and the tail sectors at the file's end, a few sectors a call.
  std::int16_t WriteTail(OutputFile& file) const { return WriteTailFrom(file, stream_fill()); }
  // Writes the tail sectors alone (the fill of a stream in runs is in its last sector).
  std::int16_t WriteTables(OutputFile& file) const { return WriteTailFrom(file, 0); }

 private:
  // A run in file order, and the sector its chain goes on at.
  struct Placed {
    SectorRun run;
    std::uint32_t next;
  };
  CompoundFile(std::uint64_t stream_length, std::uint32_t stream_sectors, std::vector<Placed> placed,
               std::uint32_t first_stream_sector, std::uint32_t fat_sectors, std::uint32_t difat_sectors)
      : stream_length_(stream_length),
        stream_sectors_(stream_sectors),
        placed_(std::move(placed)),
        first_stream_sector_(first_stream_sector),
        fat_sectors_(fat_sectors),
        difat_sectors_(difat_sectors) {}
  std::int16_t WriteTailFrom(OutputFile& file, std::size_t fill) const;
  Sector FatSector(std::uint32_t k) const;
  Sector DifatSector(std::uint32_t k) const;
  Sector DirectorySector() const;

  std::uint64_t stream_length_;
  std::uint32_t stream_sectors_;
  std::vector<Placed> placed_;
  std::uint32_t first_stream_sector_;
  std::uint32_t fat_sectors_;
  std::uint32_t difat_sectors_;
};

// FAT and DIFAT sector counts for S stream sectors: the smallest F, with
// D = ceil((F - 109) / 127) past 109, for which F sectors of 128 entries cover
// all S + F + D + 1 sectors of the file.
struct AllocationCounts {
  std::uint32_t fat = 0;
  std::uint32_t difat = 0;
  bool operator==(const AllocationCounts&) const = default;
};
AllocationCounts AllocationFor(std::uint32_t stream_sectors);

}  // namespace folharo::biff8
