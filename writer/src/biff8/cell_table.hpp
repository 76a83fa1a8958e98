#pragma once
// One worksheet's cells, kept in a scratch file as the calls come, and
// written at close as the cell table: blocks of 32 rows, each its ROW records,
// its cells in row and column order, then a DBCELL.
//
// The scratch file holds the cell records as they go to the file, framed from
// their structs: NUMBER, LABELSST, BOOLERR, BLANK, FORMULA (a string result's
// STRING record right after it: the two are one cell, kept together
// everywhere), and RK, where RK cells that follow one another in a row (the
// next column each) make one MULRK. The RK cells of such a run wait in memory
// until the run ends, then go as one record.
//
// Memory stays flat whatever the number and order of cells: per row its column
// range, height and bytes of cells (12 bytes, as far as the last row used), per
// block of rows where its records lie in the scratch file. A block whose
// records came in row and column order, one after another, is copied from the
// scratch file as it stands. Any other block (cells out of order, interleaved
// with other blocks, or written twice) is sorted at close, in groups of
// neighbouring blocks that fit a fixed budget of cells: one read of the
// scratch file shares the cells of up to 64 groups out to chunks of their own
// (appended to the scratch file, a MULRK split into its RK cells), then each
// group's chunks are read, sorted, the last of each cell kept, and the result
// appended to the scratch file as records again. A sorting pass holds a small
// cell's bytes and, for a larger one (a formula), where it lies in the chunks,
// and reads it back when it goes out. So a sheet written in no order at all is
// read about twice, not once per group.
//
// Prepare ends with a counting pass of Write (through a RecordCounter, which
// adds up the ranges of the scratch file that Write copies without reading
// them): the table's size and its DBCELL positions come from it.
//
// A text cell that a later call replaces leaves its string without a cell;
// MarkLabels and the string map given to Write let the workbook drop such
// strings and number the others anew.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "biff8/record_counter.hpp"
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
  // The largest cell: a FORMULA and its STRING, each of a whole record.
  static constexpr std::size_t kLargestCell = 2 * (kHeadSize + kMaxBody);

  // `sort_budget` is the number of cells one sorting pass holds.
  explicit CellTable(std::unique_ptr<ScratchFile> scratch, std::size_t sort_budget = kDefaultSortBudget);

  // Each adds one cell; 0 or the scratch file's failure. Only these kinds of
  // cell exist: any other record does not compile.
  std::int16_t Add(const Rk& cell) {
    if (run_.count != 0 && cell.cell.row == run_.row && cell.cell.column == run_.first_column + run_.count) {
      run_.cells[run_.count++] = {cell.cell.xf, cell.value};
      return scratch_.failure();
    }
    if (run_.count != 0) EndRkRun();
    run_.row = cell.cell.row;
    run_.first_column = cell.cell.column;
    run_.cells[0] = {cell.cell.xf, cell.value};
    run_.count = 1;
    return scratch_.failure();
  }
  std::int16_t Add(const Number& cell) { return AddRecord(cell); }
  std::int16_t Add(const LabelSst& cell) {
    ++labels_;
    return AddRecord(cell);
  }
  std::int16_t Add(const BoolErr& cell) { return AddRecord(cell); }
  std::int16_t Add(const Blank& cell) { return AddRecord(cell); }
  // A formula whose cached result is no string; error::kInternal for a string
  // result (which needs its STRING) or tokens longer than a record holds.
  std::int16_t Add(const Formula& cell);
  // A formula with a string result; error::kInternal for another kind of
  // result, or tokens or a text longer than a record holds.
  std::int16_t Add(const Formula& cell, const String& result);

  // A height in twips set by hand, or none (the default height).
  void SetRowHeight(std::uint16_t row, std::optional<std::uint16_t> twips);
  void SetRowHidden(std::uint16_t row, bool hidden);

  // Sorts what needs sorting and counts the table; afterwards the layout
  // below is final. 0 or the scratch file's failure.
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
  // After Prepare: the stream positions of the DBCELL records, when the table starts at `start`.
  std::vector<std::uint32_t> DbCellOffsets(std::uint64_t start) const;
  std::uint64_t size() const { return size_; }  // bytes of the whole table, after Prepare

  // Writes the table after Prepare to a StreamOutput, or counts it with a
  // RecordCounter (which reads nothing from the scratch file); rows without a
  // height of their own get `default_twips`. With `renumbered`, each LABELSST
  // gets its string's new number from it.
  template <typename Output>
  std::int16_t Write(Output& out, std::uint16_t default_twips, const ReferencedStrings* renumbered) {
    return WriteTable(out, default_twips, renumbered, nullptr);
  }

 private:
  struct RowInfo {
    std::uint8_t first_column = 0;
    std::uint8_t last_column = 0;
    std::uint8_t flags = 0;
    std::uint16_t height = 0;
    std::uint32_t bytes = 0;  // of its cell records, once each cell is there once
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

  // RK cells of one row in neighbouring columns, waiting for the run to end:
  // then they go as a MULRK, or one alone as an RK record.
  struct RkRun {
    std::uint16_t row = 0;
    std::uint16_t first_column = 0;
    std::uint16_t count = 0;
    std::array<MulRk::Cell, 256> cells;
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

  // A cell held by a sorting pass: its bytes, or for a cell larger than
  // kHeldBytes its record number and then its scratch offset (8 bytes).
  static constexpr std::size_t kHeldBytes = kHeadSize + 14;  // NUMBER, the largest of one record but FORMULA
  struct Held {
    std::uint32_t key;       // row << 8 | column
    std::uint32_t sequence;  // later calls have higher ones
    std::uint16_t size;
    std::uint8_t bytes[kHeldBytes];
  };

  // Writes the waiting RK cells (at least one) as an RK or MULRK record.
  void EndRkRun();
  // Frames `record`, the whole of a cell, at the end of the scratch file.
  template <typename Record>
  void PutRecord(const Record& record, std::uint16_t row, std::uint16_t first, std::uint16_t last, std::uint32_t cells) {
    const std::uint64_t at = scratch_.size();
    const std::size_t size = FramedSize(record);
    Frame(record, scratch_.Reserve(size));
    scratch_.Commit(size);
    Note(row, first, last, at, size, cells);
  }
  template <typename Cell>
  std::int16_t AddRecord(const Cell& cell) {
    if (run_.count != 0) EndRkRun();
    PutRecord(cell, cell.cell.row, cell.cell.column, cell.cell.column, 1);
    return scratch_.failure();
  }
  // Adds a cell of framed records as a call would, but not to the count of labels.
  void Append(const std::uint8_t* cell);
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
  void Hold(const std::uint8_t* cell, std::uint32_t sequence, std::uint64_t at);
  void Compact();
  std::int16_t EmitHeld(const Group& g);
  std::int16_t Distribute(std::span<Group> round, std::span<std::uint8_t> chunk);
  std::int16_t WriteChunk(Group& g);
  std::int16_t SortDistributed(Group& g, std::span<std::uint8_t> chunk);

  template <typename Output>
  std::int16_t WriteTable(Output& out, std::uint16_t default_twips, const ReferencedStrings* renumbered,
                          std::vector<std::uint32_t>* dbcells);
  // A block's records: copied from the scratch file (each LABELSST with its
  // string's new number when `renumbered` is given), or counted.
  std::int16_t CopyCells(StreamOutput& out, const Block& block, const ReferencedStrings* renumbered);
  static std::int16_t CopyCells(RecordCounter& out, const Block& block, const ReferencedStrings*) {
    return out.Copied(block.end - block.first);
  }
  // Writes the records of [begin, end), each LABELSST with its string's new number.
  std::int16_t Renumber(StreamOutput& out, std::uint64_t begin, std::uint64_t end, std::span<std::uint8_t> chunk,
                        const ReferencedStrings& renumbered);
  // The DBCELL offsets of a block whose first ROW record ends at `first_row_end`
  // and its cells start at `cells_start`: `listed` holds its rows with a ROW record.
  void RowStarts(std::uint32_t block, std::uint64_t first_row_end, std::uint64_t cells_start,
                 std::span<const std::uint16_t> listed, std::span<std::uint16_t> starts) const;
  std::uint32_t blocks_end() const { return (rows_end_ + kRowsPerBlock - 1) / kRowsPerBlock; }
  // The row's entry, rows_ and blocks_ grown to hold its block; the row counts as used.
  RowInfo& UsedRow(std::uint32_t row);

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
  // From Prepare's counting pass: the DBCELL positions from the table's start, and its size.
  std::vector<std::uint32_t> dbcells_;
  std::uint64_t size_ = 0;
};

}  // namespace folharo::biff8
