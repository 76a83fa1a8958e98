#include "biff8/cell_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

using little_endian::Load16;
using little_endian::Load32;

constexpr std::size_t kRowRecordSize = kHeadSize + 16;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kChunkHead = 12;
constexpr std::size_t kChunkBody = 8 * 1024;
constexpr std::size_t kGroupsPerRound = 64;
constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
// A pass must always have room for one block's distinct cells and one more.
constexpr std::size_t kSmallestSortBudget = CellTable::kRowsPerBlock * 256 + 1;

std::size_t DbCellSize(std::size_t row_records) { return kHeadSize + 4 + 2 * row_records; }

}  // namespace

CellTable::CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget)
    : scratch_(std::move(scratch)), sort_budget_(std::max(sort_budget, kSmallestSortBudget)) {}

CellTable::RowInfo& CellTable::UsedRow(std::uint32_t row) {
  // Whole blocks of rows, and their blocks, as far as the last used: a sheet of
  // a few rows never touches the rest.
  if (row >= rows_.size()) {
    rows_.resize(std::min<std::size_t>(kRows, std::max<std::size_t>(2 * rows_.size(), (row / kRowsPerBlock + 1) * kRowsPerBlock)));
    blocks_.resize(rows_.size() / kRowsPerBlock);
  }
  rows_end_ = std::max(rows_end_, row + 1);
  return rows_[row];
}

void CellTable::EndRun() {
  if (run_.cells == 0) return;
  const std::uint32_t row = last_key_ >> 8;
  RowInfo& r = rows_[row];
  r.bytes = static_cast<std::uint16_t>(r.bytes + run_.bytes);
  r.last_column = std::max(r.last_column, static_cast<std::uint8_t>(last_key_));
  Block& b = blocks_[row / kRowsPerBlock];
  b.last_key = last_key_;
  b.end = last_end_;
  b.bytes += run_.bytes;
  b.compact |= run_.compact;
  b.cells += run_.cells;
  run_ = Run{};
}

void CellTable::NoteAny(std::uint16_t row, std::uint16_t column, std::uint64_t at, std::size_t size, bool label) {
  RowInfo& r = UsedRow(row);
  r.bytes = static_cast<std::uint16_t>(r.bytes + size);  // exact unless the block gets sorted, which counts again
  const auto col = static_cast<std::uint8_t>(column);
  if (!(r.flags & kHasCells)) {
    r.first_column = r.last_column = col;
    r.flags |= kHasCells;
  } else {
    r.first_column = std::min(r.first_column, col);
    r.last_column = std::max(r.last_column, col);
  }
  Block& b = blocks_[row / kRowsPerBlock];
  const std::uint32_t key = std::uint32_t{row} << 8 | col;
  if (b.cells == 0) {
    b.first = at;
  } else if (key <= b.last_key || b.end != at) {
    b.ordered = false;
  }
  b.last_key = key;
  b.end = at + size;
  b.bytes += size;
  ++b.cells;
  if (label) ++labels_;
}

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
  std::uint64_t previous = block_start + kRowRecordSize;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const std::uint64_t start = row_start[listed[k] % kRowsPerBlock];
    starts[k] = static_cast<std::uint16_t>(start - previous);
    previous = start;
  }
}

std::int16_t CellTable::Prepare() {
  EndRun();
  if (const std::int16_t e = scratch_.Flush()) return e;
  // Groups of neighbouring blocks that need sorting, each within the budget
  // (or one block alone, which compacts its repeats as it goes).
  std::vector<Group> groups;
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
    if (groups.empty() || groups.back().cells + blocks_[b].cells > sort_budget_) {
      groups.push_back(Group{b, b, 0, 0, 0, {}});
    }
    groups.back().end_block = b + 1;
    groups.back().cells += blocks_[b].cells;
  }
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::size_t first = 0; first < groups.size(); first += kGroupsPerRound) {
    const std::span<Group> round = std::span(groups).subspan(first, std::min(kGroupsPerRound, groups.size() - first));
    if (const std::int16_t e = Distribute(round, chunk)) return e;
    for (Group& g : round) {
      if (const std::int16_t e = SortDistributed(g, chunk)) return e;
    }
  }
  held_.clear();
  held_.shrink_to_fit();
  return scratch_.Flush();
}

void CellTable::Hold(const std::uint8_t* record, std::uint32_t sequence) {
  if (held_.size() == sort_budget_) Compact();
  Held& h = held_.emplace_back();
  h.key = std::uint32_t{Load16(record + 4)} << 8 | Load16(record + 6);
  h.sequence = sequence;
  h.size = static_cast<std::uint8_t>(kHeadSize + Load16(record + 2));
  std::memcpy(h.bytes, record, h.size);
}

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

std::int16_t CellTable::EmitHeld(const Group& g) {
  Compact();
  for (std::uint32_t b = g.first_block; b < g.end_block; ++b) {
    if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
    blocks_[b] = Block{};
    for (std::uint32_t r = b * kRowsPerBlock; r < (b + 1) * kRowsPerBlock; ++r) rows_[r].bytes = 0;
  }
  for (const Held& h : held_) {
    Block& b = blocks_[(h.key >> 8) / kRowsPerBlock];
    const std::uint64_t at = scratch_.size();
    if (b.cells == 0) b.first = at;
    b.end = at + h.size;
    b.bytes += h.size;
    b.last_key = h.key;
    ++b.cells;
    RowInfo& row = rows_[h.key >> 8];
    row.bytes = static_cast<std::uint16_t>(row.bytes + h.size);
    if (const std::int16_t e = scratch_.Append({h.bytes, h.size})) return e;
  }
  return scratch_.Flush();
}

// One read over the cells of a round of groups, each cell appended to its
// group's chunk: up to kChunkBody bytes of whole records after a 12-byte head
// (the offset of the group's previous chunk, the record bytes). A group's
// chunks are then read alone.
std::int16_t CellTable::Distribute(std::span<Group> round, std::span<std::uint8_t> chunk) {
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
  cell_scratch::CellExpander expander;
  const std::int16_t read = scratch_.ForEachRun(begin, end, chunk, cell_scratch::EntrySize, [&](std::span<const std::uint8_t> run) {
    for (std::size_t at = 0; at < run.size();) {
      std::uint8_t room[kLargestCellRecord];
      std::size_t entry_size;
      const std::uint8_t* const record = expander.Record(run.data() + at, room, entry_size);
      const std::size_t size = kHeadSize + Load16(record + 2);
      at += entry_size;
      const std::int16_t i = group_of[Load16(record + 4) / kRowsPerBlock];
      if (i < 0) continue;
      Group& g = round[static_cast<std::size_t>(i)];
      if (g.pending.size() + size > kChunkBody && failure == 0) failure = WriteChunk(g);
      g.pending.insert(g.pending.end(), record, record + size);
    }
  });
  if (read != 0) return read;
  return failure;
}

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
  auto hold_run = [this](std::span<const std::uint8_t> run, std::uint64_t ordinal) {
    std::uint32_t index = 0;
    for (std::size_t at = 0; at < run.size(); at += kHeadSize + Load16(run.data() + at + 2)) {
      Hold(run.data() + at, static_cast<std::uint32_t>(ordinal << 10) | index++);
    }
  };
  hold_run(g.pending, g.chunks);
  std::uint64_t ordinal = g.chunks;
  for (std::uint64_t at = g.last_chunk; at != kUnknown;) {
    std::array<std::uint8_t, kChunkHead> head;
    if (const std::int16_t e = scratch_.Read(at, head)) return e;
    const std::uint64_t previous = little_endian::Load64(head.data());
    const std::uint32_t size = Load32(head.data() + 8);
    --ordinal;
    // Chunks hold framed records only.
    const std::int16_t read = scratch_.ForEachRun(at + kChunkHead, at + kChunkHead + size, chunk, cell_scratch::EntrySize,
                                                  [&](std::span<const std::uint8_t> run) { hold_run(run, ordinal); });
    if (read != 0) return read;
    at = previous;
  }
  g.pending.clear();
  g.pending.shrink_to_fit();
  return EmitHeld(g);
}

std::int16_t CellTable::MarkLabels(ReferencedStrings& strings) {
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::uint32_t b = 0; b < blocks_end(); ++b) {
    if (blocks_[b].cells == 0) continue;
    cell_scratch::CellExpander expander;
    const std::int16_t read = scratch_.ForEachRun(blocks_[b].first, blocks_[b].end, chunk, cell_scratch::EntrySize,
                                                  [&](std::span<const std::uint8_t> run) {
      for (std::size_t at = 0, size = 0; at < run.size(); at += size) {
        std::uint8_t room[kLargestCellRecord];
        const std::uint8_t* const record = expander.Record(run.data() + at, room, size);
        if (Load16(record) == number::kLabelSst) strings.Mark(Load32(record + 10));
      }
    });
    if (read != 0) return read;
  }
  return 0;
}

std::size_t CellTable::RowRecordsIn(std::uint32_t block) const {
  std::size_t n = 0;
  for (std::uint32_t r = block * kRowsPerBlock; r < (block + 1) * kRowsPerBlock; ++r) n += rows_[r].flags != 0;
  return n;
}

std::uint64_t CellTable::BlockSize(std::uint32_t block) const {
  const std::size_t n = RowRecordsIn(block);
  if (n == 0) return 0;
  return kRowRecordSize * n + blocks_[block].bytes + DbCellSize(n);
}

Dimensions CellTable::dimensions() const {
  Dimensions d;
  bool any = false;
  for (std::uint32_t r = 0; r < rows_end_; ++r) {
    const RowInfo& info = rows_[r];
    if (!(info.flags & kHasCells)) continue;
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

// Entries are read a chunk at a time and expanded straight into the output's
// buffer. One that starts within the largest record's size of a chunk's end
// may be cut, and waits for the next chunk, unless the range ends there.
std::int16_t CellTable::ExpandInto(StreamOutput& out, std::uint64_t begin, std::uint64_t end,
                                   std::span<std::uint8_t> chunk, const ReferencedStrings* renumbered) {
  cell_scratch::CellExpander expander;
  std::size_t carried = 0;
  for (std::uint64_t at = begin; at < end || carried != 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size() - carried, end - at));
    if (const std::int16_t e = scratch_.Read(at, chunk.subspan(carried, n))) return e;
    at += n;
    const std::size_t filled = carried + n;
    const std::size_t limit =
        at == end ? filled : filled >= kLargestCellRecord ? filled - kLargestCellRecord + 1 : 0;
    std::size_t pos = 0;
    while (pos < limit) {
      const std::span<std::uint8_t> space = out.Space();
      if (space.empty()) return out.Flush();
      if (space.size() < kLargestCellRecord) {
        if (const std::int16_t e = out.Flush()) return e;
        continue;
      }
      std::uint8_t* put = space.data();
      std::uint8_t* const last = space.data() + space.size() - kLargestCellRecord;
      for (std::size_t size = 0; pos < limit && put <= last; pos += size) {
        std::uint8_t* const record = put;
        put = expander.Expand(chunk.data() + pos, put, size);
        if (renumbered != nullptr && Load16(record) == number::kLabelSst) {
          ByteWriter(record + 10).U32(renumbered->NewIndex(Load32(record + 10)));
        }
      }
      out.Commit(static_cast<std::size_t>(put - space.data()));
    }
    carried = filled - pos;
    std::memmove(chunk.data(), chunk.data() + pos, carried);
  }
  return 0;
}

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
    if (blocks_[b].compact || renumbered != nullptr) {
      if (const std::int16_t e = ExpandInto(out, blocks_[b].first, blocks_[b].end, chunk, renumbered)) return e;
    } else {
      // Framed records only: straight from the scratch file into the output's buffer.
      for (std::uint64_t at = blocks_[b].first; at < blocks_[b].end;) {
        const std::span<std::uint8_t> space = out.Space();
        if (space.empty()) return out.Flush();
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(space.size(), blocks_[b].end - at));
        if (const std::int16_t e = scratch_.Read(at, space.first(size))) return e;
        out.Commit(size);
        at += size;
      }
    }
    std::uint64_t cell_bytes = 0;
    for (std::uint32_t r = first_row; r < first_row + kRowsPerBlock; ++r) cell_bytes += rows_[r].bytes;
    if (cells_start + cell_bytes != out.offset()) return error::kInternal;
    std::array<std::uint16_t, kRowsPerBlock> starts{};
    RowStarts(b, block_start, cells_start, {listed.data(), n}, starts);
    const std::uint64_t dbcell = out.offset();
    if (const std::int16_t e = out.Add(DbCell{static_cast<std::uint32_t>(dbcell - block_start), {starts.data(), n}})) {
      return e;
    }
  }
  return 0;
}

}  // namespace folharo::biff8
