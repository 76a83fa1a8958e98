#include "biff8/sector_writer.hpp"

#include "folharo/errors.hpp"

namespace folharo::biff8 {

std::int16_t SectorWriter::AppendRun(std::vector<SectorRun>& runs, std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kRunUnit != 0) return error::kInternal;
  constexpr auto kUnitSectors = static_cast<std::uint32_t>(kRunUnit / kSectorSize);
  // The sector at a unit's start: the header fills the first sector of the file.
  if (next_ % kUnitSectors != kUnitSectors - 1) next_ = (next_ / kUnitSectors + 1) * kUnitSectors - 1;
  return Append(runs, bytes);
}

std::int16_t SectorWriter::Append(std::vector<SectorRun>& runs, std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kSectorSize != 0) return error::kInternal;
  if (bytes.empty()) return 0;
  if (const std::int16_t e = file_.WriteAt(OffsetOfSector(next_), std::as_bytes(bytes))) return e;
  const auto count = static_cast<std::uint32_t>(bytes.size() / kSectorSize);
  if (!runs.empty() && runs.back().first + runs.back().count == next_) {
    runs.back().count += count;
  } else {
    runs.push_back({next_, count});
  }
  next_ += count;
  return 0;
}

std::int16_t SectorWriter::Reset() {
  next_ = 0;
  // The header's room stays: cutting to 0 bytes would make ext4 take the file
  // for one rewritten in place and write it back at close.
  return file_.Truncate(kSectorSize);
}

}  // namespace folharo::biff8
