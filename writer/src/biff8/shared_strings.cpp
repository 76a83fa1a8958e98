/*
 * Appends each new text to the scratch file as an entry whose place in the order is its string
 * number, and counts it in records_ at once. Closing reads the entries back in that order, so no
 * number is stored with them. Keep, when used, comes before Write: it recounts records_ and sets
 * the filter Write applies.
 */
#include "biff8/shared_strings.hpp"

#include <cstring>
#include <vector>

#include "common/byte_writer.hpp"

namespace folharo::biff8 {
namespace {

// Room for the largest entry: 32,767 UTF-16 code units after its head.
constexpr std::size_t kChunkSize = 128 * 1024;

}  // namespace

SharedStrings::SharedStrings(std::unique_ptr<ScratchFile> scratch, std::size_t index_budget)
    : scratch_(std::move(scratch)), index_(index_budget) {}

std::int16_t SharedStrings::Add(std::string_view utf8, const UnicodeText* text, std::uint32_t& index) {
  if (const std::int16_t e = failure()) return e;
  // The number a new string would take; unique_ moves on only once the entry is committed without
  // failure.
  index = unique_;
  if (index_.FindOrNote(utf8, index)) return 0;
  const std::size_t count = text ? text->size() : utf8.size();
  // Three head bytes, then the characters: ASCII "abc" has count 3 and size 6.
  const std::size_t size = 3 + (text ? text->character_bytes() : utf8.size());
  std::uint8_t* const entry = scratch_.Reserve(size);
  ByteWriter head(entry);
  head.U16(static_cast<std::uint16_t>(count)).U8(text ? text->option() : 0);
  if (text) {
    text->PutCharacters(head.end(), 0, count);
  } else {
    head.Bytes(utf8);
  }
  // Read while the entry is still in the reserved room, which a later flush may reuse.
  records_.Add(entry);
  scratch_.Commit(size);
  if (const std::int16_t e = failure()) return e;
  ++unique_;
  return 0;
}

template <typename Visit>
std::int16_t SharedStrings::ForEachRun(Visit&& visit) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  return scratch_.ForEachRun(0, scratch_.size(), chunk, visit);
}

template <typename Visit>
std::int16_t SharedStrings::ForEachEntry(Visit&& visit) {
  std::uint32_t ordinal = 0;
  return ForEachRun([&](std::span<std::uint8_t> run) {
    return ForEachWholeEntry(run, StringEntrySize, [&](const std::uint8_t* entry) { visit(ordinal++, entry); });
  });
}

std::int16_t SharedStrings::Keep(const ReferencedStrings& referenced) {
  kept_ = &referenced;
  // Starts from zero, as the old count includes the strings now dropped.
  records_ = SstRecords();
  return ForEachEntry([&](std::uint32_t ordinal, const std::uint8_t* entry) {
    if (referenced.Has(ordinal)) records_.Add(entry);
  });
}

std::int16_t SharedStrings::Write(StreamOutput& out, std::uint64_t sst_offset, std::uint32_t total) {
  SstRecords records(out, total, unique_count(), sst_offset);
  const std::int16_t read =
      kept_ != nullptr
          ? ForEachEntry([&](std::uint32_t ordinal, const std::uint8_t* entry) {
              // Ordinals are still the old ones: with 0 and 2 marked, string 2 is laid out second,
              // matching its NewIndex of 1.
              if (kept_->Has(ordinal)) records.Add(entry);
            })
          : ForEachRun([&](std::span<const std::uint8_t> entries) { return records.AddAll(entries); });
  if (read != 0) return read;
  if (const std::int16_t e = records.Finish()) return e;
  return out.Add(ExtSst{records.strings_per_bucket(), records.buckets()});
}

}  // namespace folharo::biff8
