#pragma once
// The file's sectors after the header, handed out in order to the parts of the
// Workbook stream that are written as they are complete (the cell table, the
// shared strings' CONTINUE records): each write goes to the file's end and is
// noted as a run of its part. The compound file's FAT then chains the runs in
// stream order.
//
// During the calls the parts write runs of whole 64 KB units at file offsets
// that are multiples of 64 KB (the first leaves the 127 sectors after the
// header free), so that the kernel can keep the file in large pages: that
// halves its work for each byte written.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "cfb/compound_file.hpp"
#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

class SectorWriter {
 public:
  explicit SectorWriter(OutputFile& file) : file_(file) {}
  SectorWriter(const SectorWriter&) = delete;
  SectorWriter& operator=(const SectorWriter&) = delete;

  static constexpr std::size_t kRunUnit = 64 * 1024;

  // Writes `bytes`, whole units, at the file's end and notes them in `runs`;
  // 0 or the write failure.
  std::int16_t AppendRun(std::vector<SectorRun>& runs, std::span<const std::uint8_t> bytes);
  // The same for whole sectors, at close.
  std::int16_t Append(std::vector<SectorRun>& runs, std::span<const std::uint8_t> bytes);
  // Reads the bytes of `runs`, in order, a chunk at a time: calls
  // `visit(bytes)` with each piece; 0 or the read failure.
  template <typename Visit>
  std::int16_t Read(std::span<const SectorRun> runs, std::span<std::uint8_t> chunk, Visit&& visit);
  // Gives up every sector: the file is cut back to the header's room.
  std::int16_t Reset();

  // The next sector handed out; the file's end is the end of the sector before it.
  std::uint32_t next_sector() const { return next_; }

 private:
  OutputFile& file_;
  std::uint32_t next_ = 0;
};

inline std::uint64_t OffsetOfSector(std::uint32_t sector) { return kSectorSize * (std::uint64_t{sector} + 1); }

template <typename Visit>
std::int16_t SectorWriter::Read(std::span<const SectorRun> runs, std::span<std::uint8_t> chunk, Visit&& visit) {
  for (const SectorRun& run : runs) {
    const std::uint64_t end = OffsetOfSector(run.first + run.count);
    for (std::uint64_t at = OffsetOfSector(run.first); at < end;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
      if (const std::int16_t e = file_.ReadAt(at, std::as_writable_bytes(chunk.first(n)))) return e;
      if (const std::int16_t e = visit(std::span<const std::uint8_t>(chunk.first(n)))) return e;
      at += n;
    }
  }
  return 0;
}

}  // namespace folharo::biff8
