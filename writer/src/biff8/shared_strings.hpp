#pragma once
// The shared-string table (SST) of the workbook, built as the text cells come.
//
// Strings are laid out at once in their final SST and CONTINUE records: the
// first record (which also holds the two counts, filled in at close) stays in
// memory; the later ones wait in memory until they make 256 KB, then go, in
// whole 64 KB units, to a scratch file, or, written directly (WriteDirectly),
// to the output at its end (SectorWriter). So the table's size is known at
// any time and memory stays flat.
//
// A string never runs on from the first record: one that does not fit in it
// whole starts the first CONTINUE record. The first record then ends with a
// filler string (its number taken when the record ends, its length chosen at
// close: FinishAligned) that makes the stream up to the CONTINUE records whole
// sectors, so that they can stand in the output's sectors as written.
//
// De-duplication is bounded: a fixed table of 4096 recent strings of up to 54
// UTF-8 bytes, looked up by hash, each noted by where it stands in the table;
// a text is compared with the string there while that is still in memory (the
// record being filled, the first record, and the complete records not yet
// written: up to about 256 KB). A text found so reuses its string; any other
// (a longer one, one pushed out of the table by another text of the same slot,
// one whose string has gone to the file) becomes a new string. Readers accept
// repeated strings.
//
// The last string is a filler too, that pads the table to a sector boundary
// (FinishAligned). Unreferenced, fillers are counted among the distinct
// strings and read as any other.
//
// EXTSST is kept in bounded memory too: one entry per bucket, buckets of a
// power of two times 8 strings, doubled whenever a 129th bucket would start.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "biff8/records.hpp"
#include "biff8/scratch_buffer.hpp"
#include "biff8/sector_writer.hpp"
#include "biff8/stream_output.hpp"
#include "biff8/unicode_text.hpp"

namespace folharo::biff8 {

class SharedStrings {
 public:
  explicit SharedStrings(std::unique_ptr<ScratchFile> scratch);

  // From now on the CONTINUE records go to the output through `sectors`. The
  // output must read back (ReadAt).
  void WriteDirectly(SectorWriter& sectors);
  bool direct() const { return direct_ != nullptr; }
  // The CONTINUE records written to the output are read back to the scratch
  // file, which takes the later ones too; the sectors are left to the caller,
  // to give up. 0 or the failure.
  std::int16_t LeaveDirect();

  // The string number of the UTF-8 text `utf8`, adding the string when it is
  // not in the recent table; nullopt after a scratch failure. `text` is its
  // encoded form, or null when `utf8` is ASCII (at most 32,767 bytes), which
  // is then written as it is.
  std::optional<std::uint32_t> Add(std::string_view utf8, const UnicodeText* text);

  // Add(utf8, nullptr) for an ASCII text of at most 54 bytes whose string,
  // when new, fits whole in the record being filled: sets `index` and returns
  // true. For any other text, or after a failure, returns false, doing nothing.
  bool TryAdd(std::string_view utf8, std::uint32_t& index);

  std::uint32_t unique_count() const { return unique_; }

  // No text comes any more (Add and TryAdd are not called again): the recent
  // table's memory goes back before the sheet is assembled.
  void EndLookups();
  // Brings the recent table back into the cache after a large write to the
  // output: the kernel's copy of the bytes pushes it out, and every lookup
  // would then wait on memory.
  void Rewarm() const {
    for (std::size_t i = 0; i < slots_.size(); i += 64 / sizeof(Slot)) __builtin_prefetch(&slots_[i]);
  }

  // Ends the last record. After this, size() is the bytes of the SST and its
  // CONTINUE records, and ExtSstSize() that of EXTSST, heads included.
  std::int16_t Finish();
  // Finish, after one more string that no cell refers to, in a CONTINUE record
  // of its own and long enough (fewer than 4,096 spaces) that `before` + the table
  // + EXTSST + `after` is a multiple of 512 and at least `at_least` (at most
  // 4096) bytes: so what follows can start on a sector of its own. The first
  // record's filler, when it has one, makes `before` + the first record a
  // multiple of 512.
  std::int16_t FinishAligned(std::uint64_t before, std::uint64_t after, std::uint64_t at_least);
  std::uint64_t size() const;
  std::size_t ExtSstSize() const { return kHeadSize + 2 + 8 * buckets_.size(); }

  // Writes SST, its CONTINUE records and EXTSST; the SST starts at stream
  // position `sst_offset`. `total` is the number of LABELSST cells.
  std::int16_t Write(StreamOutput& out, std::uint64_t sst_offset, std::uint32_t total) {
    std::int16_t e = WriteFirst(out, total);
    return e != 0 ? e : WriteRest(out, sst_offset);
  }
  // Written directly, Write in two parts, on each side of runs(): the SST record,
  // then what is not in the output yet and EXTSST.
  std::int16_t WriteFirst(StreamOutput& out, std::uint32_t total);
  std::int16_t WriteRest(StreamOutput& out, std::uint64_t sst_offset);
  const std::vector<SectorRun>& runs() const { return runs_; }

  std::int16_t failure() const { return failure_ != 0 ? failure_ : scratch_.failure(); }

 private:
  static constexpr std::size_t kSlots = 4096;
  static constexpr std::size_t kMaxCached = 54;
  static constexpr std::size_t kMaxBuckets = 128;
  static constexpr std::size_t kWordSlack = 16;  // room for whole-word stores past the record's end
  static constexpr std::size_t kRecordRoom = kHeadSize + kMaxBody + kWordSlack;
  static constexpr std::size_t kFirstFillerRoom = 3 + kSectorSize - 1;  // count, option byte, up to 511 spaces
  static constexpr std::size_t kRunSize = 256 * 1024;  // the CONTINUE records written at a time, at least
  // A recent string: where its count field stands (Here()), its number, part
  // of its text's hash and the text's UTF-8 length (0xFF: an empty slot). Its
  // characters are compared where the string stands, while that is in memory.
  struct Slot {
    std::uint64_t position = 0;
    std::uint32_t index = 0;
    std::uint16_t tag = 0;
    std::uint8_t length = 0xFF;
  };
  static_assert(sizeof(Slot) == 16);
  static_assert(kMaxCached < 0xFF);
  struct Bucket {
    // Of the string's count field: from the start of the SST, or past the first
    // record (whose filler's length is known at close only).
    std::uint64_t sst_position;
    std::uint16_t record_offset;
    bool past_first;
  };

  // Appends a new string; returns its number. `whole_at` gets Here() of its
  // count field when it stands whole in one record.
  std::uint32_t Append(std::string_view ascii, const UnicodeText* text, std::optional<std::uint64_t>& whole_at);
  // The position of the next string's count field: bytes from the start of the
  // SST, with the first record as it stands during the calls.
  std::uint64_t Here() const { return (in_first_ ? 0 : first_size_ + continued()) + kHeadSize + used_; }
  // The bytes at `position`, or null once they have left memory.
  const std::uint8_t* Resolve(std::uint64_t position) const;
  // Whether `held` is the string of the text (encoded as `text`, or ASCII).
  bool Holds(const Slot& held, std::string_view utf8, const UnicodeText* text) const;
  void NextRecord();
  // Ends the first record during the calls: its filler takes the next number.
  void EndFirstRecord();
  // Puts the first record's filler, of `length` spaces, when it has one.
  void PutFirstFiller(std::size_t length);
  // The bytes of the CONTINUE records that are complete.
  std::uint64_t continued() const { return written_ + pending_size_; }
  bool TryAddShort(std::string_view utf8, std::uint32_t& index);
  // Appends the head of a new ASCII string of `n` bytes that fits whole in the
  // current record and notes it in `held` (its slot, with `tag`); sets `index`
  // and returns where its characters go.
  std::uint8_t* NewWholeString(std::size_t n, Slot& held, std::uint16_t tag, std::uint32_t& index);
  void NoteBucket();
  // EXTSST's entries once one more string is appended.
  std::size_t BucketsAfterNext() const;

  ScratchBuffer scratch_;
  std::vector<Slot> slots_;
  std::unique_ptr<std::uint8_t[]> first_;  // the SST record, head included
  std::size_t first_size_ = 0;             // its framed size once complete
  // The record being filled, head included: in first_, then after pending_'s.
  std::uint8_t* current_;
  std::size_t used_ = 0;                     // body bytes of the current record
  bool in_first_ = true;
  std::size_t limit_ = kMaxBody - kFirstFillerRoom;  // body bytes of the current record
  // The body bytes TryAdd may fill: limit_, or 0 once the table is finished or failed.
  std::size_t quick_limit_ = kMaxBody - kFirstFillerRoom;
  bool first_filler_ = false;                        // the first record ends with a filler
  std::uint32_t unique_ = 0;
  std::uint32_t strings_per_bucket_ = 8;
  std::vector<Bucket> buckets_;
  bool finished_ = false;

  // The complete CONTINUE records not yet written, then the one being filled;
  // the bytes written before them (to the scratch file, or directly to the
  // output in runs_).
  std::unique_ptr<std::uint8_t[]> pending_;
  std::size_t pending_size_ = 0;
  std::uint64_t written_ = 0;
  SectorWriter* direct_ = nullptr;
  std::vector<SectorRun> runs_;
  std::int16_t failure_ = 0;
};

}  // namespace folharo::biff8
