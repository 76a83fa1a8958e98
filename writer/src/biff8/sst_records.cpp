/*
 * Lays string entries into an SST record and the CONTINUE records after it, splitting strings
 * where a record fills up. Without an output it only counts bytes, by the same steps, so the
 * counted and the written layout break at the same places. With one, it also notes where each
 * bucket of strings starts. Finish must come after the last entry, since the record being filled
 * is still in memory.
 */
#include "biff8/sst_records.hpp"

#include <algorithm>
#include <cstring>

namespace folharo::biff8 {
namespace {

bool IsHighSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

SstRecords::SstRecords(StreamOutput& out, std::uint32_t total, std::uint32_t unique, std::uint64_t sst_offset)
    : out_(&out),
      record_(kHeadSize + kMaxBody),
      sst_offset_(sst_offset),
      strings_per_bucket_(StringsPerBucket(unique)),
      bucket_left_(0) {
  ByteWriter(record_.data() + kHeadSize).U32(total).U32(unique);
}

// Callers make sure the bytes fit in the record's body.
void SstRecords::Put(const std::uint8_t* bytes, std::size_t n) {
  if (out_ != nullptr) std::memcpy(record_.data() + kHeadSize + used_, bytes, n);
  used_ += n;
}

void SstRecords::NextRecord() {
  // After a failed write nothing more is put out, but the layout goes on; Finish reports the
  // failure.
  if (out_ != nullptr && failure_ == 0) {
    ByteWriter(record_.data()).U16(first_ ? number::kSst : number::kContinue).U16(static_cast<std::uint16_t>(used_));
    failure_ = out_->Put({record_.data(), kHeadSize + used_});
  }
  done_ += kHeadSize + used_;
  used_ = 0;
  first_ = false;
}

void SstRecords::Lay(const std::uint8_t* entry) {
  const std::size_t count = little_endian::Load16(entry);
  const std::uint8_t option = entry[2];
  const std::size_t unit = option & 1 ? 2 : 1;
  const std::uint8_t* const characters = entry + 3;
  auto high_surrogate_at = [&](std::size_t i) { return unit == 2 && IsHighSurrogate(little_endian::Load16(characters + 2 * i)); };
  // The head travels with a whole first character.
  const std::size_t first_character = count == 0 ? 0 : count > 1 && high_surrogate_at(0) ? 2 : 1;
  // For a surrogate pair that means 3 + 4 = 7 bytes must fit.
  if (used_ + 3 + first_character * unit > kMaxBody) NextRecord();
  if (out_ != nullptr) {
    if (bucket_left_ == 0) {
      // Taken after any change of record, so the position is that of the string's head in the
      // record that really holds it.
      buckets_.push_back({static_cast<std::uint32_t>(sst_offset_ + done_ + kHeadSize + used_),
                          static_cast<std::uint16_t>(kHeadSize + used_)});
      bucket_left_ = strings_per_bucket_;
    }
    --bucket_left_;
  }
  Put(entry, 3);
  for (std::size_t done = 0; done < count;) {
    std::size_t n = std::min((kMaxBody - used_) / unit, count - done);
    // A pair is not cut: its high half waits for the next record. One that ends the string has no
    // partner and stays.
    if (n > 0 && n < count - done && high_surrogate_at(done + n - 1)) --n;
    if (n == 0) {
      NextRecord();
      // Characters that go on in a CONTINUE record need the option byte again, to tell their
      // width.
      Put(&option, 1);
      continue;
    }
    Put(characters + done * unit, n * unit);
    done += n;
  }
}

std::size_t SstRecords::AddAll(std::span<const std::uint8_t> entries) {
  const std::uint8_t* at = entries.data();
  const std::uint8_t* const end = at + entries.size();
  auto whole_size = [end](const std::uint8_t* entry) {
    const std::size_t available = static_cast<std::size_t>(end - entry);
    const std::size_t size = StringEntrySize(entry, available);
    // An entry cut off by the end of the bytes counts as 0, like one too short to measure.
    return size <= available ? size : 0;
  };
  for (;;) {
    // The strings that fit whole in the record being filled, and start no bucket, go in one copy.
    const std::uint8_t* fitting = at;
    std::size_t used = used_;
    // Counting has no buckets, so the limit is out of reach. When writing, 5 left lets at most
    // five strings into this copy, and the next one opens a bucket in Lay.
    std::uint32_t left = out_ != nullptr ? bucket_left_ : ~std::uint32_t{0};
    for (; left != 0; --left) {
      const std::size_t size = whole_size(fitting);
      if (size == 0 || used + size > kMaxBody) break;
      used += size;
      fitting += size;
    }
    if (out_ != nullptr) bucket_left_ = left;
    Put(at, static_cast<std::size_t>(fitting - at));
    at = fitting;
    const std::size_t size = whole_size(at);
    // The cut entry is not taken; the caller brings it again with more bytes.
    if (size == 0) return static_cast<std::size_t>(at - entries.data());
    Lay(at);
    at += size;
  }
}

std::int16_t SstRecords::Finish() {
  NextRecord();
  return failure_;
}

}  // namespace folharo::biff8
