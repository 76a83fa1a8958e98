#include "biff8/shared_strings.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "cfb/compound_file.hpp"
#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

constexpr std::size_t kCountsSize = 8;  // total and distinct counts at the start of the SST body

// The last `count` (0-7) bytes from `p` as memcpy would put them in a zeroed
// word, without a call.
std::uint64_t Tail(const char* p, std::size_t count) {
  std::uint64_t v = 0;
  std::size_t at = 0;
  if (count & 4) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    v = w;
    at = 4;
  }
  if (count & 2) {
    std::uint16_t w;
    std::memcpy(&w, p + at, 2);
    v |= std::uint64_t{w} << (8 * at);
    at += 2;
  }
  if (count & 1) v |= std::uint64_t{static_cast<unsigned char>(p[at])} << (8 * at);
  return v;
}

// Copies `n` bytes, at most a few words, without a call; reads and writes
// only those bytes (the last word overlaps the one before).
template <typename Out>
void CopyShort(Out* out, const char* in, std::size_t n) {
  if (n >= 8) {
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&word, in + i, 8);
      std::memcpy(out + i, &word, 8);
    }
    std::memcpy(&word, in + n - 8, 8);
    std::memcpy(out + n - 8, &word, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Out>(in[i]);
  }
}

// A text of at most 16 bytes, given as the two words `low` and `high` that hold
// it (zeros past its end): one multiply each, in parallel, so the slot is known
// soon. The slot (the low 12 bits of the result) comes from the product's top
// bits, which every input bit reaches; the tag (the high 32) from its middle.
[[gnu::always_inline]] inline std::uint64_t HashOfWords(std::size_t size, std::uint64_t low, std::uint64_t high) {
  const std::uint64_t h = (low * 0x9E3779B97F4A7C15ull) ^ ((high ^ size) * 0xC2B2AE3D27D4EB4Full);
  return h >> 52 | (h >> 20) << 32;
}

// The two words that hold a text of at most 16 bytes (zeros past its end).
inline void LoadWords(const char* p, std::size_t size, std::uint64_t& low, std::uint64_t& high) {
  if (size < 8) {
    low = Tail(p, size);
    high = 0;
    return;
  }
  std::memcpy(&low, p, 8);
  if (size == 16) {
    std::memcpy(&high, p + 8, 8);
  } else {
    high = Tail(p + 8, size - 8);
  }
}

// The hash of any text; texts of up to 16 bytes get HashOfWords. Longer ones go
// eight bytes a step. The value only ever picks a slot in memory. `any` gets
// every byte ORed in, so its 0x80 bits tell a non-ASCII byte.
[[gnu::always_inline]] inline std::uint64_t Hash(std::string_view bytes, std::uint64_t& any) {
  if (bytes.size() <= 16) {
    std::uint64_t low, high;
    LoadWords(bytes.data(), bytes.size(), low, high);
    any = low | high;
    return HashOfWords(bytes.size(), low, high);
  }
  std::uint64_t h = bytes.size() * 0x9E3779B97F4A7C15ull;
  std::uint64_t seen = 0;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    seen |= word;
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  const std::uint64_t rest = Tail(bytes.data() + at, bytes.size() - at);
  any = seen | rest;
  h = (h ^ rest) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t any;
  return Hash(bytes, any);
}

// The words of a text of at most 16 bytes, gathered a byte at a time: a caller
// has mostly just written the text with narrower stores, which a wide load
// could not take from the store buffer and would wait for.
[[gnu::always_inline]] inline void ShortWords(const char* p, std::size_t size, std::uint64_t& low, std::uint64_t& high) {
  low = high = 0;
  const std::size_t in_low = size < 8 ? size : 8;
  for (std::size_t i = 0; i < in_low; ++i) low |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  for (std::size_t i = 8; i < size; ++i) high |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * (i - 8));
}

}  // namespace

SharedStrings::SharedStrings(std::unique_ptr<ScratchFile> scratch)
    : scratch_(std::move(scratch)),
      slots_(kSlots),
      first_(std::make_unique_for_overwrite<std::uint8_t[]>(kRecordRoom)),
      current_(first_.get()),
      used_(kCountsSize),
      pending_(std::make_unique_for_overwrite<std::uint8_t[]>(kRunSize + kRecordRoom)) {
  buckets_.reserve(kMaxBuckets);
}

const std::uint8_t* SharedStrings::Resolve(std::uint64_t position) const {
  const std::uint64_t record = in_first_ ? 0 : first_size_ + continued();
  if (position >= record) return current_ + (position - record);
  if (position < first_size_) return first_.get() + position;
  const std::uint64_t continued_at = position - first_size_;
  return continued_at >= written_ ? pending_.get() + (continued_at - written_) : nullptr;
}

bool SharedStrings::Holds(const Slot& held, std::string_view utf8, const UnicodeText* text) const {
  const std::uint8_t* const string = Resolve(held.position);
  if (string == nullptr) return false;
  const std::size_t count = text ? text->size() : utf8.size();
  const std::uint8_t option = text ? text->option() : 0;
  if (ReadU16(string) != count || string[2] != option) return false;
  if (!text) return std::memcmp(string + 3, utf8.data(), count) == 0;
  std::array<std::uint8_t, 2 * kMaxCached> characters;
  text->PutCharacters(characters.data(), 0, count);
  return std::memcmp(string + 3, characters.data(), count * (option == 0 ? 1 : 2)) == 0;
}

std::optional<std::uint32_t> SharedStrings::Add(std::string_view utf8, const UnicodeText* text) {
  if (failure() != 0) return std::nullopt;
  Slot* slot = nullptr;
  std::uint16_t tag = 0;
  if (utf8.size() <= kMaxCached) {
    const std::uint64_t hash = Hash(utf8);
    slot = &slots_[hash & (kSlots - 1)];
    tag = static_cast<std::uint16_t>(hash >> 32);
    if (slot->tag == tag && slot->length == utf8.size() && Holds(*slot, utf8, text)) return slot->index;
  }
  std::optional<std::uint64_t> whole_at;
  const std::uint32_t index = Append(utf8, text, whole_at);
  if (failure() != 0) return std::nullopt;
  // Only a string whole in one record can be compared in place.
  if (slot != nullptr && whole_at) *slot = Slot{*whole_at, index, tag, static_cast<std::uint8_t>(utf8.size())};
  return index;
}

// A new string of TryAdd, whole in the current record: what Append does for it.
[[gnu::always_inline]] inline std::uint8_t* SharedStrings::NewWholeString(std::size_t n, Slot& held, std::uint16_t tag,
                                                                           std::uint32_t& index) {
  index = unique_++;
  if ((index & (strings_per_bucket_ - 1)) == 0) NoteBucket();
  std::uint8_t* const body = current_ + kHeadSize + used_;
  Body(body).U16(static_cast<std::uint16_t>(n)).U8(0);
  held = Slot{Here(), index, tag, static_cast<std::uint8_t>(n)};
  used_ += 3 + n;
  return body + 3;
}

bool SharedStrings::TryAdd(std::string_view utf8, std::uint32_t& index) {
  const std::size_t n = utf8.size();
  if (n > kMaxCached || used_ + 3 + n > quick_limit_) return false;
  if (n <= 16) return TryAddShort(utf8, index);
  std::uint64_t any;
  const std::uint64_t hash = Hash(utf8, any);
  if (any & 0x8080808080808080ull) return false;
  Slot& held = slots_[hash & (kSlots - 1)];
  const std::uint16_t tag = static_cast<std::uint16_t>(hash >> 32);
  if (held.tag == tag && held.length == n && Holds(held, utf8, nullptr)) {
    index = held.index;
    return true;
  }
  CopyShort(NewWholeString(n, held, tag, index), utf8.data(), n);
  return true;
}

// TryAdd for a text of at most 16 bytes, in words: the record gets whole words
// (kWordSlack past the record's end keeps the second in it).
bool SharedStrings::TryAddShort(std::string_view utf8, std::uint32_t& index) {
  const std::size_t n = utf8.size();
  std::uint64_t low, high;
  ShortWords(utf8.data(), n, low, high);
  if ((low | high) & 0x8080808080808080ull) return false;
  const std::uint64_t hash = HashOfWords(n, low, high);
  Slot& held = slots_[hash & (kSlots - 1)];
  const std::uint16_t tag = static_cast<std::uint16_t>(hash >> 32);
  if (held.tag == tag && held.length == n) {
    if (const std::uint8_t* const string = Resolve(held.position)) {
      std::uint64_t held_low, held_high;
      LoadWords(reinterpret_cast<const char*>(string) + 3, n, held_low, held_high);
      if (ReadU16(string) == n && string[2] == 0 && held_low == low && held_high == high) {
        index = held.index;
        return true;
      }
    }
  }
  std::uint8_t* const characters = NewWholeString(n, held, tag, index);
  std::memcpy(characters, &low, 8);
  std::memcpy(characters + 8, &high, 8);
  return true;
}

void SharedStrings::NoteBucket() {
  const std::uint32_t index = unique_ - 1;  // the string being appended
  if ((index & (strings_per_bucket_ - 1)) != 0) return;  // a power of two
  if (buckets_.size() == kMaxBuckets) {
    // Twice as many strings a bucket: keep every other entry.
    for (std::size_t i = 0; i < kMaxBuckets / 2; ++i) buckets_[i] = buckets_[2 * i];
    buckets_.resize(kMaxBuckets / 2);
    strings_per_bucket_ *= 2;
    if ((index & (strings_per_bucket_ - 1)) != 0) return;  // a power of two
  }
  const std::uint64_t record_start = in_first_ ? 0 : continued();
  buckets_.push_back({record_start + kHeadSize + used_, static_cast<std::uint16_t>(kHeadSize + used_), !in_first_});
}

void SharedStrings::NextRecord() {
  Body head(current_);
  head.U16(in_first_ ? number::kSst : number::kContinue).U16(static_cast<std::uint16_t>(used_));
  const std::size_t size = kHeadSize + used_;
  if (in_first_) {
    first_size_ = size;
    in_first_ = false;
    limit_ = kMaxBody;
  } else {
    pending_size_ += size;
    if (pending_size_ >= kRunSize && failure() == 0) {
      // Whole units go to the output (or the scratch file); the rest moves to the front.
      const std::size_t whole = pending_size_ / SectorWriter::kRunUnit * SectorWriter::kRunUnit;
      const std::span<const std::uint8_t> out(pending_.get(), whole);
      if (const std::int16_t e = direct_ != nullptr ? direct_->AppendRun(runs_, out) : scratch_.Append(out)) failure_ = e;
      written_ += whole;
      Rewarm();
      pending_size_ -= whole;
      std::memmove(pending_.get(), pending_.get() + whole, pending_size_);
    }
  }
  current_ = pending_.get() + pending_size_;
  used_ = 0;
  quick_limit_ = failure() != 0 ? 0 : limit_;
}

void SharedStrings::EndFirstRecord() {
  ++unique_;
  NoteBucket();
  first_filler_ = true;
  NextRecord();
}

void SharedStrings::WriteDirectly(SectorWriter& sectors) { direct_ = &sectors; }

std::int16_t SharedStrings::LeaveDirect() {
  SectorWriter& sectors = *direct_;
  direct_ = nullptr;
  if (failure() != 0) return failure();
  // What went to the output goes to the scratch file; the records after it stay where they are.
  std::vector<std::uint8_t> chunk(64 * 1024);
  const std::int16_t e =
      sectors.Read(runs_, chunk, [this](std::span<const std::uint8_t> bytes) { return scratch_.Append(bytes); });
  runs_.clear();
  if (e != 0) {
    failure_ = e;
    quick_limit_ = 0;
  }
  return e;
}

namespace {
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
}  // namespace

std::uint32_t SharedStrings::Append(std::string_view ascii, const UnicodeText* text,
                                    std::optional<std::uint64_t>& whole_at) {
  const std::size_t count = text ? text->size() : ascii.size();
  const std::uint8_t option = text ? text->option() : 0;
  const std::size_t unit_size = option == 0 ? 1 : 2;
  // The count and option byte never split, and travel with at least one
  // character: a whole one, so both halves of a surrogate pair.
  const std::size_t first_character = count == 0 ? 0 : text && count > 1 && IsHighSurrogate(text->units()[0]) ? 2 : 1;
  const std::size_t head = 3 + first_character * unit_size;
  if (in_first_ && used_ + 3 + count * unit_size > limit_) {
    EndFirstRecord();
  } else if (used_ + head > limit_) {
    NextRecord();
  }
  const std::uint32_t index = unique_++;
  NoteBucket();
  whole_at = Here();
  std::uint8_t* body = current_ + kHeadSize;
  Body(body + used_).U16(static_cast<std::uint16_t>(count)).U8(option);
  used_ += 3;
  std::size_t done = 0;
  while (done < count) {
    std::size_t n = std::min((limit_ - used_) / unit_size, count - done);
    // A character outside the Basic Multilingual Plane is two code units, which
    // stay together: readers decode each record's part of a string on its own.
    if (text && n > 0 && n < count - done && IsHighSurrogate(text->units()[done + n - 1])) --n;
    if (n == 0) {
      // The characters go on in a CONTINUE record that starts with the option byte again.
      NextRecord();
      whole_at.reset();
      body = current_ + kHeadSize;
      body[used_++] = option;
      continue;
    }
    if (text) {
      text->PutCharacters(body + used_, done, n);
    } else {
      std::memcpy(body + used_, ascii.data() + done, n);
    }
    used_ += n * unit_size;
    done += n;
  }
  return index;
}

void SharedStrings::EndLookups() {
  quick_limit_ = 0;
  std::vector<Slot>().swap(slots_);
}

void SharedStrings::PutFirstFiller(std::size_t length) {
  if (!first_filler_) return;
  std::uint8_t* const filler = first_.get() + first_size_;
  Body(filler).U16(static_cast<std::uint16_t>(length)).U8(0);
  std::memset(filler + 3, ' ', length);
  first_size_ += 3 + length;
  Body(first_.get() + 2).U16(static_cast<std::uint16_t>(first_size_ - kHeadSize));
  first_filler_ = false;
}

std::int16_t SharedStrings::Finish() {
  if (!finished_) {
    PutFirstFiller(0);
    NextRecord();
    finished_ = true;
    quick_limit_ = 0;
    EndLookups();
  }
  const std::int16_t e = scratch_.Flush();
  return e != 0 ? e : failure();
}

std::size_t SharedStrings::BucketsAfterNext() const {
  const std::uint32_t index = unique_;  // the next string's
  if ((index & (strings_per_bucket_ - 1)) != 0) return buckets_.size();
  if (buckets_.size() < kMaxBuckets) return buckets_.size() + 1;
  // NoteBucket halves the entries first.
  return kMaxBuckets / 2 + ((index & (2 * strings_per_bucket_ - 1)) == 0 ? 1 : 0);
}

std::int16_t SharedStrings::FinishAligned(std::uint64_t before, std::uint64_t after, std::uint64_t at_least) {
  if (finished_) return error::kInternal;
  // The first record's filler: its count and option byte, then spaces up to the sector's end.
  const std::uint64_t first_end = before + first_size_ + 3;
  PutFirstFiller(static_cast<std::size_t>((kSectorSize - first_end % kSectorSize) % kSectorSize));
  // The table ends its current record, then one of the filler alone: head,
  // count, option byte and the characters.
  constexpr std::uint64_t kFillerOverhead = kHeadSize + 3;
  const std::uint64_t closed = first_size_ + continued() + kHeadSize + used_;
  const std::uint64_t without_characters =
      before + closed + kFillerOverhead + (kHeadSize + 2 + 8 * BucketsAfterNext()) + after;
  const std::uint64_t target =
      (std::max(without_characters, at_least) + kSectorSize - 1) / kSectorSize * kSectorSize;
  const std::string filler(static_cast<std::size_t>(target - without_characters), ' ');
  NextRecord();
  std::optional<std::uint64_t> whole_at;
  Append(filler, nullptr, whole_at);
  return Finish();
}

std::uint64_t SharedStrings::size() const { return first_size_ + continued(); }

std::int16_t SharedStrings::WriteFirst(StreamOutput& out, std::uint32_t total) {
  Body(first_.get() + kHeadSize).U32(total).U32(unique_);
  return out.Put({first_.get(), first_size_});
}

std::int16_t SharedStrings::WriteRest(StreamOutput& out, std::uint64_t sst_offset) {
  // The CONTINUE records: from the scratch file straight into the output's buffer (none
  // written directly), then those still in memory.
  if (const std::int16_t e = scratch_.Flush()) return e;
  const std::uint64_t rest = scratch_.size();
  for (std::uint64_t at = 0; at < rest;) {
    const std::span<std::uint8_t> space = out.Space();
    if (space.empty()) return out.Flush();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(space.size(), rest - at));
    if (const std::int16_t e = scratch_.Read(at, space.first(n))) return e;
    out.Commit(n);
    at += n;
  }
  if (const std::int16_t e = out.Put({pending_.get(), pending_size_})) return e;
  std::vector<ExtSstEntry> entries;
  entries.reserve(buckets_.size());
  for (const Bucket& b : buckets_) {
    const std::uint64_t position = b.past_first ? first_size_ + b.sst_position : b.sst_position;
    entries.push_back({static_cast<std::uint32_t>(sst_offset + position), b.record_offset});
  }
  return out.Add(ExtSst{static_cast<std::uint16_t>(strings_per_bucket_), entries});
}

}  // namespace folharo::biff8
