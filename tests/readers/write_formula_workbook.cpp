// Writes the workbook of formula cells that the reader checks open: the
// formulas of a table (formula_cells.txt: kind, value, formula) on the sheet
// Calc, each in column A with its value cached and in column B with none, over
// the cells of the sheets Data and 'My Sheet'.
//
//   write-formula-workbook TABLE OUT.xls

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "folharo/Workbook.hpp"

namespace {

using folharo::CachedResult;
using folharo::CellError;
using folharo::Status;

CachedResult Cached(const std::string& kind, const std::string& value) {
  if (kind == "number") return std::stod(value);
  if (kind == "text") return value;
  if (kind == "bool") return value == "TRUE";
  return value == "#N/A" ? CellError::kNA : CellError::kDivByZero;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write-formula-workbook TABLE OUT.xls\n");
    return 2;
  }
  std::ifstream table(argv[1]);
  folharo::Workbook book;
  bool ok = table && book.Open(argv[2]) == Status::kOk;
  auto [s1, data] = book.AddSheet("Data");
  ok = ok && s1 == Status::kOk && data.Number(0, 0, 10) == Status::kOk && data.Number(1, 0, 20) == Status::kOk &&
       data.Number(2, 0, 30) == Status::kOk && data.Number(3, 0, -4) == Status::kOk &&
       data.Text(0, 1, "abc") == Status::kOk && data.Text(1, 1, "Folharo") == Status::kOk &&
       data.Boolean(0, 2, true) == Status::kOk;
  auto [s2, mine] = book.AddSheet("My Sheet");
  ok = ok && s2 == Status::kOk && mine.Number(0, 0, 5) == Status::kOk && mine.Number(1, 1, 7) == Status::kOk;
  auto [s3, calc] = book.AddSheet("Calc");
  ok = ok && s3 == Status::kOk && calc.Number(0, 3, 2) == Status::kOk;
  std::string line;
  std::uint32_t row = 0;
  while (ok && std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, value, formula;
    std::getline(fields, kind, '\t');
    std::getline(fields, value, '\t');
    std::getline(fields, formula);
    if (calc.Formula(row, 0, formula, {}, Cached(kind, value)) != Status::kOk ||
        calc.Formula(row, 1, "=" + formula) != Status::kOk) {
      const auto error = book.last_formula_error();
      std::fprintf(stderr, "%s: refused: %s\n", formula.c_str(), error ? error->reason.c_str() : "");
      ok = false;
    }
    ++row;
  }
  if (!ok || book.Close() != Status::kOk) {
    std::fprintf(stderr, "write-formula-workbook: failed\n");
    return 1;
  }
  return 0;
}
