#pragma once
// The worksheet's cells, kept in a scratch file as the calls come, and written
// at close as the cell table: blocks of 32 rows, each its ROW records, its
// cells in row and column order, then a DBCELL.
//
// Memory stays flat whatever the number and order of cells: per row its column
// range, height and bytes of cells (8 bytes, as far as the last row used), per
// block of rows where its cells lie in the scratch file. A block whose cells
// came in row and column order, one after another, is read back from the
// scratch file as it stands (cell_scratch keeps the cells that continue a row
// short there). Any other block (cells out
// of order, interleaved with other blocks, or written twice) is sorted at close,
// in groups of neighbouring blocks that fit a fixed budget of cells: each
// group's cells are gathered, sorted, the last of each cell kept, and the
// result appended to the scratch file. One or two groups are gathered straight
// from where their cells lie; more are first shared out to chunks of their own
// in one read of the scratch file (64 groups a round), so a sheet written in
// no order at all is read about twice, not once per group.
//
// Written directly (WriteDirectly, the usual case), the table goes to the
// output file as the calls come instead, in runs of whole 64 KB units at its
// end (SectorWriter): the cells of one open block wait in memory, and when a
// cell of a later block comes the open block is completed (ROW records, cells,
// DBCELL: offsets within the block only; the largest is about 150 KB) and
// joins the complete blocks waiting; once they make 512 KB, their whole units go
// out, so that each byte reaches the kernel once, in large writes. A row's
// cells go on with one range check each; its column range and size are
// counted when it ends. This holds while cells come in row and column order,
// once each. Anything that would change a block already complete, or come out
// of order within the open block (a cell there, again or anew; a row height
// there; another default row height once a ROW record is out), turns the
// table, once, into the scratch table above: the written blocks are read back
// from the output and noted in order, with those waiting and the open block's
// cells, as if they had come that way.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "biff8/cell_scratch.hpp"
#include "biff8/records.hpp"
#include "biff8/scratch_buffer.hpp"
#include "biff8/sector_writer.hpp"
#include "biff8/stream_output.hpp"
#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

class CellTable {
 public:
  static constexpr std::uint32_t kRows = 65536;
  static constexpr std::uint32_t kRowsPerBlock = 32;
  static constexpr std::uint32_t kBlocks = kRows / kRowsPerBlock;

  // `sort_budget` is the number of cells one sorting pass holds.
  explicit CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget = kDefaultSortBudget);

  // From now on the table goes to the output through `sectors`, as described
  // above. The output must read back (ReadAt).
  void WriteDirectly(SectorWriter& sectors);
  bool direct() const { return direct_ != nullptr; }
  // Turns a direct table into a scratch table; its sectors in the output are
  // left to the caller, to give up. 0 or the read failure.
  std::int16_t LeaveDirect();

  // Appends one cell record (Rk, Number or LabelSst); 0 or the scratch file's failure.
  template <typename Cell>
  std::int16_t Add(const Cell& cell) {
    if (direct_ != nullptr) {
      const std::uint32_t key = KeyOf(cell.cell);
      if (key < next_key_) {
        if (const std::int16_t e = LeaveDirect()) return e;
      } else {
        if (key >= row_end_key_) {
          if (const std::int16_t e = StartRow(key)) return e;
        }
        PutDirect(cell, key);
        return 0;
      }
    }
    const std::uint64_t at = scratch_.size();
    const bool next = Continues(cell.cell, at);
    const std::size_t stored = next ? cell_scratch::NextSize(cell) : FramedSize(cell);
    Put(cell, next, scratch_.Reserve(stored));
    scratch_.Commit(stored);
    Note(cell, at, stored);
    return scratch_.failure();
  }

  // Written directly, a cell in the row of the cell before it, to its right:
  // appended as Add does, and true. Any other cell: false, with nothing done.
  template <typename Cell>
  bool TryAdd(const Cell& cell) {
    const std::uint32_t key = KeyOf(cell.cell);
    if (!InOpenRow(key)) return false;
    PutDirect(cell, key);
    return true;
  }

  // Whether TryAdd at (row, column) would succeed; then AddTaken appends the
  // cell there without asking again.
  bool Takes(std::uint16_t row, std::uint16_t column) const { return InOpenRow(KeyOf({row, column, 0})); }
  template <typename Cell>
  void AddTaken(const Cell& cell) {
    PutDirect(cell, KeyOf(cell.cell));
  }

  // A height in twips set by hand, or none (the default height); 0 or LeaveDirect's failure.
  std::int16_t SetRowHeight(std::uint16_t row, std::optional<std::uint16_t> twips);
  // The height of the rows without one of their own, for the blocks written
  // directly; 0 or LeaveDirect's failure.
  std::int16_t SetDefaultHeight(std::uint16_t twips);

  // Sorts what needs sorting, or, written directly, writes the blocks still
  // open; afterwards the layout below is final.
  std::int16_t Prepare();
  // Written directly, after Prepare: the table's last bytes, then `after` (the
  // records that end the stream), then zeros to the end of a sector, go to the
  // output; 0 or the write failure. runs() then holds the table's sectors.
  std::int16_t FinishDirect(std::span<const std::uint8_t> after);
  const std::vector<SectorRun>& runs() const { return runs_; }
  // LABELSST records that reach the file (after later cells replaced some).
  std::uint32_t label_count() const { return labels_; }

  Dimensions dimensions() const;
  // Rows with a ROW record: [first, last + 1); both 0 when there are none.
  std::uint32_t first_row() const;
  std::uint32_t last_row_plus_1() const;
  // The stream positions of the DBCELL records, when the table starts at `start`.
  std::vector<std::uint32_t> DbCellOffsets(std::uint64_t start) const;
  std::uint64_t size() const;  // bytes of the whole table

  // Writes the table (not written directly); rows without a height of their
  // own get `default_twips`.
  std::int16_t Write(StreamOutput& out, std::uint16_t default_twips);

  static constexpr std::size_t kDefaultSortBudget = 64 * 1024;

 private:
  struct RowInfo {
    std::uint8_t first_column = 0;
    std::uint8_t last_column = 0;
    std::uint8_t flags = 0;
    std::uint16_t height = 0;
    std::uint16_t bytes = 0;  // of its cell records, once each cell is there once
  };
  static constexpr std::uint8_t kHasCells = 1, kHasHeight = 2;

  struct Block {
    std::uint64_t first = 0;  // scratch offsets of its first cell and past its last
    std::uint64_t end = 0;
    std::uint64_t bytes = 0;
    std::uint32_t cells = 0;
    std::uint32_t last_key = 0;
    bool ordered = true;  // [first, end) holds this block's cells alone, in order, once each
    bool compact = false;  // some of them are entries without a head (cell_scratch)
  };

  // Neighbouring blocks sorted together, and where their cells were gathered.
  struct Group {
    std::uint32_t first_block;
    std::uint32_t end_block;
    std::size_t cells;
    std::uint64_t last_chunk = 0;  // scratch offset of the newest chunk
    std::uint64_t chunks = 0;
    std::vector<std::uint8_t> pending;  // cells not yet in a chunk
  };

  // A cell held by a sorting pass.
  struct Held {
    std::uint32_t key;  // row << 8 | column
    std::uint32_t sequence;  // later calls have higher ones
    std::uint8_t size;
    std::uint8_t bytes[kLargestCellRecord];
  };

  static constexpr unsigned kBlockShift = 13;  // a key's block: its row / 32
  // ROW records of a block, before its cells in the open block's buffer.
  static constexpr std::size_t kRowArea = kRowsPerBlock * (kHeadSize + 16);
  static std::uint32_t KeyOf(const CellHead& cell) { return std::uint32_t{cell.row} << 8 | cell.column; }

  // Keys [next_key_, row_end_key_) go on the open row, written directly, as
  // TryAdd's cells; the range is empty when no row is open.
  bool InOpenRow(std::uint32_t key) const { return key - next_key_ < row_end_key_ - next_key_; }
  // A cell of the open row, after those before it. The row's column range and
  // bytes are counted when it ends (EndRow).
  template <typename Cell>
  [[gnu::always_inline]] void PutDirect(const Cell& cell, std::uint32_t key) {
    Frame(cell, area_ + block_end_);
    block_end_ += FramedSize(cell);
    labels_ += cell.number == number::kLabelSst;
    next_key_ = key + 1;
  }
  // Ends the open row and opens the row of `key` (not before it), writing
  // the blocks before that row's; 0 or the write failure.
  std::int16_t StartRow(std::uint32_t key);
  void EndRow();
  // Writes out the blocks waiting once they make kStageSize, in whole units,
  // and places the next block's area; 0 or the write failure.
  std::int16_t WriteStaged();
  // Gives block_ room for the blocks waiting, once.
  void GrowStage();
  // Writes blocks open_block_..end-1 (those with ROW records) to the output; `end` opens.
  std::int16_t WriteBlocksBefore(std::uint32_t end);
  // The DBCELL offsets of a block whose first ROW record stands at `block_start`
  // and its cells at `cells_start`: `listed` holds its `n` rows with a ROW record.
  void RowStarts(std::uint32_t block, std::uint64_t block_start, std::uint64_t cells_start,
                 std::span<const std::uint16_t> listed, std::span<std::uint16_t> starts) const;
  // Notes one framed record read back from a block written directly (cells; others skipped).
  std::int16_t AddWritten(const std::uint8_t* record);

  // Whether a cell whose entry would start at scratch offset `at` continues
  // the cell before it (cell_scratch).
  bool Continues(const CellHead& cell, std::uint64_t at) const {
    return (std::uint32_t{cell.row} << 8 | cell.column) == last_key_ + 1 && (cell.column & 0xFF) != 0 &&
           cell.xf == last_xf_ && at == last_end_;
  }
  template <typename Cell>
  static void Put(const Cell& cell, bool next, std::uint8_t* out) {
    if (next) {
      cell_scratch::PutNext(cell, out);
    } else {
      Frame(cell, out);
    }
  }

  // Counts a cell whose entry of `stored` bytes starts at scratch offset `at`.
  template <typename Cell>
  [[gnu::always_inline]] void Note(const Cell& cell, std::uint64_t at, std::size_t stored) {
    const std::uint16_t row = cell.cell.row;
    const std::uint16_t column = cell.cell.column;
    const std::size_t framed = FramedSize(cell);
    const bool label = cell.number == number::kLabelSst;
    const std::uint32_t key = std::uint32_t{row} << 8 | column;
    if ((key >> 8 == last_key_ >> 8) & (key > last_key_) & (at == last_end_)) {
      // The next cell of the row the last one was in, right after it: its block stays as ordered as it was.
      // Counted in the run, which reaches its row and block once, when it ends.
      run_.bytes += static_cast<std::uint32_t>(framed);
      ++run_.cells;
      run_.compact |= stored != framed;
      labels_ += label;
    } else {
      // Never an entry without a head (Continues implies the case above).
      EndRun();
      NoteAny(row, column, at, framed, label);
    }
    last_key_ = key;
    last_end_ = at + stored;
    last_xf_ = cell.cell.xf;
  }
  // Adds the run of cells that followed the last NoteAny to their row and block.
  void EndRun();
  void NoteAny(std::uint16_t row, std::uint16_t column, std::uint64_t at, std::size_t size, bool label);
  void Hold(const std::uint8_t* record, std::uint32_t sequence);
  void Compact();
  std::int16_t EmitHeld(const Group& g);
  std::int16_t Distribute(std::span<Group> round, std::span<std::uint8_t> chunk);
  std::int16_t WriteChunk(Group& g);
  std::int16_t SortDistributed(Group& g, std::span<std::uint8_t> chunk);
  std::int16_t ExpandInto(StreamOutput& out, std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk);
  std::size_t RowRecordsIn(std::uint32_t block) const;
  std::uint32_t blocks_end() const { return (rows_end_ + kRowsPerBlock - 1) / kRowsPerBlock; }
  // The row's entry, rows_ and blocks_ grown to hold its block; the row counts as used.
  RowInfo& UsedRow(std::uint32_t row);
  std::uint64_t BlockSize(std::uint32_t block) const;

  ScratchBuffer scratch_;
  std::size_t sort_budget_;
  std::vector<RowInfo> rows_;
  std::uint32_t rows_end_ = 0;  // past the last row with cells or a height: the scans stop there
  // rows_ holds whole blocks of rows up to rows_end_ at least, blocks_ those blocks.
  std::vector<Block> blocks_;
  std::vector<Held> held_;
  std::uint32_t labels_ = 0;
  // The cell noted last (none yet: a key no cell has) and where its record ends.
  std::uint32_t last_key_ = ~std::uint32_t{0};
  std::uint64_t last_end_ = ~std::uint64_t{0};
  std::uint16_t last_xf_ = 0;
  // Cells noted after the last NoteAny, all in the row of last_key_, each right after the one before.
  struct Run {
    std::uint32_t bytes = 0;
    std::uint32_t cells = 0;
    bool compact = false;
  };
  Run run_;

  // Written directly: the output, where the table starts in it, the bytes of
  // the blocks written, the open block (those before it are written), the
  // lowest key it still takes, the end of the open row's keys (when one is
  // open), and its buffer: room for its ROW records, then its cells up to
  // block_end_, then its DBCELL.
  SectorWriter* direct_ = nullptr;
  std::vector<SectorRun> runs_;

  std::uint32_t open_block_ = 0;
  std::uint32_t next_key_ = 0;
  std::uint32_t row_end_key_ = 0;
  bool row_open_ = false;
  // The bytes past the last unit written and the complete blocks after them
  // [staged_begin_, staged_end_), then the open block's area (area_).
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint8_t* staged_begin_ = nullptr;
  std::uint8_t* staged_end_ = nullptr;
  std::uint8_t* area_ = nullptr;
  bool staged_ = false;  // block_ has room for kStageSize
  std::size_t block_end_ = kRowArea;
  std::size_t row_start_ = kRowArea;  // where the open row's cells start in block_
  std::uint16_t default_twips_ = 255;
  bool rows_written_ = false;
};

}  // namespace folharo::biff8
