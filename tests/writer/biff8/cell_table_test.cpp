// The cell table alone: cells in any order, some written again, come out once
// each, the last call's, in row and column order, with their ROW records and
// DBCELLs; the sizes it announces are the bytes it writes; and the LABELSST
// records that a later cell replaced are counted out, their strings found by
// MarkLabels and renumbered on the way out. Formulas of any length, and a
// string result's STRING record after its FORMULA, go through all of it as
// one cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <variant>

#include "biff8/cell_table.hpp"
#include "biff8/record_counter.hpp"
#include "folharo/errors.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::biff8 {
namespace {

struct Call {
  std::uint16_t row, column;
  int kind;  // 0 RK, 1 NUMBER, 2 LABELSST, 3 FORMULA, 4 FORMULA and STRING
  std::uint32_t value;
};

// The tokens of a formula that adds `value % 1000` integers, each `value`
// (PtgInt), or for a string result the string itself (PtgStr); value 7777
// gives one of almost the most tokens a record holds.
testing::Bytes Tokens(int kind, std::uint32_t value) {
  testing::Bytes tokens;
  if (kind == 4) {
    const std::string text = "v" + std::to_string(value);
    tokens = {0x17, static_cast<std::uint8_t>(text.size()), 0x00};
    tokens.insert(tokens.end(), text.begin(), text.end());
    return tokens;
  }
  const std::uint32_t terms = value == 7777 ? 2050 : 1 + value % 1000;
  for (std::uint32_t i = 0; i < terms; ++i) {
    tokens.insert(tokens.end(), {0x1E, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    if (i != 0) tokens.push_back(0x03);  // PtgAdd
  }
  return tokens;
}

std::string ResultText(std::uint32_t value) { return "v" + std::to_string(value); }

double FormulaResult(std::uint32_t value) {
  return static_cast<double>(static_cast<std::uint16_t>(value)) * (value == 7777 ? 2050 : 1 + value % 1000);
}

std::int16_t AddCall(CellTable& table, const Call& c) {
  const CellHead head{c.row, c.column, static_cast<std::uint16_t>(16 + c.kind)};
  switch (c.kind) {
    case 0:
      return table.Add(Rk{head, RkInteger(static_cast<std::int16_t>(c.value))});
    case 1:
      return table.Add(Number{head, c.value + 0.5});
    case 2:
      return table.Add(LabelSst{head, c.value});
    case 3: {
      const testing::Bytes tokens = Tokens(c.kind, c.value);
      return table.Add(Formula{head, FormulaValue::Number(FormulaResult(c.value)), Formula::kAlwaysCalc, tokens});
    }
    default: {
      const testing::Bytes tokens = Tokens(c.kind, c.value);
      const std::string text = ResultText(c.value);
      return table.Add(Formula{head, FormulaValue::String(), 0, tokens}, String{AsciiString(text)});
    }
  }
}

struct Written {
  std::vector<testing::biff8::Record> records;
  std::uint32_t labels;
  bool replaced;
};

// Adds the calls, prepares and writes the table between the records that
// the tests' check of a cell table wants around it (INDEX, DEFCOLWIDTH,
// DIMENSIONS before, WINDOW2 after), checking it, and what a counting pass of
// Write gives without reading the scratch file, against what it wrote.
Written WriteTable(const std::vector<Call>& calls, std::size_t sort_budget, const ReferencedStrings* renumbered = nullptr,
                   ReferencedStrings* marks = nullptr) {
  auto files = std::make_shared<testing::MemoryFileSystem>();
  CellTable table(files->OpenScratch("x").file, sort_budget);
  for (const Call& c : calls) EXPECT_EQ(AddCall(table, c), 0);
  EXPECT_EQ(table.Prepare(), 0);
  if (marks) {
    EXPECT_EQ(table.MarkLabels(*marks), 0);
  }
  const std::size_t dbcell_count = table.DbCellOffsets(0).size();
  const std::size_t index_size = FramedSize(Index{0, 0, 0, std::vector<std::uint32_t>(dbcell_count)});
  const Short defcolwidth{number::kDefColWidth, 8};
  const std::size_t table_start = index_size + FramedSize(defcolwidth) + FramedSize(table.dimensions());
  const std::vector<std::uint32_t> dbcells = table.DbCellOffsets(table_start);
  RecordCounter counter(table_start);
  const int reads = files->reads();
  EXPECT_EQ(table.Write(counter, 255, renumbered), 0);
  EXPECT_EQ(files->reads(), reads);
  OpenResult out = files->Open("out");
  {
    StreamOutput stream(*out.file, nullptr);
    EXPECT_EQ(stream.Add(Index{table.first_row(), table.last_row_plus_1(), static_cast<std::uint32_t>(index_size), dbcells}), 0);
    EXPECT_EQ(stream.Add(defcolwidth), 0);
    EXPECT_EQ(stream.Add(table.dimensions()), 0);
    EXPECT_EQ(stream.offset(), table_start);
    EXPECT_EQ(table.Write(stream, 255, renumbered), 0);
    EXPECT_EQ(stream.offset(), table_start + table.size());
    EXPECT_EQ(stream.offset(), counter.offset());
    EXPECT_EQ(stream.Add(Window2{}), 0);
    EXPECT_EQ(stream.Flush(), 0);
  }
  Written w{testing::biff8::Records(files->Contents("out")), table.label_count(), table.replaced_labels()};
  EXPECT_EQ(testing::biff8::CheckCellTable(w.records), std::vector<std::string>{});
  return w;
}

// The last call's kind and value for each cell, in row and column order.
std::map<std::pair<std::uint16_t, std::uint16_t>, std::pair<int, std::uint32_t>> Expected(const std::vector<Call>& calls) {
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::pair<int, std::uint32_t>> cells;
  for (const Call& c : calls) cells[{c.row, c.column}] = {c.kind, c.value};
  return cells;
}

// The body of a record framed from its struct.
template <typename Record>
testing::Bytes Body(const Record& record) {
  testing::Bytes framed(FramedSize(record));
  Frame(record, framed.data());
  return testing::Bytes(framed.begin() + 4, framed.end());
}

// The body of the FORMULA that the call of this kind and value added.
testing::Bytes FormulaBody(std::uint16_t row, std::uint16_t column, int kind, std::uint32_t value) {
  const testing::Bytes tokens = Tokens(kind, value);
  const FormulaValue result = kind == 3 ? FormulaValue::Number(FormulaResult(value)) : FormulaValue::String();
  const auto flags = kind == 3 ? Formula::kAlwaysCalc : std::uint16_t{0};
  return Body(Formula{{row, column, static_cast<std::uint16_t>(16 + kind)}, result, flags, tokens});
}

void ExpectCells(const Written& w, const std::vector<Call>& calls) {
  const auto expected = Expected(calls);
  std::vector<std::tuple<std::uint16_t, std::uint16_t, int, std::uint32_t>> got, want;
  for (const auto& [where, what] : expected) want.emplace_back(where.first, where.second, what.first, what.second);
  for (std::size_t k = 0; k < w.records.size(); ++k) {
    const testing::biff8::Record& r = w.records[k];
    if (!testing::biff8::IsCellRecord(r.number) && r.number != 0x00BD) continue;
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
    if (r.number == 0x0006) {
      // The value is the first PtgInt's, or for a string result the number in the STRING's text.
      const bool string_result = testing::biff8::U16(r.body, 12) == 0xFFFF;
      std::uint32_t value = testing::biff8::U16(r.body, 23);
      if (string_result) {
        ASSERT_LT(k + 1, w.records.size());
        const testing::biff8::Record& next = w.records[k + 1];
        ASSERT_EQ(next.number, 0x0207) << "a STRING right after its FORMULA";
        ASSERT_GT(next.body.size(), 4u);
        value = static_cast<std::uint32_t>(std::stoul(std::string(next.body.begin() + 4, next.body.end())));
        EXPECT_EQ(next.body, Body(String{AsciiString(ResultText(value))}));
      }
      const int kind = string_result ? 4 : 3;
      EXPECT_EQ(r.body, FormulaBody(row, column, kind, value));
      got.emplace_back(row, column, kind, value);
    }
  }
  EXPECT_EQ(got, want);  // in order, once each
  std::uint32_t labels = 0;
  for (const auto& [where, what] : expected) labels += what.first == 2;
  EXPECT_EQ(w.labels, labels);
}

std::vector<Call> Sheet(std::uint16_t rows, std::uint16_t columns, bool by_columns, int kinds = 3) {
  std::vector<Call> calls;
  for (std::uint32_t k = 0; k < std::uint32_t{rows} * columns; ++k) {
    const auto r = static_cast<std::uint16_t>(by_columns ? k % rows : k / columns);
    const auto c = static_cast<std::uint16_t>(by_columns ? k / rows : k % columns);
    calls.push_back({r, c, static_cast<int>(c % kinds), (r * 7u + c) % 30000});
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
  std::vector<Call> shuffled_formulas = Sheet(200, 25, false, 5);
  std::shuffle(shuffled_formulas.begin(), shuffled_formulas.end(), random);
  std::vector<Call> replaced_formulas = Sheet(60, 30, true, 5);
  for (int i = 0; i < 2000; ++i) {
    replaced_formulas.push_back({static_cast<std::uint16_t>(random() % 60), static_cast<std::uint16_t>(random() % 30),
                                 static_cast<int>(random() % 5), static_cast<std::uint32_t>(random() % 1000)});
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
      {"formulas, rows in order", Sheet(120, 30, false, 5)},
      {"formulas, column by column", Sheet(1500, 10, true, 5)},
      {"formulas shuffled", shuffled_formulas},
      {"formulas replaced at random", replaced_formulas},
      // 1199 and 8199 bytes of tokens, a row of 64 KiB of cells and more, replaced by one of each kind.
      {"long formulas", {{3, 2, 3, 199}, {3, 1, 3, 7777}, {9, 4, 4, 5}, {3, 3, 3, 7777}, {3, 4, 3, 7777},
                         {3, 5, 3, 7777}, {3, 6, 3, 7777}, {3, 7, 3, 7777}, {3, 8, 3, 7777}, {3, 9, 3, 7777},
                         {3, 10, 3, 7777}, {4, 0, 3, 7777}, {3, 1, 0, 1}, {3, 2, 4, 2}, {3, 3, 2, 3}, {3, 4, 1, 4}}},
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
  using Cell = std::variant<Rk, Number, LabelSst, Formula>;
  const std::uint8_t three_tokens[] = {0x1E, 0x03, 0x00};  // PtgInt 3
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
      {"a formula between", {zero, Formula{{0, 2, 18}, FormulaValue::Number(3), 0, three_tokens}, hundredth},
       "7e 02 0a 00 00 00 01 00 10 00 02 00 00 00 "
       "06 00 19 00 00 00 02 00 12 00 00 00 00 00 00 00 08 40 00 00 00 00 00 00 03 00 1e 03 00 "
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


// A scratch file whose Append returns an error while the cells of a sheet
// written column by column are sorted at close: every later call reports
// that error, and nothing is written out of bounds (the scratch buffer keeps
// taking records after the failure).
TEST(Biff8CellTable, AScratchFailureWhileSortingSticks) {
  const std::vector<Call> calls = Sheet(3300, 40, true);  // two groups of the default budget
  auto add_all = [&](CellTable& table) {
    for (const Call& c : calls) {
      AddCall(table, c);
    }
  };
  // The writes of a run that does not fail: those of the calls, then those of the sorting.
  int calls_writes = 0, all_writes = 0;
  {
    auto files = std::make_shared<testing::MemoryFileSystem>();
    CellTable table(files->OpenScratch("x").file);
    add_all(table);
    calls_writes = files->writes();
    ASSERT_EQ(table.Prepare(), 0);
    all_writes = files->writes();
  }
  ASSERT_GT(all_writes, calls_writes + 2);
  for (int n = calls_writes + 1; n <= all_writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(all_writes));
    auto files = std::make_shared<testing::MemoryFileSystem>();
    files->FailWrite(n, error::kDiskFull);
    CellTable table(files->OpenScratch("x").file);
    add_all(table);
    EXPECT_EQ(table.Prepare(), error::kDiskFull);
    ReferencedStrings marks(30000);
    EXPECT_EQ(table.MarkLabels(marks), error::kDiskFull);
    OpenResult out = files->Open("out");
    StreamOutput stream(*out.file, nullptr);
    EXPECT_EQ(table.Write(stream, 255, nullptr), error::kDiskFull);
  }
}

// Only cells go in: a record of another kind does not compile, and a formula
// that does not match its STRING (or has none it needs), or is longer than a
// record, is refused and adds nothing.
template <typename Record>
concept TableTakes = requires(CellTable& table, const Record& record) { table.Add(record); };
static_assert(TableTakes<Rk> && TableTakes<Number> && TableTakes<LabelSst> && TableTakes<BoolErr> && TableTakes<Blank> &&
              TableTakes<Formula>);
static_assert(!TableTakes<Row> && !TableTakes<MulRk> && !TableTakes<String> && !TableTakes<DbCell> && !TableTakes<Dimensions>);

TEST(Biff8CellTable, AFormulaThatDoesNotFitItsRecordsIsRefused) {
  const testing::Bytes one = Tokens(3, 1), too_long(Formula::kMaxTokens + 1, 0x03);
  const testing::Bytes longest_text(String::kMaxCharacterBytes + 1, 'x');
  const StringBytes too_long_text{static_cast<std::uint16_t>(longest_text.size()), 0, longest_text};
  auto files = std::make_shared<testing::MemoryFileSystem>();
  CellTable table(files->OpenScratch("x").file);
  EXPECT_EQ(table.Add(Formula{{0, 0, 16}, FormulaValue::String(), 0, one}), error::kInternal);
  EXPECT_EQ(table.Add(Formula{{0, 1, 16}, FormulaValue::Number(1), 0, one}, String{AsciiString("1")}), error::kInternal);
  EXPECT_EQ(table.Add(Formula{{0, 2, 16}, FormulaValue::Boolean(true), 0, too_long}), error::kInternal);
  EXPECT_EQ(table.Add(Formula{{0, 3, 16}, FormulaValue::String(), 0, one}, String{too_long_text}), error::kInternal);
  ASSERT_EQ(table.Prepare(), 0);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.last_row_plus_1(), 0u);
  // The longest of each fits.
  const testing::Bytes longest(Formula::kMaxTokens, 0x03);
  const StringBytes longest_fit{static_cast<std::uint16_t>(String::kMaxCharacterBytes), 0,
                                std::span(longest_text).first(String::kMaxCharacterBytes)};
  CellTable fits(files->OpenScratch("y").file);
  EXPECT_EQ(fits.Add(Formula{{0, 0, 16}, FormulaValue::String(), 0, longest}, String{longest_fit}), 0);
  ASSERT_EQ(fits.Prepare(), 0);
  EXPECT_EQ(fits.size(), 20u + 4 + kMaxBody + 4 + kMaxBody + 4 + 6);  // ROW, FORMULA, STRING, DBCELL
}

}  // namespace
}  // namespace folharo::biff8
