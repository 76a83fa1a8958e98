/*
 * Takes a sheet's cells in any order, appends them as records to a scratch file, and writes them
 * out as 32-row blocks of ROW records, cells and a DBCELL. Cells pass through two buffers in
 * memory, the RK run and the stretch, and EndRkRun and EndStretch must empty them, in that order,
 * before the block and row counts can be read. Prepare does this, then sends blocks that are out
 * of order through Distribute, SortDistributed and EmitHeld, which append them again sorted and
 * point the blocks at the new place. It ends by running WriteTable on a counter, so sizes and
 * DBCELL positions are known before a real Write. MarkLabels and DbCellOffsets rely on that
 * finished state.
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

constexpr std::size_t kChunkSize = 64 * 1024;
// An 8-byte offset of the previous chunk and a 4-byte byte count, as WriteChunk lays them down.
constexpr std::size_t kChunkHead = 12;
constexpr std::size_t kChunkBody = 8 * 1024;
constexpr std::size_t kGroupsPerRound = 64;
// Stands for no chunk at the end of a group's chain, and is the starting value of the search for
// the lowest offset.
constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
// A pass must always have room for one block's distinct cells and one more.
constexpr std::size_t kSmallestSortBudget = CellTable::kRowsPerBlock * 256 + 1;
static_assert(kChunkSize >= CellTable::kLargestCell + kChunkBody, "a chunk's read buffer holds the largest cell");

// The size of the record at `p`, of which `available` bytes are at hand; 0 when too few to tell.
std::size_t RecordSize(const std::uint8_t* p, std::size_t available) {
  return available < kHeadSize ? 0 : kHeadSize + Load16(p + 2);
}

// The size of the cell at `p`: its record, and for a FORMULA with a string
// result the STRING record after it; 0 when the `available` bytes are too few to tell.
std::size_t CellSize(const std::uint8_t* p, std::size_t available) {
  // A string result makes the cell two records long, and both must move together. The cached value
  // starts at byte 10, after the 4-byte head and the row, column and XF, so 18 bytes are needed
  // before the kind of result can be told.
  const std::size_t first = RecordSize(p, available);
  if (first == 0 || Load16(p) != number::kFormula) return first;
  if (available < kHeadSize + 14) return 0;  // up to the cached value
  if (!FormulaValue::IsString(little_endian::Load64(p + 10))) return first;
  if (available < first + kHeadSize) return 0;
  return first + kHeadSize + Load16(p + first + 2);
}

// Calls visit(cell, size) with each cell of a cell record: a MULRK gives an
// RK record for each of its cells, any other record is one cell as it stands.
template <typename Visit>
void ForEachCell(const std::uint8_t* record, Visit&& visit) {
  // The caller passes a whole cell, so the largest size can be given as available without CellSize
  // answering 0.
  if (Load16(record) != number::kMulRk) return visit(record, CellSize(record, CellTable::kLargestCell));
  // The 6 bytes taken off are the row, the first column and the last column; the rest are cells of
  // an XF and an RK value. A body of 24 bytes thus gives (24 - 6) / 6 = 3 cells.
  const std::size_t cells = (Load16(record + 2) - 6) / MulRk::kCellSize;
  const std::uint16_t row = Load16(record + 4), first_column = Load16(record + 6);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint8_t* const cell = record + kHeadSize + 4 + MulRk::kCellSize * i;
    const Rk rk{{row, static_cast<std::uint16_t>(first_column + i), Load16(cell)}, Load32(cell + 2)};
    // The framed cell lives only for this turn of the loop, so a visitor has to copy what it wants
    // to keep.
    std::array<std::uint8_t, kHeadSize + 10> framed;
    Frame(rk, framed.data());
    visit(framed.data(), framed.size());
  }
}

}  // namespace

// Raises a small budget to 32 * 256 + 1 = 8193 cells. Hold depends on this: after Compact, the
// distinct cells of a single block must still leave a free place.
CellTable::CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget)
    : scratch_(std::move(scratch)), sort_budget_(std::max(sort_budget, kSmallestSortBudget)) {}

CellTable::RowInfo& CellTable::UsedRow(std::uint32_t row) {
  // Whole blocks of rows, and their blocks, as far as the last used: a sheet of
  // a few rows never touches the rest.
  if (row >= rows_.size()) {
    // Grows to the row's block or to twice the size, whichever is more, up to kRows. Row 40 first
    // gives 64 rows and 2 blocks; row 70 after that gives 128 rows and 4 blocks. The size stays a
    // multiple of 32, which the division for blocks_ needs. A reference returned earlier does not
    // survive this growth.
    rows_.resize(std::min<std::size_t>(kRows, std::max<std::size_t>(2 * rows_.size(), (row / kRowsPerBlock + 1) * kRowsPerBlock)));
    blocks_.resize(rows_.size() / kRowsPerBlock);
  }
  rows_end_ = std::max(rows_end_, row + 1);
  return rows_[row];
}

// Every path that appends another kind of record calls this first, so that records stand in the
// scratch file in the order of the calls. The count is cleared last because the record is framed
// from the run's own cells.
void CellTable::EndRkRun() {
  const std::uint16_t first = run_.first_column;
  if (run_.count == 1) {
    PutRecord(Rk{{run_.row, first, run_.cells[0].xf}, run_.cells[0].value}, run_.row, first, first, 1);
  } else {
    PutRecord(MulRk{run_.row, first, std::span(run_.cells).first(run_.count)}, run_.row, first,
              static_cast<std::uint16_t>(first + run_.count - 1), run_.count);
  }
  run_.count = 0;
}

std::int16_t CellTable::Add(const Formula& cell) {
  if (cell.value.is_string() || cell.tokens.size() > Formula::kMaxTokens) return error::kInternal;
  return AddRecord(cell);
}

std::int16_t CellTable::Add(const Formula& cell, const String& result) {
  // Checked before the waiting run or the scratch file is touched, so a refused formula leaves the
  // table as it was.
  if (!cell.value.is_string() || cell.tokens.size() > Formula::kMaxTokens ||
      result.text.characters.size() > String::kMaxCharacterBytes) {
    return error::kInternal;
  }
  if (run_.count != 0) EndRkRun();
  const std::uint64_t at = scratch_.size();
  const std::size_t size = FramedSize(cell) + FramedSize(result);
  // The inner Frame returns the end of the FORMULA, where the STRING begins. Both are reserved,
  // committed and noted as one cell, so nothing can come between them.
  Frame(result, Frame(cell, scratch_.Reserve(size)));
  scratch_.Commit(size);
  Note(cell.cell.row, cell.cell.column, cell.cell.column, at, size, 1);
  return scratch_.failure();
}

// Moves the stretch's totals into its row and block. Until then the row's flags, column range and
// bytes lack these cells, so it has to run before anything scans rows_ or blocks_.
void CellTable::EndStretch() {
  if (stretch_.cells == 0) return;
  const std::uint16_t row = stretch_.row;
  const auto first = static_cast<std::uint8_t>(stretch_.first_column), last = static_cast<std::uint8_t>(stretch_.last_column);
  RowInfo& r = UsedRow(row);
  r.bytes += stretch_.bytes;  // exact unless the block gets sorted, which counts again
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

void CellTable::Append(const std::uint8_t* cell) {
  const std::uint16_t row = Load16(cell + 4), column = Load16(cell + 6);
  if (Load16(cell) == number::kRk) {
    // Goes through Add so that RK cells split for sorting are gathered into MULRK records again.
    Add(Rk{{row, column, Load16(cell + 8)}, Load32(cell + 10)});  // may join a MULRK
    return;
  }
  if (run_.count != 0) EndRkRun();
  const std::uint64_t at = scratch_.size();
  const std::size_t size = CellSize(cell, kLargestCell);
  std::memcpy(scratch_.Reserve(size), cell, size);
  scratch_.Commit(size);
  Note(row, column, column, at, size, 1);
}

void CellTable::SetRowHeight(std::uint16_t row, std::optional<std::uint16_t> twips) {
  if (twips) {
    RowInfo& r = UsedRow(row);
    r.height = *twips;
    r.flags |= kHasHeight;
  } else if (row < rows_.size()) {
    // Clearing a height never grows rows_, and if no other flag is left, the row gets no ROW
    // record.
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

void CellTable::RowStarts(std::uint32_t block, std::uint64_t first_row_end, std::uint64_t cells_start,
                          std::span<const std::uint16_t> listed, std::span<std::uint16_t> starts) const {
  // A row starts after the cells of the rows before it; one without cells
  // starts where its cells would be. An offset is 16 bits in the format: a
  // row of more than 64 KiB of cells (long formulas) makes the next one wrap.
  const std::uint32_t first_row = block * kRowsPerBlock;
  std::array<std::uint64_t, kRowsPerBlock> row_start;
  std::uint64_t next = cells_start;
  for (std::uint32_t r = 0; r < kRowsPerBlock; ++r) {
    row_start[r] = next;
    next += rows_[first_row + r].bytes;
  }
  std::uint64_t previous = first_row_end;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    // The listed rows are sheet rows, while row_start is indexed within the block: row 40 is entry
    // 8.
    const std::uint64_t start = row_start[listed[k] % kRowsPerBlock];
    // The first offset counts from the end of the first ROW record, each later one from the start
    // of the listed row before it. With two 20-byte ROW records from position 0 and 28 bytes of
    // cells in the first row, the cells start at 40 and the offsets are 40 - 20 = 20 and 68 - 40 =
    // 28.
    starts[k] = static_cast<std::uint16_t>(start - previous);
    previous = start;
  }
}

std::int16_t CellTable::Prepare() {
  // The run must end before the stretch, because ending it notes one more record. The flush then
  // comes before the first read of the scratch file.
  if (run_.count != 0) EndRkRun();
  EndStretch();
  if (const std::int16_t e = scratch_.Flush()) return e;
  // Groups of neighbouring blocks that need sorting, each within the budget
  // (or one block alone, which compacts its repeats as it goes).
  std::vector<Group> groups;
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
    // With a budget of 65536, blocks of 40000, 20000 and 10000 cells give one group of 60000 and
    // another of 10000. Ordered blocks are skipped but may lie between a group's first and last
    // block, which is why Distribute and EmitHeld test the flag again. The counts still include
    // repeated cells.
    if (groups.empty() || groups.back().cells + blocks_[b].cells > sort_budget_) {
      groups.push_back(Group{b, b, 0, 0, 0, {}});
    }
    groups.back().end_block = b + 1;
    groups.back().cells += blocks_[b].cells;
  }
  std::vector<std::uint8_t> chunk(kChunkSize);
  // Each round costs one read over its blocks' range, and the round's size limits how many pending
  // buffers are filled at once: 130 groups take rounds of 64, 64 and 2.
  for (std::size_t first = 0; first < groups.size(); first += kGroupsPerRound) {
    const std::span<Group> round = std::span(groups).subspan(first, std::min(kGroupsPerRound, groups.size() - first));
    if (const std::int16_t e = Distribute(round, chunk)) return e;
    for (Group& g : round) {
      if (const std::int16_t e = SortDistributed(g, chunk)) return e;
    }
  }
  held_.clear();
  held_.shrink_to_fit();
  if (const std::int16_t e = scratch_.Flush()) return e;
  RecordCounter counter;
  dbcells_.clear();
  // The default height given here does not matter, since a height changes a ROW record's content
  // and not its size. Renumbered strings likewise leave sizes alone, so the counted positions hold
  // for the later Write.
  if (const std::int16_t e = WriteTable(counter, 0, nullptr, &dbcells_)) return e;
  size_ = counter.offset();
  return 0;
}

void CellTable::Hold(const std::uint8_t* cell, std::uint32_t sequence, std::uint64_t at) {
  // Dropping repeats always frees a place: a group of several blocks has no more cells than the
  // budget, and a lone block has at most 8192 distinct ones.
  if (held_.size() == sort_budget_) Compact();
  Held& h = held_.emplace_back();
  h.key = std::uint32_t{Load16(cell + 4)} << 8 | Load16(cell + 6);
  h.sequence = sequence;
  h.size = static_cast<std::uint16_t>(CellSize(cell, kLargestCell));
  if (h.size <= kHeldBytes) {
    std::memcpy(h.bytes, cell, h.size);
  } else {
    // The record number is kept in front of the offset because Compact looks at the first two
    // bytes of each held cell, whatever its size.
    std::memcpy(h.bytes, cell, 2);
    little_endian::Store64(h.bytes + 2, at);
  }
}

void CellTable::Compact() {
  // Puts repeats of a cell side by side with the latest call last, so the loop below keeps an
  // entry only if the next one has another key. It may run several times in one pass; since the
  // sequence stays with the cell, a survivor is compared correctly with cells held later.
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

std::int16_t CellTable::EmitHeld(const Group& g) {
  Compact();
  for (std::uint32_t b = g.first_block; b < g.end_block; ++b) {
    if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
    // Append counts the cells again from nothing, so the block starts anew as ordered and its
    // rows' bytes go back to 0. Left in place, the old bytes would be added twice and WriteTable's
    // check would fail. The column ranges stay, as dropping a repeat does not change them.
    blocks_[b] = Block{};
    for (std::uint32_t r = b * kRowsPerBlock; r < (b + 1) * kRowsPerBlock; ++r) rows_[r].bytes = 0;
  }
  std::vector<std::uint8_t> large;  // a cell read back from its chunk
  for (const Held& h : held_) {
    if (h.size <= kHeldBytes) {
      Append(h.bytes);
      continue;
    }
    large.resize(h.size);
    if (const std::int16_t e = scratch_.Read(little_endian::Load64(h.bytes + 2), large)) return e;
    Append(large.data());
  }
  // The last cells are still in the run and the stretch; they must reach blocks_ before the next
  // group or the counting pass.
  if (run_.count != 0) EndRkRun();
  EndStretch();
  return scratch_.Flush();
}

// One read over the cells of a round of groups, each cell appended to its
// group's chunk: up to kChunkBody bytes of whole records after a 12-byte head
// (the offset of the group's previous chunk, the record bytes). A group's
// chunks are then read alone.
std::int16_t CellTable::Distribute(std::span<Group> round, std::span<std::uint8_t> chunk) {
  // A block keeps -1 if it is ordered or belongs to another round. Its records can lie within the
  // range read and are passed over.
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
      end = std::max(end, blocks_[b].end);
    }
  }
  std::int16_t failure = 0;
  // The range is fixed before any chunk is written, and chunks are appended behind it, so the read
  // does not run into them.
  const std::int16_t read = scratch_.ForEachRun(begin, end, chunk, [&](std::span<std::uint8_t> run) {
    return ForEachWholeEntry(run, CellSize, [&](const std::uint8_t* record) {
      const std::int16_t i = group_of[Load16(record + 4) / kRowsPerBlock];
      if (i < 0) return;
      Group& g = round[static_cast<std::size_t>(i)];
      ForEachCell(record, [&](const std::uint8_t* cell, std::size_t size) {
        // A cell is never split. One larger than kChunkBody finds the pending buffer emptied first
        // and gets a chunk of its own, which is why the read buffer must hold more than a chunk
        // body.
        if (!g.pending.empty() && g.pending.size() + size > kChunkBody && failure == 0) failure = WriteChunk(g);
        g.pending.insert(g.pending.end(), cell, cell + size);
      });
    });
  });
  if (read != 0) return read;
  return failure;
}

std::int16_t CellTable::WriteChunk(Group& g) {
  std::array<std::uint8_t, kChunkHead> head;
  // The head takes the old last_chunk before the next line replaces it, which links the chunks
  // from newest to oldest; the first chunk carries kUnknown and ends the chain.
  ByteWriter(head.data()).U64(g.last_chunk).U32(static_cast<std::uint32_t>(g.pending.size()));
  g.last_chunk = scratch_.size();
  ++g.chunks;
  scratch_.Append(head);
  const std::int16_t e = scratch_.Append(g.pending);
  g.pending.clear();
  return e;
}

std::int16_t CellTable::SortDistributed(Group& g, std::span<std::uint8_t> chunk) {
  // Every cell in a chunk, so that each has a place in the scratch file.
  if (!g.pending.empty()) {
    if (const std::int16_t e = WriteChunk(g)) return e;
  }
  g.pending.shrink_to_fit();
  if (const std::int16_t e = scratch_.Flush()) return e;
  // The chunks are read newest first; each cell's sequence still follows the
  // order of the calls: its chunk's place among the group's chunks, then its
  // place in the chunk (a chunk holds fewer than 2^10 cells).
  held_.clear();
  // Counts down with the chain: of three chunks, the newest gets 2 and the oldest 0.
  std::uint64_t ordinal = g.chunks;
  for (std::uint64_t at = g.last_chunk; at != kUnknown;) {
    std::array<std::uint8_t, kChunkHead> head;
    if (const std::int16_t e = scratch_.Read(at, head)) return e;
    const std::uint64_t previous = little_endian::Load64(head.data());
    const std::uint32_t size = Load32(head.data() + 8);
    --ordinal;
    std::uint32_t index = 0;
    std::uint64_t run_at = at + kChunkHead;  // scratch offset of the run's first byte
    const std::int16_t read = scratch_.ForEachRun(at + kChunkHead, at + kChunkHead + size, chunk, [&](std::span<std::uint8_t> run) {
      const std::size_t taken = ForEachWholeEntry(run, CellSize, [&](const std::uint8_t* cell) {
        // The sixth cell of the second chunk gets 1 << 10 | 5 = 1029, above every cell of the
        // first chunk. The offset passed along is the cell's place in the chunk, from which
        // EmitHeld reads a large cell back.
        Hold(cell, static_cast<std::uint32_t>(ordinal << 10) | index++, run_at + static_cast<std::uint64_t>(cell - run.data()));
      });
      // Advances by the whole cells taken, not by the run's length, so that a cell cut off at the
      // end of a run gets its true offset when it comes again.
      run_at += taken;
      return taken;
    });
    if (read != 0) return read;
    at = previous;
  }
  return EmitHeld(g);
}

std::int16_t CellTable::MarkLabels(ReferencedStrings& strings) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    if (blocks_[b].cells == 0) continue;
    const std::int16_t read = scratch_.ForEachRun(blocks_[b].first, blocks_[b].end, chunk, [&](std::span<std::uint8_t> run) {
      // Looks at single records, as a FORMULA and its STRING need no joining here. After sorting,
      // a block's range holds only the cells that were kept, so strings of replaced cells stay
      // unmarked.
      return ForEachWholeEntry(run, RecordSize, [&](const std::uint8_t* record) {
        if (Load16(record) == number::kLabelSst) strings.Mark(Load32(record + 10));
      });
    });
    if (read != 0) return read;
  }
  return 0;
}

Dimensions CellTable::dimensions() const {
  Dimensions d;
  bool any = false;
  for (std::uint32_t r = 0; r < rows_end_; ++r) {
    const RowInfo& info = rows_[r];
    // Rows that only have a height or are hidden do not widen the dimensions, though first_row and
    // last_row_plus_1 count them.
    if (!(info.flags & kHasCells)) continue;
    // The first row with cells sets the starting values, so that the minimum and maximum below do
    // not depend on the defaults.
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

std::vector<std::uint32_t> CellTable::DbCellOffsets(std::uint64_t start) const {
  std::vector<std::uint32_t> offsets;
  offsets.reserve(dbcells_.size());
  // The stored positions count from the table's start: 540 in a table starting at 1000 becomes
  // 1540.
  for (const std::uint32_t at : dbcells_) offsets.push_back(static_cast<std::uint32_t>(start + at));
  return offsets;
}

std::int16_t CellTable::Renumber(StreamOutput& out, std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk,
                                 const ReferencedStrings& renumbered) {
  std::int16_t failure = 0;
  const std::int16_t read = scratch_.ForEachRun(begin, end, chunk, [&](std::span<std::uint8_t> run) {
    const std::size_t whole = ForEachWholeEntry(run, RecordSize, [&](std::uint8_t* record) {
      if (Load16(record) == number::kLabelSst) {
        // Rewrites the record in place with the same row, column and XF. Its size does not change,
        // so row offsets and DBCELL positions stay right.
        Frame(LabelSst{{Load16(record + 4), Load16(record + 6), Load16(record + 8)}, renumbered.NewIndex(Load32(record + 10))},
              record);
      }
    });
    // The callback has to return the bytes taken, so a failed Put is kept aside and returned at
    // the end, with no further output after it.
    if (failure == 0) failure = out.Put(run.first(whole));
    return whole;
  });
  return read != 0 ? read : failure;
}

std::int16_t CellTable::CopyCells(StreamOutput& out, const Block& block, const ReferencedStrings* renumbered) {
  if (const std::int16_t e = scratch_.Flush()) return e;
  if (renumbered != nullptr) {
    std::vector<std::uint8_t> chunk(kChunkSize);
    return Renumber(out, block.first, block.end, chunk, *renumbered);
  }
  // Straight from the scratch file into the output's buffer.
  for (std::uint64_t at = block.first; at < block.end;) {
    const std::span<std::uint8_t> space = out.Space();
    // Leaves the copy short with the status of Flush. Should that be 0, WriteTable still finds too
    // few bytes and returns kInternal.
    if (space.empty()) return out.Flush();
    // A piece may end in the middle of a record, as the bytes are copied without being looked at.
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(space.size(), block.end - at));
    if (const std::int16_t e = scratch_.Read(at, space.first(size))) return e;
    out.Commit(size);
    at += size;
  }
  return 0;
}

template <typename Output>
std::int16_t CellTable::WriteTable(Output& out, std::uint16_t default_twips, const ReferencedStrings* renumbered,
                                   std::vector<std::uint32_t>* dbcells) {
  const std::uint64_t table_start = out.offset();
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    const std::uint32_t first_row = b * kRowsPerBlock;
    std::array<std::uint16_t, kRowsPerBlock> listed{};  // rows with a ROW record, in order
    std::size_t n = 0;
    const std::uint64_t block_start = out.offset();
    std::uint64_t first_row_end = 0;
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
      // Kept for RowStarts, as the first DBCELL offset counts from here.
      if (n == 1) first_row_end = out.offset();
    }
    // A block whose rows have no flags has no cells either, and gets no DBCELL.
    if (n == 0) continue;

    const std::uint64_t cells_start = out.offset();
    if (const std::int16_t e = CopyCells(out, blocks_[b], renumbered)) return e;
    std::uint64_t cell_bytes = 0;
    for (std::uint32_t r = first_row; r < first_row + kRowsPerBlock; ++r) cell_bytes += rows_[r].bytes;
    // The rows' byte counts, from which the DBCELL offsets are made, must add up to what was
    // copied. The counting pass makes the same test, so a mismatch already shows in Prepare.
    if (cells_start + cell_bytes != out.offset()) return error::kInternal;
    std::array<std::uint16_t, kRowsPerBlock> starts{};
    RowStarts(b, first_row_end, cells_start, {listed.data(), n}, starts);
    const std::uint64_t dbcell = out.offset();
    if (dbcells != nullptr) dbcells->push_back(static_cast<std::uint32_t>(dbcell - table_start));
    // The DBCELL gives the distance back to the block's first ROW record, while the position
    // stored above counts from the start of the table.
    if (const std::int16_t e = out.Add(DbCell{static_cast<std::uint32_t>(dbcell - block_start), {starts.data(), n}})) {
      return e;
    }
  }
  return 0;
}

// Write in the header calls this template, whose body is visible only here, so each output type it
// is used with needs a line like these to link.
template std::int16_t CellTable::WriteTable(StreamOutput&, std::uint16_t, const ReferencedStrings*, std::vector<std::uint32_t>*);
template std::int16_t CellTable::WriteTable(RecordCounter&, std::uint16_t, const ReferencedStrings*, std::vector<std::uint32_t>*);

}  // namespace folharo::biff8
