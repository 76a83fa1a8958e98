#pragma once
// Lays shared strings out in the SST record and the CONTINUE records after it,
// by the rules of the format: the SST body starts with the two counts; a
// string's head (count and option byte) never splits and travels with its
// first character; characters that run on start the next CONTINUE record with
// the option byte again; the two code units of a character outside the Basic
// Multilingual Plane stay together. The first string thus always starts in the
// SST record, and a table without strings is the SST record alone.
//
// Each string comes as an entry: its count of UTF-16 code units (2 bytes), its
// option byte, its character bytes (one or two a unit). Given no output, the
// records are only counted; given one, they go to it, and the place of each
// bucket's first string is noted for EXTSST.

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "biff8/records.hpp"
#include "biff8/stream_output.hpp"

namespace folharo::biff8 {

// The bytes of the entry at `p`, of which `available` are at hand; 0 when too few to tell.
inline std::size_t StringEntrySize(const std::uint8_t* p, std::size_t available) {
  if (available < 3) return 0;
  return 3 + std::size_t{little_endian::Load16(p)} * (p[2] & 1 ? 2 : 1);
}

// EXTSST's strings a bucket: at least 8, and no more than 128 buckets while
// the 16-bit field allows (past 8,388,480 strings, more buckets).
inline std::uint16_t StringsPerBucket(std::uint32_t strings) {
  const std::uint32_t per_bucket = (strings + 127) / 128;
  return static_cast<std::uint16_t>(per_bucket < 8 ? 8 : per_bucket > 0xFFFF ? 0xFFFF : per_bucket);
}
// Bytes of EXTSST, head included.
inline std::size_t ExtSstSize(std::uint32_t strings) {
  const std::uint32_t per_bucket = StringsPerBucket(strings);
  return kHeadSize + 2 + 8 * std::size_t{(strings + per_bucket - 1) / per_bucket};
}

class SstRecords {
 public:
  // Counts only.
  SstRecords() = default;
  // Writes to `out` an SST of `total` references and `unique` strings
  // starting at stream position `sst_offset`.
  SstRecords(StreamOutput& out, std::uint32_t total, std::uint32_t unique, std::uint64_t sst_offset);

  void Add(const std::uint8_t* entry) {
    // A string that fits whole in the record being filled, and starts no bucket, only adds its bytes.
    const std::size_t size = StringEntrySize(entry, 3);
    if (used_ + size <= kMaxBody && bucket_left_ != 0) {
      if (out_ != nullptr) {
        std::memcpy(record_.data() + kHeadSize + used_, entry, size);
        --bucket_left_;
      }
      used_ += size;
      return;
    }
    Lay(entry);
  }
  // Adds the whole entries at the front of `entries`, one after another, as
  // Add would; returns their bytes (an entry cut short at the end is left).
  std::size_t AddAll(std::span<const std::uint8_t> entries);
  // Ends the last record; 0 or the output's failure.
  std::int16_t Finish();

  // Before Finish: the bytes of the records so far, the one being filled ended.
  std::uint64_t size() const { return done_ + kHeadSize + used_; }
  // With an output: where each bucket's first string stands.
  const std::vector<ExtSstEntry>& buckets() const { return buckets_; }
  std::uint16_t strings_per_bucket() const { return strings_per_bucket_; }

 private:
  void Lay(const std::uint8_t* entry);
  void Put(const std::uint8_t* bytes, std::size_t n);
  void NextRecord();

  StreamOutput* out_ = nullptr;
  std::vector<std::uint8_t> record_;  // with an output: the record being filled, head included
  std::uint64_t done_ = 0;            // bytes of the records before it
  std::size_t used_ = 8;              // its body bytes: the SST's starts with the counts
  bool first_ = true;
  std::uint64_t sst_offset_ = 0;
  std::uint16_t strings_per_bucket_ = 8;
  std::uint32_t bucket_left_ = 1;  // with an output: strings before the next bucket starts (0: this one)
  std::vector<ExtSstEntry> buckets_;
  std::int16_t failure_ = 0;
};

}  // namespace folharo::biff8
