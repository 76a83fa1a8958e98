#pragma once
// The compound file (version 3, 512-byte sectors) around a BIFF8 workbook: one
// stream named "Workbook" in sectors 0..S-1 right after the 512-byte header,
// then the allocation table (FAT), the DIFAT sectors that list FAT sectors past
// the header's 109 (from about 6.9 MB on), and one directory sector.
//
// The stream's sectors may be rotated: its first M sectors then lie after the
// others, in sectors S-M..S-1, and its end in sectors 0..S-M-1; the FAT chain
// runs S-M, ..., S-1, 0, ..., S-M-1. So the end of the stream can be written
// first, from file offset 512 on, before what precedes it is known.
//
// Unrotated, the file is written in order: Header(), the stream, WriteTail().
// Rotated: the stream from stream offset 512 M on, its fill, the stream's first
// 512 M bytes, WriteTables(), and Header() at offset 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

class CompoundFile {
 public:
  // The file for a stream of `stream_length` bytes; nullopt below 4096 bytes
  // (pad it first) or above 2 GB.
  // `moved_sectors` (M) rotates the stream, and must be below S.
  static std::optional<CompoundFile> ForStream(std::uint64_t stream_length, std::uint32_t moved_sectors = 0);

  std::uint64_t stream_length() const { return stream_length_; }
  std::uint32_t stream_sectors() const { return stream_sectors_; }  // S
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
  // Writes the tail sectors alone (a rotated stream's fill is inside the stream's sectors).
  std::int16_t WriteTables(OutputFile& file) const { return WriteTailFrom(file, 0); }

 private:
  CompoundFile(std::uint64_t stream_length, std::uint32_t stream_sectors, std::uint32_t moved_sectors,
               std::uint32_t fat_sectors, std::uint32_t difat_sectors)
      : stream_length_(stream_length),
        stream_sectors_(stream_sectors),
        moved_sectors_(moved_sectors),
        fat_sectors_(fat_sectors),
        difat_sectors_(difat_sectors) {}
  std::int16_t WriteTailFrom(OutputFile& file, std::size_t fill) const;
  // The sector that holds the stream's first bytes.
  std::uint32_t first_stream_sector() const { return moved_sectors_ > 0 ? stream_sectors_ - moved_sectors_ : 0; }
  std::uint32_t FatEntry(std::uint32_t sector) const;
  Sector FatSector(std::uint32_t k) const;
  Sector DifatSector(std::uint32_t k) const;
  Sector DirectorySector() const;

  std::uint64_t stream_length_;
  std::uint32_t stream_sectors_;
  std::uint32_t moved_sectors_;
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
