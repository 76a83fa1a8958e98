#pragma once
// The shared-string table (SST) of the workbook, built as the text cells come.
//
// Each new string goes, as an entry (count, option byte, characters), to a
// scratch file; the index (StringIndex) gives a text that came before the
// string it had, within the index's memory budget. The records the strings
// will make are counted as they come (SstRecords), so the SST's size is known
// at close without a pass. At close, Write reads the entries back once and
// lays them out in the SST record and its CONTINUE records, then EXTSST.
//
// Strings that no cell refers to any more (their cells were replaced) are
// dropped at close (Keep): the others keep their order and are numbered anew,
// and the records are counted again from the scratch file.
//
// Memory stays bounded: the index's budget, a buffer of the scratch file, a record.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "biff8/referenced_strings.hpp"
#include "biff8/scratch_buffer.hpp"
#include "biff8/sst_records.hpp"
#include "biff8/stream_output.hpp"
#include "biff8/string_index.hpp"
#include "biff8/unicode_text.hpp"

namespace folharo::biff8 {

class SharedStrings {
 public:
  // `index_budget`: the bytes the index of the texts may hold (StringIndex).
  explicit SharedStrings(std::unique_ptr<ScratchFile> scratch,
                         std::size_t index_budget = StringIndex::kDefaultBudget);

  // Sets `index` to the string number of the UTF-8 text `utf8`, adding the
  // string when the index does not give one; 0 or the scratch file's
  // failure. `text` is its encoded form, or null when `utf8` is ASCII (at most
  // 32,767 bytes), which is then stored as it is.
  std::int16_t Add(std::string_view utf8, const UnicodeText* text, std::uint32_t& index);

  // Strings added; after Keep, those kept.
  std::uint32_t unique_count() const { return kept_ != nullptr ? kept_->count() : unique_; }

  // No text comes any more: the index's memory goes back.
  void EndLookups() { index_.Release(); }
  // The strings whose bit is set in `dropped` (bit i % 64 of word i / 64 for
  // string i) will be dropped: no later text reuses one of them.
  void ForgetDropped(std::span<const std::uint64_t> dropped) { index_.Forget(dropped); }
  // Only the strings `referenced` marks (ranked) go to the file, numbered by
  // it; `referenced` must outlive Write. 0 or the scratch file's failure.
  std::int16_t Keep(const ReferencedStrings& referenced);

  // Bytes of the SST and its CONTINUE records, and of EXTSST, heads included.
  std::uint64_t size() const { return records_.size(); }
  std::size_t ext_sst_size() const { return ExtSstSize(unique_count()); }

  // Writes SST, its CONTINUE records and EXTSST; the SST starts at stream
  // position `sst_offset`. `total` is the number of LABELSST cells.
  std::int16_t Write(StreamOutput& out, std::uint64_t sst_offset, std::uint32_t total);

  std::int16_t failure() const { return scratch_.failure(); }

 private:
  // Reads the scratch file in order, a chunk at a time: visit(bytes) takes the
  // whole entries at their front and returns their bytes (ScratchBuffer::ForEachRun).
  template <typename Visit>
  std::int16_t ForEachRun(Visit&& visit);
  // Calls visit(ordinal, entry) for each entry in the scratch file, in order.
  template <typename Visit>
  std::int16_t ForEachEntry(Visit&& visit);

  ScratchBuffer scratch_;
  StringIndex index_;
  SstRecords records_;  // counted
  std::uint32_t unique_ = 0;
  const ReferencedStrings* kept_ = nullptr;
};

}  // namespace folharo::biff8
