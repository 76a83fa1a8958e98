// Formula cells through folharo::Workbook: the FORMULA record of each kind of
// cached result (and the STRING after a text), refused formulas and what the
// workbook says of them, a formula cell replaced, and the EXTERNSHEET and
// SUPBOOK records that references to other sheets need.

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "folharo/Workbook.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {


using biff8::Record;
using biff8::U16;

constexpr const char* kPath = "book.xls";

// Every record of a workbook of `sheets` sheets, and those of its globals and of its last sheet.
struct ReadBook {
  std::vector<Record> globals, last_sheet;
};

ReadBook Read(const MemoryFileSystem& files, int sheets) {
  ReadBook book;
  int substream = -1;
  for (Record& r : biff8::Records(biff8::WorkbookStream(files.Contents(kPath)), nullptr, sheets + 1)) {
    if (r.number == 0x0809) ++substream;
    if (substream == 0) book.globals.push_back(std::move(r));
    else if (substream == sheets) book.last_sheet.push_back(std::move(r));
  }
  return book;
}

// The cell records (and STRING) of a sheet, in order.
std::vector<Record> CellRecords(const std::vector<Record>& sheet) {
  std::vector<Record> cells;
  for (const Record& r : sheet) {
    if (biff8::IsCellRecord(r.number) || r.number == 0x027E || r.number == 0x00BD || r.number == 0x0207) {
      cells.push_back(r);
    }
  }
  return cells;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// =1+2: tInt 1, tInt 2, tAdd.
const Bytes kOnePlusTwo = {0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03};

TEST(WorkbookFormula, RecordOfEachCachedResult) {
  struct Case {
    const char* what;
    CachedResult cached;
    Bytes value;                           // the 8 bytes of the cached result
    Bytes flags;                           // grbit
    std::optional<Bytes> string_record;    // the STRING body after a text result
  };
  const Case cases[] = {
      {"none", {}, {0x03, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x01, 0x00}, std::nullopt},  // fAlwaysCalc, empty
      {"number", 3.0, {0, 0, 0, 0, 0, 0, 0x08, 0x40}, {0, 0}, std::nullopt},
      {"negative number", -0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, {0, 0}, std::nullopt},
      {"text", std::string("ab"), {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0, 0}, Bytes{0x02, 0x00, 0x00, 'a', 'b'}},
      {"non-Latin text", std::string("\xCE\xA3"), {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0, 0},
       Bytes{0x01, 0x00, 0x01, 0xA3, 0x03}},  // Σ in UTF-16
      {"empty text", std::string(), {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0, 0}, Bytes{0x00, 0x00, 0x00}},
      {"true", true, {0x01, 0, 0x01, 0, 0, 0, 0xFF, 0xFF}, {0, 0}, std::nullopt},
      {"false", false, {0x01, 0, 0x00, 0, 0, 0, 0xFF, 0xFF}, {0, 0}, std::nullopt},
      {"error", CellError::kDivByZero, {0x02, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, {0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto files = std::make_shared<MemoryFileSystem>();
    Workbook book;
    ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
    auto [status, sheet] = book.AddSheet("Sheet1");
    ASSERT_EQ(status, Status::kOk);
    ASSERT_EQ(sheet.Formula(2, 1, "=1+2", {}, c.cached), Status::kOk);
    ASSERT_EQ(book.Close(), Status::kOk);
    const std::vector<Record> cells = CellRecords(Read(*files, 1).last_sheet);
    ASSERT_EQ(cells.size(), c.string_record ? 2u : 1u);
    EXPECT_EQ(cells[0].number, 0x0006);
    // row 2, column 1, XF 15, the result, the flags, chn 0, 7 bytes of tokens
    EXPECT_EQ(cells[0].body, Concat({{0x02, 0x00, 0x01, 0x00, 0x0F, 0x00}, c.value, c.flags, {0, 0, 0, 0, 0x07, 0x00},
                                     kOnePlusTwo}));
    if (c.string_record) {
      EXPECT_EQ(cells[1].number, 0x0207);
      EXPECT_EQ(cells[1].body, *c.string_record);
    }
  }
}

TEST(WorkbookFormula, StyleGoesToTheRecord) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  const auto [s, bold] = book.AddStyle({.font = {.bold = true}});
  ASSERT_EQ(s, Status::kOk);
  auto [status, sheet] = book.AddSheet("Sheet1");
  ASSERT_EQ(sheet.Formula(0, 0, "1+2", bold, 3.0), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);
  const std::vector<Record> cells = CellRecords(Read(*files, 1).last_sheet);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(U16(cells[0].body, 4), 16);  // the first XF after the 16 built-in ones
}

TEST(WorkbookFormula, RefusedWritesNothingAndSaysWhy) {
  struct Case {
    const char* text;
    CachedResult cached;
    Status status;
    std::size_t position;     // of the last formula error, for kInvalidFormula
    const char* reason_part;  // a part of its reason
  };
  const Case cases[] = {
      {"=SUM(A1", {}, Status::kInvalidFormula, 5, "never closed"},
      {"=1+", {}, Status::kInvalidFormula, 4, ""},
      {"=Nope!A1", {}, Status::kInvalidFormula, 2, "no sheet named 'Nope'"},
      {"=Later!A1", {}, Status::kInvalidFormula, 2, "no sheet named 'Later'"},  // added after the formula
      {"=Total*2", {}, Status::kInvalidFormula, 2, ""},                         // a name: none are known
      {"=NOSUCHFUNCTION(1)", {}, Status::kInvalidFormula, 2, ""},
      {"=1+2", std::numeric_limits<double>::quiet_NaN(), Status::kOutOfRange, 0, nullptr},
      {"=1+2", std::numeric_limits<double>::infinity(), Status::kOutOfRange, 0, nullptr},
      {"=1+2", std::string("\xC3\x28"), Status::kInvalidText, 0, nullptr},
      {"=1+2", std::string(8222, 'x'), Status::kInvalidText, 0, nullptr},  // more than one STRING record holds
      {"=1+2", static_cast<CellError>(0x01), Status::kInvalidArgument, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto files = std::make_shared<MemoryFileSystem>();
    Workbook book;
    ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
    EXPECT_EQ(book.last_formula_error(), std::nullopt);
    auto [status, sheet] = book.AddSheet("Sheet1");
    ASSERT_EQ(sheet.Number(4, 3, 7.0), Status::kOk);
    EXPECT_EQ(sheet.Formula(4, 3, c.text, {}, c.cached), c.status);
    const std::optional<FormulaError> error = book.last_formula_error();
    if (c.status == Status::kInvalidFormula) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->row, 4u);
      EXPECT_EQ(error->column, 3u);
      EXPECT_EQ(error->position, c.position) << error->reason;
      EXPECT_NE(error->reason.find(c.reason_part), std::string::npos) << error->reason;
      EXPECT_FALSE(error->reason.empty());
    } else {
      EXPECT_EQ(error, std::nullopt);
    }
    // The workbook goes on: a later formula and sheet are written.
    ASSERT_EQ(sheet.Formula(5, 0, "=D5*2", {}, 14.0), Status::kOk);
    ASSERT_EQ(book.AddSheet("Later").status, Status::kOk);
    ASSERT_EQ(book.Close(), Status::kOk);
    ReadBook read = Read(*files, 2);
    EXPECT_EQ(biff8::Find(read.globals, 0x0017), nullptr);  // no EXTERNSHEET
    // The first sheet's cells: the number stays where the refused formula went.
    std::vector<Record> first;
    int substream = -1;
    for (Record& r : biff8::Records(biff8::WorkbookStream(files->Contents(kPath)), nullptr, 3)) {
      if (r.number == 0x0809) ++substream;
      if (substream == 1) first.push_back(std::move(r));
    }
    const std::vector<Record> cells = CellRecords(first);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].number, 0x027E);  // RK 7 at D5
    EXPECT_EQ(U16(cells[0].body, 0), 4);
    EXPECT_EQ(cells[1].number, 0x0006);
  }
}

TEST(WorkbookFormula, LastErrorIsTheLastRefused) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("Sheet1");
  EXPECT_EQ(sheet.Formula(0, 0, "=(1"), Status::kInvalidFormula);
  EXPECT_EQ(sheet.Formula(9, 2, "=1+*"), Status::kInvalidFormula);
  EXPECT_EQ(sheet.Formula(1, 0, "=1"), Status::kOk);  // a formula accepted keeps the last refusal
  const std::optional<FormulaError> error = book.last_formula_error();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->row, 9u);
  EXPECT_EQ(error->column, 2u);
  EXPECT_EQ(error->position, 4u);
  // Before a sheet, and on a workbook not open, nothing is refused as a formula.
  Workbook unopened;
  EXPECT_EQ(Sheet().Formula(0, 0, "=("), Status::kNoSheet);
  EXPECT_EQ(unopened.last_formula_error(), std::nullopt);
  ASSERT_EQ(book.Close(), Status::kOk);
  EXPECT_TRUE(book.last_formula_error().has_value());  // still there after Close
  ASSERT_EQ(book.Open(*files, "second.xls"), Status::kOk);
  EXPECT_EQ(book.last_formula_error(), std::nullopt);  // a new file starts without one
  ASSERT_EQ(book.Close(), Status::kOk);
}

TEST(WorkbookFormula, ReplacedCells) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  auto [status, sheet] = book.AddSheet("Sheet1");
  ASSERT_EQ(sheet.Formula(0, 0, "=\"a\"&\"b\"", {}, std::string("ab")), Status::kOk);
  ASSERT_EQ(sheet.Number(0, 0, 1.0 / 3), Status::kOk);                 // a formula and its STRING replaced
  ASSERT_EQ(sheet.Text(1, 0, "x"), Status::kOk);
  ASSERT_EQ(sheet.Formula(1, 0, "=1+2", {}, 3.0), Status::kOk);        // a text replaced by a formula
  ASSERT_EQ(sheet.Formula(2, 0, "=1+2", {}, 3.0), Status::kOk);
  ASSERT_EQ(sheet.Formula(2, 0, "=\"c\"", {}, std::string("c")), Status::kOk);  // by a formula with a text
  ASSERT_EQ(book.Close(), Status::kOk);
  const std::vector<Record> cells = CellRecords(Read(*files, 1).last_sheet);
  std::vector<std::uint16_t> numbers;
  for (const Record& r : cells) numbers.push_back(r.number);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0x0203, 0x0006, 0x0006, 0x0207}));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1].body.back(), 0x03);                         // =1+2 at A2
  EXPECT_EQ(cells[3].body, (Bytes{0x01, 0x00, 0x00, 'c'}));       // the STRING of A3
  // The text "x" has no cell left, so no string either.
  EXPECT_EQ(biff8::ReadSst(Read(*files, 1).globals).strings.size(), 0u);
}

// The XTI entries (supbook, first sheet, last sheet) of EXTERNSHEET, and its total.
std::vector<std::array<std::uint16_t, 3>> Xtis(const std::vector<Record>& globals) {
  std::vector<std::array<std::uint16_t, 3>> xtis;
  const Record* extern_sheet = biff8::Find(globals, 0x0017);
  if (!extern_sheet) return xtis;
  const std::uint16_t total = U16(extern_sheet->body, 0);
  for (std::size_t i = 0; i < total; ++i) {
    xtis.push_back({U16(extern_sheet->body, 2 + 6 * i), U16(extern_sheet->body, 4 + 6 * i),
                    U16(extern_sheet->body, 6 + 6 * i)});
  }
  return xtis;
}

TEST(WorkbookFormula, OtherSheetsGetExternSheetReferences) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  ASSERT_EQ(book.AddSheet("Data").status, Status::kOk);
  auto [s1, my] = book.AddSheet("My Sheet");
  ASSERT_EQ(my.AutoFilter(0, 0, 3, 1), Status::kOk);  // a built-in name on sheet 1
  auto [s2, calc] = book.AddSheet("Calc");
  ASSERT_EQ(calc.AutoFilter(0, 0, 3, 1), Status::kOk);  // and on sheet 2
  // Sheet 1 first, then 0; a refused formula's new sheet (Calc) gets no reference.
  ASSERT_EQ(calc.Formula(0, 0, "=Calc!A1+", {}, 1.0), Status::kInvalidFormula);
  ASSERT_EQ(calc.Formula(0, 0, "='My Sheet'!B2+data!A1", {}, 1.0), Status::kOk);
  ASSERT_EQ(calc.Formula(1, 0, "=SUM(Data!C3,'My Sheet'!A1:B2)", {}, 1.0), Status::kOk);
  ASSERT_EQ(book.Close(), Status::kOk);
  const ReadBook read = Read(*files, 3);
  const Record* supbook = biff8::Find(read.globals, 0x01AE);
  ASSERT_NE(supbook, nullptr);
  EXPECT_EQ(supbook->body, (Bytes{0x03, 0x00, 0x01, 0x04}));  // three sheets of this workbook
  // The formulas' sheets in the order of reference, then the second filter's sheet.
  EXPECT_EQ(Xtis(read.globals), (std::vector<std::array<std::uint16_t, 3>>{{0, 1, 1}, {0, 0, 0}, {0, 2, 2}}));
  // The names' areas point at their sheets through those references: My Sheet 0, Calc 2.
  std::vector<std::uint16_t> name_references;
  for (const Record& r : read.globals) {
    if (r.number == 0x0018) name_references.push_back(U16(r.body, r.body.size() - 10));
  }
  EXPECT_EQ(name_references, (std::vector<std::uint16_t>{0, 2}));
  const std::vector<Record> cells = CellRecords(read.last_sheet);
  ASSERT_EQ(cells.size(), 2u);
  // tRef3dV: ixti, row, column with both relative bits; then tAdd.
  const Bytes first_tokens(cells[0].body.begin() + 22, cells[0].body.end());
  EXPECT_EQ(first_tokens, (Bytes{0x5A, 0x00, 0x00, 0x01, 0x00, 0x01, 0xC0,    // 'My Sheet'!B2
                                 0x5A, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC0,    // data!A1
                                 0x03}));
  // tRef3dR Data!C3 (reference 1), tArea3dR 'My Sheet'!A1:B2 (reference 0), SUM.
  const Bytes second_tokens(cells[1].body.begin() + 22, cells[1].body.begin() + 29);
  EXPECT_EQ(second_tokens, (Bytes{0x3A, 0x01, 0x00, 0x02, 0x00, 0x02, 0xC0}));
  EXPECT_EQ(cells[1].body.at(29), 0x3B);
  EXPECT_EQ(U16(cells[1].body, 30), 0);
}

TEST(WorkbookFormula, NoExternSheetWithoutOtherSheets) {
  auto files = std::make_shared<MemoryFileSystem>();
  Workbook book;
  ASSERT_EQ(book.Open(*files, kPath), Status::kOk);
  ASSERT_EQ(book.AddSheet("Data").status, Status::kOk);
  auto [s, sheet] = book.AddSheet("Calc");
  ASSERT_EQ(sheet.Formula(0, 0, "=SUM(A2:A9)*$B$1", {}, 0.0), Status::kOk);
  ASSERT_EQ(sheet.Formula(1, 0, "=Data!A1+", {}, 0.0), Status::kInvalidFormula);  // refused: leaves no reference
  ASSERT_EQ(book.Close(), Status::kOk);
  const ReadBook read = Read(*files, 2);
  EXPECT_EQ(biff8::Find(read.globals, 0x01AE), nullptr);
  EXPECT_EQ(biff8::Find(read.globals, 0x0017), nullptr);
}

}  // namespace
}  // namespace folharo::testing
