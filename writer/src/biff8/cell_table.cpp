/*
 * Collects a sheet's cells in a scratch file in the order they come and writes them out as BIFF8
 * row blocks: ROW records, cells, DBCELL. Cells gather in an RK run and a stretch, whose sizes and
 * positions are added to per-row and per-block counts. Prepare ends both and rewrites each block
 * whose cells are out of order, repeated or mixed with another block's, so that afterwards a block
 * is one contiguous, sorted byte range. The size and offset queries, MarkLabels and Write rely on
 * that state, so Prepare comes first.
 */
#include "biff8/cell_table.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

using little_endian::Load16;
using little_endian::Load32;

constexpr std::size_t kRowRecordSize = kHeadSize + 16;
constexpr std::size_t kChunkSize = 64 * 1024;
// Eight bytes for the previous chunk's offset and four for the number of record bytes.
constexpr std::size_t kChunkHead = 12;
constexpr std::size_t kChunkBody = 8 * 1024;
// Each group of a round buffers up to kChunkBody bytes, so a round's buffers come to about 64 * 8
// KiB = 512 KiB.
constexpr std::size_t kGroupsPerRound = 64;
// Ends a group's chain of chunks, and is the start value when looking for the smallest offset.
constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
// A pass must always have room for one block's distinct cells and one more.
constexpr std::size_t kSmallestSortBudget = CellTable::kRowsPerBlock * 256 + 1;

// After the head come the 4-byte distance back to the first ROW and 2 bytes per row: three rows
// give 4 + 4 + 6 = 14.
std::size_t DbCellSize(std::size_t row_records) { return kHeadSize + 4 + 2 * row_records; }

// The size of the record at `p`, of which `available` bytes are at hand; 0 when too few to tell.
std::size_t RecordSize(const std::uint8_t* p, std::size_t available) {
  return available < kHeadSize ? 0 : kHeadSize + Load16(p + 2);
}

// Calls visit(record, size) with each cell of a cell record as an RK, NUMBER
// or LABELSST record: a MULRK gives an RK record for each of its cells.
template <typename Visit>
void ForEachCell(const std::uint8_t* record, Visit&& visit) {
  if (Load16(record) != number::kMulRk) return visit(record, kHeadSize + Load16(record + 2));
  // The body is row, first column, 6 bytes per cell and last column, so 6 bytes are not cells: a
  // body of 24 bytes holds (24 - 6) / 6 = 3 cells.
  const std::size_t cells = (Load16(record + 2) - 6) / MulRk::kCellSize;
  const std::uint16_t row = Load16(record + 4), first_column = Load16(record + 6);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint8_t* const cell = record + kHeadSize + 4 + MulRk::kCellSize * i;
    std::array<std::uint8_t, kHeadSize + 10> rk;
    Frame(Rk{{row, static_cast<std::uint16_t>(first_column + i), Load16(cell)}, Load32(cell + 2)}, rk.data());
    // The record lies in a local array, so visit must copy what it wants to keep.
    visit(rk.data(), rk.size());
  }
}

}  // namespace

// A smaller budget is raised to the minimum, because Hold relies on Compact making room even when
// one block fills the whole buffer.
CellTable::CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget)
    : scratch_(std::move(scratch)), sort_budget_(std::max(sort_budget, kSmallestSortBudget)) {}

// Growing may move rows_ and blocks_, so a reference from an earlier call does not outlive the
// next one. Only whole blocks are added, which lets other methods walk all rows of a block without
// a bounds check.
CellTable::RowInfo& CellTable::UsedRow(std::uint32_t row) {
  // Whole blocks of rows, and their blocks, as far as the last used: a sheet of
  // a few rows never touches the rest.
  if (row >= rows_.size()) {
    // At least doubles, so that filling a sheet downwards rarely reallocates, and stops at kRows.
    rows_.resize(std::min<std::size_t>(kRows, std::max<std::size_t>(2 * rows_.size(), (row / kRowsPerBlock + 1) * kRowsPerBlock)));
    blocks_.resize(rows_.size() / kRowsPerBlock);
  }
  rows_end_ = std::max(rows_end_, row + 1);
  return rows_[row];
}

// Completes the record whose cells already stand in run_.record, filling in the head and, for
// several cells, the last column. One cell becomes a 14-byte RK, three become a MULRK of 8 + 18 +
// 2 = 28 bytes. Callers check that the run is not empty, since a count of 0 would give a MULRK
// without cells.
void CellTable::EndRkRun() {
  // Taken before Commit, while the scratch file's size is still the offset where this record
  // starts.
  const std::uint64_t at = scratch_.size();
  const std::size_t cells_end = kHeadSize + 4 + MulRk::kCellSize * run_.count;
  const auto last_column = static_cast<std::uint16_t>(run_.first_column + run_.count - 1);
  const bool single = run_.count == 1;
  const std::size_t size = single ? cells_end : cells_end + 2;
  ByteWriter(run_.record).U16(single ? number::kRk : number::kMulRk).U16(static_cast<std::uint16_t>(size - kHeadSize))
      .U16(run_.row).U16(run_.first_column);
  if (!single) ByteWriter(run_.record + cells_end).U16(last_column);
  scratch_.Commit(size);
  Note(run_.row, run_.first_column, last_column, at, size, run_.count);
  run_.count = 0;
}

// Adds the stretch, cells of one row lying together in the scratch file, to the counts of its row
// and block. Does nothing when there is none.
void CellTable::EndStretch() {
  if (stretch_.cells == 0) return;
  const std::uint16_t row = stretch_.row;
  const auto first = static_cast<std::uint8_t>(stretch_.first_column), last = static_cast<std::uint8_t>(stretch_.last_column);
  // Comes before blocks_ is indexed, because UsedRow also makes the row's block.
  RowInfo& r = UsedRow(row);
  r.bytes = static_cast<std::uint16_t>(r.bytes + stretch_.bytes);  // exact unless the block gets sorted, which counts again
  if (!(r.flags & kHasCells)) {
    r.first_column = first;
    r.last_column = last;
    r.flags |= kHasCells;
  } else {
    r.first_column = std::min(r.first_column, first);
    r.last_column = std::max(r.last_column, last);
  }
  Block& b = blocks_[row / kRowsPerBlock];
  if (b.cells == 0) {
    b.first = stretch_.at;
  } else if ((std::uint32_t{row} << 8 | first) <= b.last_key || b.end != stretch_.at) {
    b.ordered = false;
  }
  b.last_key = std::uint32_t{row} << 8 | last;
  b.end = stretch_.at + stretch_.bytes;
  b.bytes += stretch_.bytes;
  b.cells += stretch_.cells;
  stretch_.cells = 0;
}

// Adds a framed cell record again, as EmitHeld does with sorted cells. A MULRK must not come here,
// as the default case would take it for a Blank; ForEachCell has split those into RK records
// before.
void CellTable::Append(const std::uint8_t* record) {
  const CellHead head{Load16(record + 4), Load16(record + 6), Load16(record + 8)};
  switch (Load16(record)) {
    case number::kRk:
      Add(Rk{head, Load32(record + 10)});
      break;
    case number::kNumber:
      AddRecord(Number{head, std::bit_cast<double>(little_endian::Load64(record + 10))});
      break;
    case number::kLabelSst:
      AddRecord(LabelSst{head, Load32(record + 10)});
      break;
    case number::kBoolErr:
      AddRecord(BoolErr{head, record[10], record[11] != 0});
      break;
    default:
      AddRecord(Blank{head});
      break;
  }
}

// Without a height only the flag goes, and a row beyond rows_ needs nothing. A set flag alone
// gives the row a ROW record, even without cells.
void CellTable::SetRowHeight(std::uint16_t row, std::optional<std::uint16_t> twips) {
  if (twips) {
    RowInfo& r = UsedRow(row);
    r.height = *twips;
    r.flags |= kHasHeight;
  } else if (row < rows_.size()) {
    rows_[row].flags &= static_cast<std::uint8_t>(~kHasHeight);
  }
}

void CellTable::SetRowHidden(std::uint16_t row, bool hidden) {
  if (hidden) {
    UsedRow(row).flags |= kHidden;
  } else if (row < rows_.size()) {
    rows_[row].flags &= static_cast<std::uint8_t>(~kHidden);
  }
}

void CellTable::RowStarts(std::uint32_t block, std::uint64_t block_start, std::uint64_t cells_start,
                          std::span<const std::uint16_t> listed, std::span<std::uint16_t> starts) const {
  // A row starts after the cells of the rows before it; one without cells
  // starts where its cells would be.
  const std::uint32_t first_row = block * kRowsPerBlock;
  std::array<std::uint64_t, kRowsPerBlock> row_start;
  std::uint64_t next = cells_start;
  for (std::uint32_t r = 0; r < kRowsPerBlock; ++r) {
    row_start[r] = next;
    next += rows_[first_row + r].bytes;
  }
  // The first start counts from the end of the block's first ROW record, each later one from the
  // start of the listed row before. With two rows, block_start 1000, cells_start 1040 and 28 bytes
  // in the first row, the starts are 1040 - 1020 = 20 and 28.
  std::uint64_t previous = block_start + kRowRecordSize;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const std::uint64_t start = row_start[listed[k] % kRowsPerBlock];
    // Fits 16 bits once repeats are gone: a row then has at most 256 cells of 18 bytes, 4608 in
    // all.
    starts[k] = static_cast<std::uint16_t>(start - previous);
    previous = start;
  }
}

std::int16_t CellTable::Prepare() {
  // The run goes first, because EndRkRun notes its cells for the stretch that EndStretch then
  // counts.
  if (run_.count != 0) EndRkRun();
  EndStretch();
  if (const std::int16_t e = scratch_.Flush()) return e;
  // Groups of neighbouring blocks that need sorting, each within the budget
  // (or one block alone, which compacts its repeats as it goes).
  std::vector<Group> groups;
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
    // With a budget of 100,000 and blocks of 60,000, 30,000 and 20,000 cells, the first two share
    // a group and the third opens another. Ordered blocks between them may fall inside a group's
    // range, so later loops skip them by the same test.
    if (groups.empty() || groups.back().cells + blocks_[b].cells > sort_budget_) {
      groups.push_back(Group{b, b, 0, 0, 0, {}});
    }
    groups.back().end_block = b + 1;
    groups.back().cells += blocks_[b].cells;
  }
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::size_t first = 0; first < groups.size(); first += kGroupsPerRound) {
    const std::span<Group> round = std::span(groups).subspan(first, std::min(kGroupsPerRound, groups.size() - first));
    // Distribute reads the blocks at their old positions, so it must finish for the whole round
    // before SortDistributed moves any of them.
    if (const std::int16_t e = Distribute(round, chunk)) return e;
    for (Group& g : round) {
      if (const std::int16_t e = SortDistributed(g, chunk)) return e;
    }
  }
  held_.clear();
  held_.shrink_to_fit();
  return scratch_.Flush();
}

// Only a group of one block can fill the buffer, and a block has fewer distinct cells than the
// smallest budget, so Compact always frees a place.
void CellTable::Hold(const std::uint8_t* record, std::uint32_t sequence) {
  if (held_.size() == sort_budget_) Compact();
  Held& h = held_.emplace_back();
  h.key = std::uint32_t{Load16(record + 4)} << 8 | Load16(record + 6);
  h.sequence = sequence;
  h.size = static_cast<std::uint8_t>(kHeadSize + Load16(record + 2));
  std::memcpy(h.bytes, record, h.size);
}

// Sorts the held cells by position and keeps the one with the highest sequence at each: of
// sequences 5, 9 and 12 for one cell, 12 stays. The sequence is kept with the cell because older
// chunks arrive later, and their cells must still lose to a newer one already held.
void CellTable::Compact() {
  std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
    return a.key != b.key ? a.key < b.key : a.sequence < b.sequence;
  });
  std::size_t kept = 0;
  for (std::size_t r = 0; r < held_.size(); ++r) {
    if (r + 1 < held_.size() && held_[r + 1].key == held_[r].key) {
      if (Load16(held_[r].bytes) == number::kLabelSst) {
        // Replaced by a later cell: its string may have no cell left.
        --labels_;
        replaced_labels_ = true;
      }
      continue;
    }
    if (kept != r) held_[kept] = held_[r];
    ++kept;
  }
  held_.resize(kept);
}

// Writes the group's remaining cells, in order, to the end of the scratch file and counts its
// blocks afresh.
std::int16_t CellTable::EmitHeld(const Group& g) {
  Compact();
  for (std::uint32_t b = g.first_block; b < g.end_block; ++b) {
    if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
    // EndStretch only adds, so the old counts must go before the cells are appended again. Flags
    // and column limits of the rows can stay, since dropping repeats leaves every used position in
    // use.
    blocks_[b] = Block{};
    for (std::uint32_t r = b * kRowsPerBlock; r < (b + 1) * kRowsPerBlock; ++r) rows_[r].bytes = 0;
  }
  for (const Held& h : held_) Append(h.bytes);
  // Ends what is still gathering, so that the last cells are counted before the next group starts.
  if (run_.count != 0) EndRkRun();
  EndStretch();
  return scratch_.Flush();
}

// One read over the cells of a round of groups, each cell appended to its
// group's chunk: up to kChunkBody bytes of whole records after a 12-byte head
// (the offset of the group's previous chunk, the record bytes). A group's
// chunks are then read alone.
std::int16_t CellTable::Distribute(std::span<Group> round, std::span<std::uint8_t> chunk) {
  // The range read below may also hold cells of blocks outside this round; their -1 makes the
  // visitor pass over them.
  std::vector<std::int16_t> group_of(kBlocks, -1);
  std::uint64_t begin = kUnknown, end = 0;
  for (std::size_t i = 0; i < round.size(); ++i) {
    Group& g = round[i];
    g.last_chunk = kUnknown;
    g.chunks = 0;
    g.pending.clear();
    for (std::uint32_t b = g.first_block; b < g.end_block; ++b) {
      if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
      group_of[b] = static_cast<std::int16_t>(i);
      begin = std::min(begin, blocks_[b].first);
      // The blocks' old ranges end before any chunk, since chunks are appended behind them, so the
      // read does not meet the chunks it causes.
      end = std::max(end, blocks_[b].end);
    }
  }
  std::int16_t failure = 0;
  const std::int16_t read = scratch_.ForEachRun(begin, end, chunk, [&](std::span<std::uint8_t> run) {
    return ForEachWholeEntry(run, RecordSize, [&](const std::uint8_t* record) {
      const std::int16_t i = group_of[Load16(record + 4) / kRowsPerBlock];
      if (i < 0) return;
      Group& g = round[static_cast<std::size_t>(i)];
      ForEachCell(record, [&](const std::uint8_t* cell, std::size_t size) {
        if (g.pending.size() + size > kChunkBody && failure == 0) failure = WriteChunk(g);
        g.pending.insert(g.pending.end(), cell, cell + size);
      });
    });
  });
  if (read != 0) return read;
  return failure;
}

// Chains the group's chunks backwards: the head names the chunk before, kUnknown for the first,
// and only then does last_chunk move to this one.
std::int16_t CellTable::WriteChunk(Group& g) {
  std::array<std::uint8_t, kChunkHead> head;
  ByteWriter(head.data()).U64(g.last_chunk).U32(static_cast<std::uint32_t>(g.pending.size()));
  g.last_chunk = scratch_.size();
  ++g.chunks;
  scratch_.Append(head);
  const std::int16_t e = scratch_.Append(g.pending);
  g.pending.clear();
  return e;
}

std::int16_t CellTable::SortDistributed(Group& g, std::span<std::uint8_t> chunk) {
  if (const std::int16_t e = scratch_.Flush()) return e;
  // The chunks are read newest first; each cell's sequence still follows the
  // order of the calls: its chunk's place among the group's chunks, then its
  // place in the chunk. The cells not yet in a chunk came last.
  held_.clear();
  // A chunk holds fewer than 2^10 cells.
  std::uint32_t index = 0;
  auto hold_run = [&](std::span<std::uint8_t> run, std::uint64_t ordinal) {
    return ForEachWholeEntry(run, RecordSize, [&](const std::uint8_t* record) {
      // Chunk 2's third cell gets 2 * 1024 + 2 = 2050. A cell record has at least 10 bytes, so
      // 8192 bytes hold at most 819 and the index stays within its 10 bits. It runs on across the
      // pieces in which a chunk may be read.
      Hold(record, static_cast<std::uint32_t>(ordinal << 10) | index++);
    });
  };
  // Written chunks are numbered 0 to g.chunks - 1, so g.chunks ranks these cells above all of
  // them.
  hold_run(g.pending, g.chunks);
  std::uint64_t ordinal = g.chunks;
  for (std::uint64_t at = g.last_chunk; at != kUnknown;) {
    std::array<std::uint8_t, kChunkHead> head;
    if (const std::int16_t e = scratch_.Read(at, head)) return e;
    const std::uint64_t previous = little_endian::Load64(head.data());
    const std::uint32_t size = Load32(head.data() + 8);
    --ordinal;
    index = 0;
    // Chunks hold RK, NUMBER and LABELSST records.
    const std::int16_t read = scratch_.ForEachRun(at + kChunkHead, at + kChunkHead + size, chunk,
                                                  [&](std::span<std::uint8_t> run) { return hold_run(run, ordinal); });
    if (read != 0) return read;
    at = previous;
  }
  // Gives the buffer back now, as the other groups of the round still hold theirs.
  g.pending.clear();
  g.pending.shrink_to_fit();
  return EmitHeld(g);
}

// Marks the string of each cell left in the table. Before Prepare a block's range could still hold
// replaced cells, whose strings would be marked too.
std::int16_t CellTable::MarkLabels(ReferencedStrings& strings) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    if (blocks_[b].cells == 0) continue;
    const std::int16_t read = scratch_.ForEachRun(blocks_[b].first, blocks_[b].end, chunk, [&](std::span<std::uint8_t> run) {
      return ForEachWholeEntry(run, RecordSize, [&](const std::uint8_t* record) {
        if (Load16(record) == number::kLabelSst) strings.Mark(Load32(record + 10));
      });
    });
    if (read != 0) return read;
  }
  return 0;
}

// Any flag counts, so a row that is only hidden or has only a height gets a ROW record as well.
std::size_t CellTable::RowRecordsIn(std::uint32_t block) const {
  std::size_t n = 0;
  for (std::uint32_t r = block * kRowsPerBlock; r < (block + 1) * kRowsPerBlock; ++r) n += rows_[r].flags != 0;
  return n;
}

// The bytes Write will put out for the block: two rows with 70 bytes of cells take 40 + 70 + 12 =
// 122. A block without ROW records is left out and takes none.
std::uint64_t CellTable::BlockSize(std::uint32_t block) const {
  const std::size_t n = RowRecordsIn(block);
  if (n == 0) return 0;
  return kRowRecordSize * n + blocks_[block].bytes + DbCellSize(n);
}

// Counts only rows with cells, unlike first_row and last_row_plus_1, which also take rows with
// just a height or hidden. Without cells the result is a default Dimensions.
Dimensions CellTable::dimensions() const {
  Dimensions d;
  bool any = false;
  for (std::uint32_t r = 0; r < rows_end_; ++r) {
    const RowInfo& info = rows_[r];
    if (!(info.flags & kHasCells)) continue;
    // The first row with cells replaces the default limits, which would otherwise take part in the
    // minimum and maximum below.
    if (!any) d.first_row = r, d.first_column = info.first_column, d.last_column_plus_1 = 0;
    any = true;
    d.last_row_plus_1 = r + 1;
    d.first_column = std::min<std::uint16_t>(d.first_column, info.first_column);
    d.last_column_plus_1 = std::max<std::uint16_t>(d.last_column_plus_1, static_cast<std::uint16_t>(info.last_column + 1));
  }
  return d;
}

std::uint32_t CellTable::first_row() const {
  for (std::uint32_t r = 0; r < rows_end_; ++r) {
    if (rows_[r].flags != 0) return r;
  }
  return 0;
}

std::uint32_t CellTable::last_row_plus_1() const {
  for (std::uint32_t r = rows_end_; r > 0; --r) {
    if (rows_[r - 1].flags != 0) return r;
  }
  return 0;
}

// Tells where the DBCELL records will stand before anything is written, for a table starting at
// `start`. A 122-byte block of two rows at 500 has its DBCELL at 500 + 40 + 70 = 610, and the next
// block starts at 622.
std::vector<std::uint32_t> CellTable::DbCellOffsets(std::uint64_t start) const {
  std::vector<std::uint32_t> offsets;
  std::uint64_t at = start;
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    const std::size_t n = RowRecordsIn(b);
    if (n == 0) continue;
    offsets.push_back(static_cast<std::uint32_t>(at + kRowRecordSize * n + blocks_[b].bytes));
    at += BlockSize(b);
  }
  return offsets;
}

std::uint64_t CellTable::size() const {
  std::uint64_t total = 0;
  for (std::uint32_t b = 0; b < blocks_end(); ++b) total += BlockSize(b);
  return total;
}

// Copies a block's cells with new string numbers. They are changed in the chunk buffer only, and
// each keeps its 4 bytes, so the counted sizes still hold.
std::int16_t CellTable::Renumber(StreamOutput& out, std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk,
                                 const ReferencedStrings& renumbered) {
  std::int16_t failure = 0;
  const std::int16_t read = scratch_.ForEachRun(begin, end, chunk, [&](std::span<std::uint8_t> run) {
    const std::size_t whole = ForEachWholeEntry(run, RecordSize, [&](std::uint8_t* record) {
      if (Load16(record) == number::kLabelSst) ByteWriter(record + 10).U32(renumbered.NewIndex(Load32(record + 10)));
    });
    // A record cut off at the end of the run is not put out; returning `whole` tells ForEachRun
    // how far this call got.
    if (failure == 0) failure = out.Put(run.first(whole));
    return whole;
  });
  return read != 0 ? read : failure;
}

// Writes block by block, and must produce exactly the layout that BlockSize and DbCellOffsets
// calculate. Null for `renumbered` leaves the string numbers as they are.
std::int16_t CellTable::Write(StreamOutput& out, std::uint16_t default_twips, const ReferencedStrings* renumbered) {
  if (const std::int16_t e = scratch_.Flush()) return e;
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    const std::uint32_t first_row = b * kRowsPerBlock;
    std::array<std::uint16_t, kRowsPerBlock> listed{};  // rows with a ROW record, in order
    std::size_t n = 0;
    const std::uint64_t block_start = out.offset();
    for (std::uint32_t r = first_row; r < first_row + kRowsPerBlock; ++r) {
      const RowInfo& info = rows_[r];
      if (info.flags == 0) continue;
      listed[n++] = static_cast<std::uint16_t>(r);
      const bool cells = info.flags & kHasCells;
      const bool height = info.flags & kHasHeight;
      const auto first_column = static_cast<std::uint16_t>(cells ? info.first_column : 0);
      const auto last_column_plus_1 = static_cast<std::uint16_t>(cells ? info.last_column + 1 : 0);
      if (const std::int16_t e = out.Add(Row{static_cast<std::uint16_t>(r), first_column, last_column_plus_1,
                                             height ? info.height : default_twips, height,
                                             (info.flags & kHidden) != 0})) {
        return e;
      }
    }
    if (n == 0) continue;

    const std::uint64_t cells_start = out.offset();
    if (renumbered != nullptr) {
      if (const std::int16_t e = Renumber(out, blocks_[b].first, blocks_[b].end, chunk, *renumbered)) return e;
    } else {
      // Straight from the scratch file into the output's buffer.
      for (std::uint64_t at = blocks_[b].first; at < blocks_[b].end;) {
        const std::span<std::uint8_t> space = out.Space();
        // Without space the loop could not advance, so the write ends with Flush's result.
        if (space.empty()) return out.Flush();
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(space.size(), blocks_[b].end - at));
        if (const std::int16_t e = scratch_.Read(at, space.first(size))) return e;
        out.Commit(size);
        at += size;
      }
    }
    std::uint64_t cell_bytes = 0;
    for (std::uint32_t r = first_row; r < first_row + kRowsPerBlock; ++r) cell_bytes += rows_[r].bytes;
    // The row starts come from the counted bytes, so a count that differs from what was written
    // would put wrong offsets into the DBCELL; the write fails instead.
    if (cells_start + cell_bytes != out.offset()) return error::kInternal;
    std::array<std::uint16_t, kRowsPerBlock> starts{};
    RowStarts(b, block_start, cells_start, {listed.data(), n}, starts);
    const std::uint64_t dbcell = out.offset();
    // The first value is the distance back to the block's first ROW record: 110 in a block with 40
    // bytes of ROW records and 70 of cells.
    if (const std::int16_t e = out.Add(DbCell{static_cast<std::uint32_t>(dbcell - block_start), {starts.data(), n}})) {
      return e;
    }
  }
  return 0;
}

}  // namespace folharo::biff8
