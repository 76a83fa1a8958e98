#pragma once
// The worksheet's cells, kept in a scratch file as the calls come, and written
// at close as the cell table: blocks of 32 rows, each its ROW records, its
// cells in row and column order, then a DBCELL.
//
// Memory stays flat whatever the number and order of cells: per row its column
// range, height and bytes of cells (8 bytes, as far as the last row used), per
// block of rows where its cells lie in the scratch file. A block whose cells
// came in row and column order, one after another, is copied from the scratch
// file as it stands (cell_scratch keeps the cells that continue a row short
// there). Any other block (cells out of order, interleaved with other blocks,
// or written twice) is sorted at close, in groups of neighbouring blocks that
// fit a fixed budget of cells: one read of the scratch file shares the cells
// of up to 64 groups out to chunks of their own (appended to the scratch file),
// then each group's chunks are read, sorted, the last of each cell kept, and
// the result appended to the scratch file. So a sheet written in no order at
// all is read about twice, not once per group.
//
// A text cell that a later call replaces leaves its string without a cell;
// MarkLabels and the string map given to Write let the workbook drop such
// strings and number the others anew.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "biff8/cell_scratch.hpp"
#include "biff8/records.hpp"
#include "biff8/referenced_strings.hpp"
#include "biff8/scratch_buffer.hpp"
#include "biff8/stream_output.hpp"
#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

class CellTable {
 public:
  static constexpr std::uint32_t kRows = 65536;
  static constexpr std::uint32_t kRowsPerBlock = 32;
  static constexpr std::uint32_t kBlocks = kRows / kRowsPerBlock;
  static constexpr std::size_t kDefaultSortBudget = 64 * 1024;

  // `sort_budget` is the number of cells one sorting pass holds.
  explicit CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget = kDefaultSortBudget);

  // Appends one cell record (Rk, Number, LabelSst, or any cell record that
  // has no short entry in cell_scratch); 0 or the scratch file's failure.
  template <typename Cell>
  std::int16_t Add(const Cell& cell) {
    constexpr bool kHasShortEntry = requires { cell_scratch::NextSize(cell); };
    const std::uint64_t at = scratch_.size();
    bool next = false;
    if constexpr (kHasShortEntry) next = Continues(cell.cell, at);
    std::size_t stored = FramedSize(cell);
    if constexpr (kHasShortEntry) {
      if (next) stored = cell_scratch::NextSize(cell);
    }
    std::uint8_t* const out = scratch_.Reserve(stored);
    if constexpr (kHasShortEntry) {
      if (next) cell_scratch::PutNext(cell, out);
    }
    if (!next) Frame(cell, out);
    scratch_.Commit(stored);
    Note(cell, at, stored);
    return scratch_.failure();
  }

  // A height in twips set by hand, or none (the default height).
  void SetRowHeight(std::uint16_t row, std::optional<std::uint16_t> twips);
  void SetRowHidden(std::uint16_t row, bool hidden);

  // Sorts what needs sorting; afterwards the layout below is final. 0 or the
  // scratch file's failure.
  std::int16_t Prepare();
  // LABELSST records that reach the file (after later cells replaced some).
  std::uint32_t label_count() const { return labels_; }
  // Whether a later cell replaced a LABELSST record (known after Prepare).
  bool replaced_labels() const { return replaced_labels_; }
  // After Prepare: marks the string of every LABELSST record that reaches the file.
  std::int16_t MarkLabels(ReferencedStrings& strings);

  Dimensions dimensions() const;
  // Rows with a ROW record: [first, last + 1); both 0 when there are none.
  std::uint32_t first_row() const;
  std::uint32_t last_row_plus_1() const;
  // The stream positions of the DBCELL records, when the table starts at `start`.
  std::vector<std::uint32_t> DbCellOffsets(std::uint64_t start) const;
  std::uint64_t size() const;  // bytes of the whole table

  // Writes the table after Prepare; rows without a height of their own get
  // `default_twips`. With `renumbered`, each LABELSST gets its string's new
  // number from it.
  std::int16_t Write(StreamOutput& out, std::uint16_t default_twips, const ReferencedStrings* renumbered);

 private:
  struct RowInfo {
    std::uint8_t first_column = 0;
    std::uint8_t last_column = 0;
    std::uint8_t flags = 0;
    std::uint16_t height = 0;
    std::uint16_t bytes = 0;  // of its cell records, once each cell is there once
  };
  static constexpr std::uint8_t kHasCells = 1, kHasHeight = 2, kHidden = 4;

  struct Block {
    std::uint64_t first = 0;  // scratch offsets of its first cell and past its last
    std::uint64_t end = 0;
    std::uint64_t bytes = 0;
    std::uint32_t cells = 0;
    std::uint32_t last_key = 0;
    bool ordered = true;   // [first, end) holds this block's cells alone, in order, once each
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
    std::uint32_t key;       // row << 8 | column
    std::uint32_t sequence;  // later calls have higher ones
    std::uint8_t size;
    std::uint8_t bytes[kLargestCellRecord];
  };

  // Whether a cell whose entry would start at scratch offset `at` continues
  // the cell before it (cell_scratch).
  bool Continues(const CellHead& cell, std::uint64_t at) const {
    return (std::uint32_t{cell.row} << 8 | cell.column) == last_key_ + 1 && (cell.column & 0xFF) != 0 &&
           cell.xf == last_xf_ && at == last_end_;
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
  // Writes the cells of [begin, end) as framed records, renumbering their strings when `renumbered`.
  std::int16_t ExpandInto(StreamOutput& out, std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk,
                          const ReferencedStrings* renumbered);
  // The DBCELL offsets of a block whose first ROW record stands at `block_start`
  // and its cells at `cells_start`: `listed` holds its rows with a ROW record.
  void RowStarts(std::uint32_t block, std::uint64_t block_start, std::uint64_t cells_start,
                 std::span<const std::uint16_t> listed, std::span<std::uint16_t> starts) const;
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
  bool replaced_labels_ = false;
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
};

}  // namespace folharo::biff8
