#pragma once
// One worksheet's cells, kept in a scratch file as the calls come, and
// written at close as the cell table: blocks of 32 rows, each its ROW records,
// its cells in row and column order, then a DBCELL.
//
// The scratch file holds the cell records as they go to the file: NUMBER,
// LABELSST, and RK, where RK cells that follow one another in a row (the next
// column each) make one MULRK. The RK cells of such a run wait in memory until
// the run ends, then go as one record.
//
// Memory stays flat whatever the number and order of cells: per row its column
// range, height and bytes of cells (8 bytes, as far as the last row used), per
// block of rows where its records lie in the scratch file. A block whose
// records came in row and column order, one after another, is copied from the
// scratch file as it stands. Any other block (cells out of order, interleaved
// with other blocks, or written twice) is sorted at close, in groups of
// neighbouring blocks that fit a fixed budget of cells: one read of the
// scratch file shares the cells of up to 64 groups out to chunks of their own
// (appended to the scratch file, a MULRK split into its RK cells), then each
// group's chunks are read, sorted, the last of each cell kept, and the result
// appended to the scratch file as records again. So a sheet written in no
// order at all is read about twice, not once per group.
//
// A text cell that a later call replaces leaves its string without a cell;
// MarkLabels and the string map given to Write let the workbook drop such
// strings and number the others anew.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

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

  // Adds one cell; 0 or the scratch file's failure.
  std::int16_t Add(const Rk& cell) {
    if (run_.count != 0 && cell.cell.row == run_.row && cell.cell.column == run_.first_column + run_.count) {
      PutRunCell(cell);
      return scratch_.failure();
    }
    if (run_.count != 0) EndRkRun();
    // Room for a MULRK of a whole row: nothing else reaches the scratch file until the run ends.
    run_.record = scratch_.Reserve(kHeadSize + 6 + MulRk::kCellSize * 256);
    run_.row = cell.cell.row;
    run_.first_column = cell.cell.column;
    PutRunCell(cell);
    return scratch_.failure();
  }
  std::int16_t Add(const Number& cell) { return AddRecord(cell); }
  std::int16_t Add(const LabelSst& cell) {
    ++labels_;
    return AddRecord(cell);
  }
  // Any other record of one cell (BOOLERR, BLANK).
  template <typename Cell>
  std::int16_t Add(const Cell& cell) {
    return AddRecord(cell);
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
    std::uint64_t first = 0;  // scratch offsets of its first record and past its last
    std::uint64_t end = 0;
    std::uint64_t bytes = 0;
    std::uint32_t cells = 0;
    std::uint32_t last_key = 0;
    bool ordered = true;  // [first, end) holds this block's records alone, in order, each cell once
  };

  // RK cells of one row in neighbouring columns, written (XF and RK value
  // each) where a MULRK's cells stand in the scratch buffer's free room; when
  // the run ends its head goes before them and it is committed, or for one
  // cell an RK record, whose body starts as a MULRK's.
  struct RkRun {
    std::uint8_t* record = nullptr;
    std::uint16_t row = 0;
    std::uint16_t first_column = 0;
    std::uint16_t count = 0;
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

  void PutRunCell(const Rk& cell) {
    ByteWriter(run_.record + kHeadSize + 4 + MulRk::kCellSize * run_.count).U16(cell.cell.xf).U32(cell.value);
    ++run_.count;
  }
  // Writes the waiting RK cells (at least one) as an RK or MULRK record.
  void EndRkRun();
  template <typename Cell>
  std::int16_t AddRecord(const Cell& cell) {
    if (run_.count != 0) EndRkRun();
    const std::uint64_t at = scratch_.size();
    const std::size_t size = FramedSize(cell);
    Frame(cell, scratch_.Reserve(size));
    scratch_.Commit(size);
    Note(cell.cell.row, cell.cell.column, cell.cell.column, at, size, 1);
    return scratch_.failure();
  }
  // Adds a framed cell record as a call would, but not to the count of labels.
  void Append(const std::uint8_t* record);
  // Counts the record of `cells` cells in columns first..last of `row` that
  // starts at scratch offset `at`. Most records continue the stretch of the
  // one before; a stretch reaches its row and block once, when it ends.
  void Note(std::uint16_t row, std::uint16_t first, std::uint16_t last, std::uint64_t at, std::size_t size,
            std::uint32_t cells) {
    if (stretch_.cells != 0 && row == stretch_.row && first > stretch_.last_column && at == stretch_.at + stretch_.bytes) {
      stretch_.last_column = last;
      stretch_.bytes += static_cast<std::uint32_t>(size);
      stretch_.cells += cells;
      return;
    }
    EndStretch();
    stretch_ = {at, static_cast<std::uint32_t>(size), cells, row, first, last};
  }
  void EndStretch();
  void Hold(const std::uint8_t* record, std::uint32_t sequence);
  void Compact();
  std::int16_t EmitHeld(const Group& g);
  std::int16_t Distribute(std::span<Group> round, std::span<std::uint8_t> chunk);
  std::int16_t WriteChunk(Group& g);
  std::int16_t SortDistributed(Group& g, std::span<std::uint8_t> chunk);
  // Writes the records of [begin, end), each LABELSST with its string's new number.
  std::int16_t Renumber(StreamOutput& out, std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk,
                        const ReferencedStrings& renumbered);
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
  RkRun run_;
  // Records of one row, left to right, one right after the other in the scratch file.
  struct Stretch {
    std::uint64_t at = 0;  // scratch offset of the first
    std::uint32_t bytes = 0;
    std::uint32_t cells = 0;  // 0: no stretch
    std::uint16_t row = 0;
    std::uint16_t first_column = 0;
    std::uint16_t last_column = 0;
  };
  Stretch stretch_;
};

}  // namespace folharo::biff8
