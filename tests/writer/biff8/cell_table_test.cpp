// The cell table alone: cells in any order, some written again, come out once
// each, the last call's, in row and column order, with their ROW records and
// DBCELLs; the sizes it announces are the bytes it writes; and the LABELSST
// records that a later cell replaced are counted out, their strings found by
// MarkLabels and renumbered on the way out.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <cstring>
#include <tuple>
#include <variant>

#include "biff8/cell_table.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::biff8 {
namespace {

struct Call {
  std::uint16_t row, column;
  int kind;  // 0 RK, 1 NUMBER, 2 LABELSST
  std::uint32_t value;
};

struct Written {
  std::vector<testing::biff8::Record> records;
  std::uint32_t labels;
  bool replaced;
};

// Adds the calls, prepares and writes the table (at stream position 1000),
// checking what it announced against what it wrote.
Written WriteTable(const std::vector<Call>& calls, std::size_t sort_budget, const ReferencedStrings* renumbered = nullptr,
                   ReferencedStrings* marks = nullptr) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  CellTable table(files->OpenScratch("x").file, sort_budget);
  for (const Call& c : calls) {
    const CellHead head{c.row, c.column, static_cast<std::uint16_t>(16 + c.kind)};
    const std::int16_t e = c.kind == 0   ? table.Add(Rk{head, RkInteger(static_cast<std::int16_t>(c.value))})
                           : c.kind == 1 ? table.Add(Number{head, c.value + 0.5})
                                         : table.Add(LabelSst{head, c.value});
    EXPECT_EQ(e, 0);
  }
  EXPECT_EQ(table.Prepare(), 0);
  if (marks) {
    EXPECT_EQ(table.MarkLabels(*marks), 0);
  }
  OpenResult out = files->Open("out");
  const std::vector<std::uint32_t> dbcells = table.DbCellOffsets(1000);
  {
    StreamOutput stream(*out.file, nullptr, 1000);
    EXPECT_EQ(table.Write(stream, 255, renumbered), 0);
    EXPECT_EQ(stream.Flush(), 0);
    EXPECT_EQ(stream.offset(), 1000 + table.size());
  }
  Written w{testing::biff8::Records(files->Contents("out")), table.label_count(), table.replaced_labels()};
  std::vector<std::uint32_t> found;
  for (const testing::biff8::Record& r : w.records) {
    if (r.number == 0x00D7) found.push_back(static_cast<std::uint32_t>(r.offset + 1000));
  }
  EXPECT_EQ(found, dbcells);
  return w;
}

// The last call's kind and value for each cell, in row and column order.
std::map<std::pair<std::uint16_t, std::uint16_t>, std::pair<int, std::uint32_t>> Expected(const std::vector<Call>& calls) {
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::pair<int, std::uint32_t>> cells;
  for (const Call& c : calls) cells[{c.row, c.column}] = {c.kind, c.value};
  return cells;
}

void ExpectCells(const Written& w, const std::vector<Call>& calls) {
  const auto expected = Expected(calls);
  std::vector<std::tuple<std::uint16_t, std::uint16_t, int, std::uint32_t>> got, want;
  for (const auto& [where, what] : expected) want.emplace_back(where.first, where.second, what.first, what.second);
  for (const testing::biff8::Record& r : w.records) {
    const auto row = testing::biff8::U16(r.body, 0), column = testing::biff8::U16(r.body, 2);
    if (r.number == 0x00BD) {
      for (std::size_t i = 0; 6 * i + 6 < r.body.size() - 2; ++i) {
        got.emplace_back(row, column + i, 0, static_cast<std::uint32_t>(testing::biff8::RkValue(testing::biff8::U32(r.body, 6 + 6 * i))));
      }
    }
    if (r.number == 0x027E) got.emplace_back(row, column, 0, static_cast<std::uint32_t>(testing::biff8::RkValue(testing::biff8::U32(r.body, 6))));
    if (r.number == 0x0203) {
      double v;
      std::memcpy(&v, r.body.data() + 6, 8);
      got.emplace_back(row, column, 1, static_cast<std::uint32_t>(v));
    }
    if (r.number == 0x00FD) got.emplace_back(row, column, 2, testing::biff8::U32(r.body, 6));
  }
  EXPECT_EQ(got, want);  // in order, once each
  std::uint32_t labels = 0;
  for (const auto& [where, what] : expected) labels += what.first == 2;
  EXPECT_EQ(w.labels, labels);
}

std::vector<Call> Sheet(std::uint16_t rows, std::uint16_t columns, bool by_columns) {
  std::vector<Call> calls;
  for (std::uint32_t k = 0; k < std::uint32_t{rows} * columns; ++k) {
    const auto r = static_cast<std::uint16_t>(by_columns ? k % rows : k / columns);
    const auto c = static_cast<std::uint16_t>(by_columns ? k / rows : k % columns);
    calls.push_back({r, c, static_cast<int>(c % 3), (r * 7u + c) % 30000});
  }
  return calls;
}

TEST(Biff8CellTable, CellsInAnyOrderComeOutOnceInOrder) {
  std::mt19937 random(17);
  std::vector<Call> shuffled = Sheet(300, 40, false);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  std::vector<Call> repeated = Sheet(90, 20, false);
  for (int i = 0; i < 3000; ++i) {
    repeated.push_back({static_cast<std::uint16_t>(random() % 90), static_cast<std::uint16_t>(random() % 20),
                        static_cast<int>(random() % 3), static_cast<std::uint32_t>(random() % 1000)});
  }
  const struct {
    const char* name;
    std::vector<Call> calls;
  } cases[] = {
      {"rows in order", Sheet(200, 50, false)},
      {"column by column", Sheet(2000, 12, true)},
      {"shuffled", shuffled},
      {"repeated at random", repeated},
      {"rows far apart", {{65535, 255, 1, 1}, {0, 0, 0, 2}, {40000, 7, 2, 3}, {40000, 6, 2, 4}}},
  };
  for (const auto& c : cases) {
    for (const std::size_t budget : {std::size_t{1}, CellTable::kDefaultSortBudget}) {  // 1: the smallest passes
      SCOPED_TRACE(std::string(c.name) + ", budget " + std::to_string(budget));
      ExpectCells(WriteTable(c.calls, budget), c.calls);
    }
  }
}

// A LABELSST replaced by a later cell is counted out; MarkLabels finds the
// strings that still have a cell, and Write gives those their new numbers.
TEST(Biff8CellTable, ReplacedTextsAreCountedOutAndTheRestRenumbered) {
  const std::vector<Call> calls = {{0, 0, 2, 0}, {0, 1, 2, 1}, {1, 0, 2, 2}, {0, 1, 1, 9},  // string 1 replaced
                                   {2, 5, 2, 3}, {1, 0, 2, 0},                              // string 2 replaced by 0
                                   {3, 3, 2, 4}};
  ReferencedStrings marks(5);
  const Written first = WriteTable(calls, CellTable::kDefaultSortBudget, nullptr, &marks);
  ExpectCells(first, calls);
  EXPECT_TRUE(first.replaced);
  marks.Rank();
  EXPECT_EQ(marks.count(), 3u);
  EXPECT_TRUE(marks.Has(0) && marks.Has(3) && marks.Has(4));
  const Written renumbered = WriteTable(calls, CellTable::kDefaultSortBudget, &marks);
  std::vector<std::uint32_t> indices;
  for (const auto& r : renumbered.records) {
    if (r.number == 0x00FD) indices.push_back(testing::biff8::U32(r.body, 6));
  }
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 0, 1, 2}));  // (0,0) (1,0) (2,5) (3,3)
  EXPECT_FALSE(WriteTable(Sheet(50, 9, false), 100).replaced);
}

// RK cells that follow one another in a row, one column to the right each,
// make one MULRK (each cell keeping its XF); a gap, another kind of cell or
// another row ends the run, and a run of one is an RK record. Cells that came
// out of order make the same records once sorted.
TEST(Biff8CellTable, NeighbouringRkCellsMakeOneMulRk) {
  using Cell = std::variant<Rk, Number, LabelSst>;
  const Rk zero{{0, 1, 16}, RkInteger(0)}, one_and_a_half{{0, 2, 17}, 0x3FF80000}, hundredth{{0, 3, 16}, 0x00000007};
  const char* const three = "bd 00 18 00 00 00 01 00 10 00 02 00 00 00 11 00 00 00 f8 3f 10 00 07 00 00 00 03 00";
  const struct {
    const char* name;
    std::vector<Cell> cells;
    const char* records;
  } cases[] = {
      {"three neighbours", {zero, one_and_a_half, hundredth}, three},
      {"the same, out of order", {hundredth, zero, one_and_a_half}, three},
      {"two, then a gap", {zero, one_and_a_half, Rk{{0, 4, 16}, 2}},
       "bd 00 12 00 00 00 01 00 10 00 02 00 00 00 11 00 00 00 f8 3f 02 00 "
       "7e 02 0a 00 00 00 04 00 10 00 02 00 00 00"},
      {"a gap", {zero, hundredth},
       "7e 02 0a 00 00 00 01 00 10 00 02 00 00 00 7e 02 0a 00 00 00 03 00 10 00 07 00 00 00"},
      {"a text between", {zero, LabelSst{{0, 2, 18}, 5}, hundredth},
       "7e 02 0a 00 00 00 01 00 10 00 02 00 00 00 fd 00 0a 00 00 00 02 00 12 00 05 00 00 00 "
       "7e 02 0a 00 00 00 03 00 10 00 07 00 00 00"},
      {"a number that is no RK between", {zero, Number{{0, 2, 18}, 1e-300}, hundredth},
       "7e 02 0a 00 00 00 01 00 10 00 02 00 00 00 03 02 0e 00 00 00 02 00 12 00 59 f3 f8 c2 1f 6e a5 01 "
       "7e 02 0a 00 00 00 03 00 10 00 07 00 00 00"},
      {"the end of a row and the next", {Rk{{0, 255, 16}, 2}, Rk{{1, 0, 16}, 6}},
       "7e 02 0a 00 00 00 ff 00 10 00 02 00 00 00 7e 02 0a 00 01 00 00 00 10 00 06 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = std::make_shared<testing::MemoryFileSystem>();
    CellTable table(files->OpenScratch("x").file);
    for (const Cell& cell : c.cells) {
      EXPECT_EQ(std::visit([&](const auto& x) { return table.Add(x); }, cell), 0);
    }
    ASSERT_EQ(table.Prepare(), 0);
    OpenResult out = files->Open("out");
    {
      StreamOutput stream(*out.file, nullptr);
      ASSERT_EQ(table.Write(stream, 255, nullptr), 0);
      ASSERT_EQ(stream.Flush(), 0);
      EXPECT_EQ(stream.offset(), table.size());
    }
    testing::Bytes cells;
    for (const testing::biff8::Record& r : testing::biff8::Records(files->Contents("out"))) {
      if (r.number == 0x0208 || r.number == 0x00D7) continue;  // ROW, DBCELL
      const std::uint8_t head[] = {static_cast<std::uint8_t>(r.number), static_cast<std::uint8_t>(r.number >> 8),
                                   static_cast<std::uint8_t>(r.body.size()), static_cast<std::uint8_t>(r.body.size() >> 8)};
      cells.insert(cells.end(), std::begin(head), std::end(head));
      cells.insert(cells.end(), r.body.begin(), r.body.end());
    }
    EXPECT_EQ(cells, testing::Hex(c.records));
  }
}

}  // namespace
}  // namespace folharo::biff8
