#include "biff8/cell_table.hpp"

#include "folharo/errors.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace folharo::biff8 {
namespace {

constexpr std::size_t kRowRecordSize = kHeadSize + 16;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kChunkHead = 12;
constexpr std::size_t kChunkBody = 8 * 1024;
constexpr std::size_t kGroupsPerRound = 64;
constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
// A pass must always have room for one block's distinct cells and one more.
constexpr std::size_t kSmallestSortBudget = CellTable::kRowsPerBlock * 256 + 1;

std::size_t DbCellSize(std::size_t row_records) { return kHeadSize + 4 + 2 * row_records; }
// The open block written directly: its ROW records, its cells, its DBCELL.
constexpr std::size_t kBlockBufferSize =
    CellTable::kRowsPerBlock * (kRowRecordSize + 256 * kLargestCellRecord) + kHeadSize + 4 + 2 * CellTable::kRowsPerBlock;
// Written directly, complete blocks wait until they make this much.
constexpr std::size_t kStageSize = 512 * 1024;

}  // namespace

CellTable::CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget)
    : scratch_(std::move(scratch)),
      sort_budget_(std::max(sort_budget, kSmallestSortBudget)) {}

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

void CellTable::WriteDirectly(SectorWriter& sectors) {
  direct_ = &sectors;
  // Room for the bytes carried past the last unit written and the open block;
  // more once a block is complete (GrowStage).
  block_ = std::make_unique_for_overwrite<std::uint8_t[]>(SectorWriter::kRunUnit + kBlockBufferSize);
  staged_begin_ = staged_end_ = area_ = block_.get() + SectorWriter::kRunUnit;
}

void CellTable::GrowStage() {
  if (staged_) return;
  // A table that falls back before its first block is complete never takes this memory.
  auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(SectorWriter::kRunUnit + kStageSize + kBlockBufferSize);
  // What waits, and the open block's cells, if any.
  std::memcpy(grown.get() + (staged_begin_ - block_.get()), staged_begin_,
              static_cast<std::size_t>(staged_end_ - staged_begin_));
  if (block_end_ > kRowArea) {
    std::memcpy(grown.get() + (area_ - block_.get()) + kRowArea, area_ + kRowArea, block_end_ - kRowArea);
  }
  staged_begin_ = grown.get() + (staged_begin_ - block_.get());
  staged_end_ = grown.get() + (staged_end_ - block_.get());
  area_ = grown.get() + (area_ - block_.get());
  block_ = std::move(grown);
  staged_ = true;
}

std::int16_t CellTable::SetDefaultHeight(std::uint16_t twips) {
  if (direct_ != nullptr && rows_written_ && twips != default_twips_) {
    if (const std::int16_t e = LeaveDirect()) return e;
  }
  default_twips_ = twips;
  return 0;
}

std::int16_t CellTable::SetRowHeight(std::uint16_t row, std::optional<std::uint16_t> twips) {
  if (direct_ != nullptr && row / kRowsPerBlock < open_block_) {
    if (const std::int16_t e = LeaveDirect()) return e;
  }
  if (twips) {
    RowInfo& r = UsedRow(row);
    r.height = *twips;
    r.flags |= kHasHeight;
  } else if (row < rows_.size()) {
    rows_[row].flags &= static_cast<std::uint8_t>(~kHasHeight);
  }
  return 0;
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

void CellTable::EndRow() {
  if (!row_open_) return;
  RowInfo& r = rows_[(row_end_key_ >> 8) - 1];
  r.last_column = static_cast<std::uint8_t>(next_key_ - 1);
  r.bytes = static_cast<std::uint16_t>(block_end_ - row_start_);
  row_open_ = false;
  row_end_key_ = next_key_;
}

std::int16_t CellTable::StartRow(std::uint32_t key) {
  EndRow();
  if (key >> kBlockShift > open_block_) {
    if (const std::int16_t e = WriteBlocksBefore(key >> kBlockShift)) return e;
  }
  if (area_ != block_.get() + SectorWriter::kRunUnit) GrowStage();
  const std::uint32_t row = key >> 8;
  RowInfo& r = UsedRow(row);
  r.first_column = static_cast<std::uint8_t>(key);
  r.flags |= kHasCells;
  row_open_ = true;
  row_end_key_ = (row + 1) << 8;
  row_start_ = block_end_;
  return 0;
}

std::int16_t CellTable::WriteBlocksBefore(std::uint32_t end) {
  EndRow();
  for (std::uint32_t b = open_block_; b < std::min(end, blocks_end()); ++b) {
    // The ROW records go right before the cells, the DBCELL right after them.
    std::array<std::uint16_t, kRowsPerBlock> listed{};
    std::size_t n = 0;
    for (std::uint32_t r = b * kRowsPerBlock; r < (b + 1) * kRowsPerBlock; ++r) {
      if (rows_[r].flags != 0) listed[n++] = static_cast<std::uint16_t>(r);
    }
    if (n == 0) continue;
    // A block after complete ones that wait needs the room for them.
    if (area_ != block_.get() + SectorWriter::kRunUnit) GrowStage();
    std::uint8_t* const first = area_ + kRowArea - kRowRecordSize * n;
    std::uint8_t* put = first;
    for (std::size_t k = 0; k < n; ++k) {
      const RowInfo& info = rows_[listed[k]];
      const bool cells = info.flags & kHasCells;
      const bool height = info.flags & kHasHeight;
      put = Frame(Row{listed[k], static_cast<std::uint16_t>(cells ? info.first_column : 0),
                      static_cast<std::uint16_t>(cells ? info.last_column + 1 : 0),
                      height ? info.height : default_twips_, height},
                  put);
    }
    const std::size_t cell_bytes = block_end_ - kRowArea;
    std::array<std::uint16_t, kRowsPerBlock> starts{};
    const std::size_t rows_size = kRowRecordSize * n;
    RowStarts(b, 0, rows_size, {listed.data(), n}, starts);
    put = Frame(DbCell{static_cast<std::uint32_t>(rows_size + cell_bytes), {starts.data(), n}},
                area_ + block_end_);
    // The block joins those waiting; a block with fewer ROW records than it had
    // room for moves up to them.
    if (first != staged_end_) {
      std::memmove(staged_end_, first, static_cast<std::size_t>(put - first));
      put -= first - staged_end_;
    }
    staged_end_ = put;
    if (const std::int16_t e = WriteStaged()) return e;
    blocks_[b].bytes = cell_bytes;
    block_end_ = kRowArea;
    rows_written_ = true;
  }
  open_block_ = end;
  next_key_ = row_end_key_ = end << kBlockShift;
  return 0;
}

std::int16_t CellTable::AddWritten(const std::uint8_t* record) {
  const CellHead head{ReadU16(record + 4), ReadU16(record + 6), ReadU16(record + 8)};
  switch (ReadU16(record)) {
    case number::kRk:
      // The integer form: the value in bits 2-31.
      return Add(Rk{head, static_cast<std::int16_t>(static_cast<std::int32_t>(ReadU32(record + 10)) >> 2)});
    case number::kNumber: {
      const std::uint64_t bits = ReadU32(record + 10) | std::uint64_t{ReadU32(record + 14)} << 32;
      return Add(biff8::Number{head, std::bit_cast<double>(bits)});
    }
    case number::kLabelSst:
      return Add(LabelSst{head, ReadU32(record + 10)});
    default:
      return 0;  // ROW, DBCELL
  }
}

std::int16_t CellTable::LeaveDirect() {
  SectorWriter& sectors = *direct_;
  direct_ = nullptr;
  row_open_ = false;
  next_key_ = row_end_key_ = 0;
  // Counted again as the cells are noted anew; the heights stay.
  for (RowInfo& r : rows_) {
    r.flags &= static_cast<std::uint8_t>(~kHasCells);
    r.first_column = r.last_column = 0;
    r.bytes = 0;
  }
  std::fill(blocks_.begin(), blocks_.end(), Block{});
  labels_ = 0;

  // The written blocks: their sectors, then the bytes carried past them. A
  // record cut by the end of a piece waits for the next.
  // Room for a chunk, or the carried bytes, after what waits (less than a record).
  std::vector<std::uint8_t> records(kChunkSize + 2 * kSectorSize);
  std::size_t held = 0;
  auto feed = [&](std::span<const std::uint8_t> bytes) -> std::int16_t {
    std::memcpy(records.data() + held, bytes.data(), bytes.size());
    const std::size_t filled = held + bytes.size();
    std::size_t pos = 0;
    while (filled - pos >= kHeadSize && filled - pos >= kHeadSize + ReadU16(records.data() + pos + 2)) {
      if (const std::int16_t e = AddWritten(records.data() + pos)) return e;
      pos += kHeadSize + ReadU16(records.data() + pos + 2);
    }
    held = filled - pos;
    std::memmove(records.data(), records.data() + pos, held);
    return 0;
  };
  std::vector<std::uint8_t> chunk(kChunkSize);
  if (const std::int16_t e = sectors.Read(runs_, chunk, feed)) return e;
  for (const std::uint8_t* at = staged_begin_; at < staged_end_; at += chunk.size()) {
    const auto n = std::min<std::size_t>(chunk.size(), static_cast<std::size_t>(staged_end_ - at));
    if (const std::int16_t e = feed({at, n})) return e;
  }
  if (held != 0) return error::kInternal;
  for (std::size_t pos = kRowArea; pos < block_end_; pos += kHeadSize + ReadU16(area_ + pos + 2)) {
    if (const std::int16_t e = AddWritten(area_ + pos)) return e;
  }
  block_.reset();
  area_ = staged_begin_ = staged_end_ = nullptr;
  runs_.clear();
  return 0;
}

std::int16_t CellTable::WriteStaged() {
  if (static_cast<std::size_t>(staged_end_ - staged_begin_) < kStageSize) {
    area_ = staged_end_;
    return 0;
  }
  // Whole units go out; the bytes past the last one move to the front, before the next block.
  const std::size_t whole = static_cast<std::size_t>(staged_end_ - staged_begin_) / SectorWriter::kRunUnit *
                            SectorWriter::kRunUnit;
  if (const std::int16_t e = direct_->AppendRun(runs_, {staged_begin_, whole})) return e;
  const std::size_t carried = static_cast<std::size_t>(staged_end_ - staged_begin_) - whole;
  area_ = block_.get() + SectorWriter::kRunUnit;
  std::memmove(area_ - carried, staged_begin_ + whole, carried);
  staged_begin_ = area_ - carried;
  staged_end_ = area_;
  return 0;
}

std::int16_t CellTable::FinishDirect(std::span<const std::uint8_t> after) {
  std::vector<std::uint8_t> end(staged_begin_, staged_end_);
  end.insert(end.end(), after.begin(), after.end());
  end.resize((end.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
  staged_begin_ = staged_end_;
  return direct_->Append(runs_, end);
}

std::int16_t CellTable::Prepare() {
  if (direct_ != nullptr) return WriteBlocksBefore(std::max(open_block_, blocks_end()));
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
  if (groups.size() <= 2) {
    // Read where the cells lie, once for each group.
    for (const Group& g : groups) {
      std::uint64_t begin = kUnknown, end = 0;
      for (std::uint32_t b = g.first_block; b < g.end_block; ++b) {
        if (blocks_[b].cells == 0 || blocks_[b].ordered) continue;
        begin = std::min(begin, blocks_[b].first);
        end = std::max(end, blocks_[b].end);
      }
      held_.clear();
      std::uint32_t sequence = 0;
      cell_scratch::CellExpander expander;
      const std::int16_t read = scratch_.ForEachRun(begin, end, chunk, cell_scratch::EntrySize, [&](std::span<const std::uint8_t> run) {
        for (std::size_t at = 0, size = 0; at < run.size(); at += size) {
          std::uint8_t room[kLargestCellRecord];
          const std::uint8_t* const record = expander.Record(run.data() + at, room, size);
          const std::uint32_t b = ReadU16(record + 4) / kRowsPerBlock;
          if (b >= g.first_block && b < g.end_block && !blocks_[b].ordered) Hold(record, sequence++);
        }
      });
      if (read != 0) return read;
      if (const std::int16_t e = EmitHeld(g)) return e;
    }
  } else {
    for (std::size_t first = 0; first < groups.size(); first += kGroupsPerRound) {
      const std::span<Group> round = std::span(groups).subspan(first, std::min(kGroupsPerRound, groups.size() - first));
      if (const std::int16_t e = Distribute(round, chunk)) return e;
      for (Group& g : round) {
        if (const std::int16_t e = SortDistributed(g, chunk)) return e;
      }
    }
  }
  held_.clear();
  held_.shrink_to_fit();
  return scratch_.Flush();
}

void CellTable::Hold(const std::uint8_t* record, std::uint32_t sequence) {
  if (held_.size() == sort_budget_) Compact();
  Held& h = held_.emplace_back();
  h.key = std::uint32_t{ReadU16(record + 4)} << 8 | ReadU16(record + 6);
  h.sequence = sequence;
  h.size = static_cast<std::uint8_t>(kHeadSize + ReadU16(record + 2));
  std::memcpy(h.bytes, record, h.size);
}

void CellTable::Compact() {
  std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
    return a.key != b.key ? a.key < b.key : a.sequence < b.sequence;
  });
  std::size_t kept = 0;
  for (std::size_t r = 0; r < held_.size(); ++r) {
    if (r + 1 < held_.size() && held_[r + 1].key == held_[r].key) {
      if (ReadU16(held_[r].bytes) == number::kLabelSst) --labels_;  // replaced by a later cell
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
      const std::size_t size = kHeadSize + ReadU16(record + 2);
      at += entry_size;
      const std::int16_t i = group_of[ReadU16(record + 4) / kRowsPerBlock];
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
  Body(head.data())
      .U32(static_cast<std::uint32_t>(g.last_chunk))
      .U32(static_cast<std::uint32_t>(g.last_chunk >> 32))
      .U32(static_cast<std::uint32_t>(g.pending.size()));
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
    for (std::size_t at = 0; at < run.size(); at += kHeadSize + ReadU16(run.data() + at + 2)) {
      Hold(run.data() + at, static_cast<std::uint32_t>(ordinal << 10) | index++);
    }
  };
  hold_run(g.pending, g.chunks);
  std::uint64_t ordinal = g.chunks;
  for (std::uint64_t at = g.last_chunk; at != kUnknown;) {
    std::array<std::uint8_t, kChunkHead> head;
    if (const std::int16_t e = scratch_.Read(at, head)) return e;
    const std::uint64_t previous = ReadU32(head.data()) | std::uint64_t{ReadU32(head.data() + 4)} << 32;
    const std::uint32_t size = ReadU32(head.data() + 8);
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
                                   std::span<std::uint8_t> chunk) {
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
      if (space.size() < kLargestCellRecord) {
        if (const std::int16_t e = out.Flush()) return e;
        continue;
      }
      std::uint8_t* put = space.data();
      std::uint8_t* const last = space.data() + space.size() - kLargestCellRecord;
      for (std::size_t size = 0; pos < limit && put <= last; pos += size) {
        put = expander.Expand(chunk.data() + pos, put, size);
      }
      out.Commit(static_cast<std::size_t>(put - space.data()));
    }
    carried = filled - pos;
    std::memmove(chunk.data(), chunk.data() + pos, carried);
  }
  return 0;
}

std::int16_t CellTable::Write(StreamOutput& out, std::uint16_t default_twips) {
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
                                             height ? info.height : default_twips, height})) {
        return e;
      }
    }
    if (n == 0) continue;

    // The cells go from the scratch file into the output's buffer as framed records.
    const std::uint64_t cells_start = out.offset();
    if (blocks_[b].compact) {
      if (const std::int16_t e = ExpandInto(out, blocks_[b].first, blocks_[b].end, chunk)) return e;
    } else {
      // Framed records only: straight from the scratch file into the output's buffer.
      for (std::uint64_t at = blocks_[b].first; at < blocks_[b].end;) {
        const std::span<std::uint8_t> space = out.Space();
        if (space.empty()) return out.Flush();
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(space.size(), blocks_[b].end - at));
        if (const std::int16_t e = scratch_.Read(at, space.first(n))) return e;
        out.Commit(n);
        at += n;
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
