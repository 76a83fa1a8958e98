#pragma once
// A compound file (version 3, 512-byte sectors) that holds one stream, laid
// out front to back so that it is written in one pass:
//
//   file offset   sector   what
//   0             -        header: signature, sector sizes, FAT count, first
//                          directory sector, the first 109 FAT sector numbers,
//                          the first DIFAT sector
//   512           0        the stream, S sectors; zeros fill its last one
//   ...           S        FAT: F sectors of 128 four-byte entries, one a
//                          sector of the file: the next sector of the stream's
//                          chain (n + 1; ENDOFCHAIN on its last), FATSECT,
//                          DIFSECT, ENDOFCHAIN for the directory, FREESECT past
//                          the file's end
//   ...           S+F      DIFAT: D sectors of 127 more FAT sector numbers and
//                          the next DIFAT sector (only past 109 FAT sectors)
//   ...           S+F+D    directory: Root Entry, the stream's entry, two unused
//
// No sector is free inside the file. A stream below 4096 bytes would belong in
// the mini stream; callers pad theirs to 4096 bytes instead (PaddedStreamLength),
// with bytes their format takes as meaningless.
//
// The file is written Header(), the stream, WriteTail(); nothing of the
// stream's contents is known here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folharo/FileSystem.hpp"

namespace folharo::cfb {

inline constexpr std::size_t kSectorSize = 512;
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
  // The file for a stream named `name` (ASCII, at most 31 characters) of
  // `stream_length` bytes; nullopt below 4096 bytes (pad it first), above 2 GB
  // or for a name that does not fit.
  static std::optional<CompoundFile> ForStream(std::string_view name, std::uint64_t stream_length);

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
  // Writes the fill and the tail sectors at the file's end, 64 KB a call.
  std::int16_t WriteTail(OutputFile& file) const;

 private:
  CompoundFile(std::string_view name, std::uint64_t stream_length, std::uint32_t stream_sectors,
               std::uint32_t fat_sectors, std::uint32_t difat_sectors)
      : name_(name),
        stream_length_(stream_length),
        stream_sectors_(stream_sectors),
        fat_sectors_(fat_sectors),
        difat_sectors_(difat_sectors) {}
  Sector FatSector(std::uint32_t k) const;
  Sector DifatSector(std::uint32_t k) const;
  Sector DirectorySector() const;

  std::string name_;
  std::uint64_t stream_length_;
  std::uint32_t stream_sectors_;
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

}  // namespace folharo::cfb
