// Formulas the encoder refuses: each with the character where the fault is
// (from 1, in the text as given) and the reason it gives.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "biff8/formula/formula_encoder.hpp"

namespace folharo::biff8::formula {
namespace {

// The sheet Data (EXTERNSHEET entry 1) and the name Rate (1).
const FormulaContext kWorkbook{
    .extern_sheet = [](std::string_view sheet) -> std::optional<std::uint16_t> {
      // Matches the exact spelling only; for any other sheet the empty result makes the encoder
      // report it as missing.
      return sheet == "Data" ? std::optional<std::uint16_t>(1) : std::nullopt;
    },
    .defined_name = [](std::string_view name) -> std::optional<std::uint16_t> {
      return name == "Rate" ? std::optional<std::uint16_t>(1) : std::nullopt;
    }};

// A formula to refuse, with the position and reason expected. The position counts the leading = as
// character 1, and the kind can be left out for a cell formula.
struct RefusedCase {
  std::string formula;
  std::size_t position;
  std::string reason;
  FormulaKind kind = FormulaKind::kCell;
};

// Nested(2) gives =ABS(ABS(1)), so the argument is the number of functions inside one another.
std::string Nested(int levels) {
  std::string text = "=";
  for (int i = 0; i < levels; ++i) text += "ABS(";
  return text + "1" + std::string(static_cast<std::size_t>(levels), ')');
}

// ManyArguments(3) gives =SUM(1,1,1); the first argument is in the opening text, so the loop
// starts at 1.
std::string ManyArguments(int count) {
  std::string text = "=SUM(1";
  for (int i = 1; i < count; ++i) text += ",1";
  return text + ")";
}

// GoogleTest finds this by the type's namespace and prints a case with it; the cut keeps formulas
// of hundreds of characters out of the test output.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.formula.substr(0, 40); }

class RefusedFormula : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFormula, SaysWhereAndWhy) {
  const RefusedCase& c = GetParam();
  const FormulaResult result = EncodeFormula(c.formula, kWorkbook, c.kind);
  // Has to stop the test here: the lines below read the error, which an encoded formula would not
  // have.
  ASSERT_FALSE(result) << c.formula << " was encoded";
  // A refusal hands back no tokens, not even those of the part before the fault.
  EXPECT_TRUE(result.tokens.empty());
  EXPECT_EQ(result.error->position, c.position) << c.formula;
  EXPECT_EQ(result.error->reason, c.reason) << c.formula;
}

// Endings of two reasons, each put behind the reference or function name that the reason starts
// with.
const std::string kOutside = " is outside the sheet (rows 1 to 65536, columns A to IV)";
const std::string kLater = " came with a later Excel; Excel 97-2003 files cannot hold it";

// The position is that of the character to blame: an unclosed ( is reported where it stands (5 in
// =SUM(A1), not at the end. Where something is missing, it is one past the text, as 4 for =1+. An
// empty formula gives 2 after an =, however many blanks follow, and 1 without one.
INSTANTIATE_TEST_SUITE_P(
    Syntax, RefusedFormula,
    ::testing::Values(
        RefusedCase{"", 1, "the formula is empty"},
        RefusedCase{"=", 2, "the formula is empty"},
        RefusedCase{"=   ", 2, "the formula is empty"},
        RefusedCase{"=SUM(A1", 5, "the ( after SUM is never closed"},
        RefusedCase{"=(1+2", 2, "this ( is never closed"},
        RefusedCase{"=1+2)", 5, "unexpected ) without a matching ("},
        RefusedCase{"=1+", 4, "the formula ends where an operand is expected"},
        RefusedCase{"=1*/2", 4, "expected an operand before '/'"},
        RefusedCase{"=1 2", 4, "unexpected '2'"},
        RefusedCase{"=A1 1", 5, "an intersection (a space) joins two references"},
        RefusedCase{"=A1,B1", 4, "unexpected , (a union of references needs parentheses)"},
        RefusedCase{"=SUM(1;2)", 7, "unexpected character ';'"},
        RefusedCase{"=\"abc", 2, "the text has no closing double quote"},
        RefusedCase{"='Data!A1", 2, "the sheet name has no closing quote"},
        RefusedCase{"='Data'A1", 8, "a quoted sheet name must be followed by !"},
        RefusedCase{"=#BAD!", 2,
                    "unknown error value (the error values are #NULL! #DIV/0! #VALUE! #REF! #NAME? #NUM! #N/A)"},
        RefusedCase{"=1E999", 2, "the number 1E999 is out of range"},
        RefusedCase{"=\"" + std::string(256, 'x') + "\"", 2, "a text in a formula holds at most 255 characters, this one 256"},
        // The position counts characters, not bytes: ç and ã are two bytes each.
        RefusedCase{"=\"ção\"+Unknown", 8, "unknown name 'Unknown'"}));

// A fault of the function itself, such as a wrong count of arguments, points at its name, and the
// reason gives the name in capitals even for xlookup. A fault between arguments points at the
// character: the 2 in =SUM(1 2) is the eighth. In Nested(8) the eighth ABS starts at 2 + 7 * 4 =
// 30, and of the 256 parentheses the last, at 257, is the one too many.
INSTANTIATE_TEST_SUITE_P(
    Functions, RefusedFormula,
    ::testing::Values(
        RefusedCase{"=IFERROR(A1,0)", 2, "IFERROR" + kLater},
        RefusedCase{"=1+xlookup(1,A:A,B:B)", 4, "XLOOKUP" + kLater},
        RefusedCase{"=CONCAT(A1)", 2, "CONCAT" + kLater},
        RefusedCase{"=SUMIFS(A:A,B:B,1)", 2, "SUMIFS" + kLater},
        RefusedCase{"=EDATE(A1,1)", 2,
                    "EDATE is an Analysis ToolPak add-in function in Excel 97-2003, which this encoder does not write"},
        RefusedCase{"=FOO(1)", 2, "unknown function FOO"},
        RefusedCase{"=sum (1)", 5, "no blank may stand between SUM and its ("},
        RefusedCase{"=(1 2)", 5, "unexpected '2'"},
        RefusedCase{"=ABS(1,2)", 2, "ABS takes 1 argument, not 2"},
        RefusedCase{"=ABS()", 2, "ABS takes 1 argument, not 0"},
        RefusedCase{"=IF(1)", 2, "IF takes 2 to 3 arguments, not 1"},
        RefusedCase{"=PI(1)", 2, "PI takes no arguments, not 1"},
        RefusedCase{"=MID(A1,1)", 2, "MID takes 3 arguments, not 2"},
        RefusedCase{ManyArguments(31), 2, "SUM takes 0 to 30 arguments, not 31"},
        RefusedCase{"=SUM(1 2)", 8, "expected , or ) after an argument of SUM, not '2'"},
        RefusedCase{"=SUM(1:)", 8, "expected an operand before ')'"},
        RefusedCase{Nested(8), 30, "more than 7 levels of functions inside functions, the most Excel 97-2003 allows"},
        RefusedCase{"=" + std::string(256, '(') + "1" + std::string(256, ')'), 257,
                    "the formula nests deeper than 255 levels"}));

// The position is that of the part at fault: in =A1:IW2 the second corner at 5, as IW is column
// 257, and in =Data!A65537 the cell at 7, after the sheet name. An unknown sheet is reported at
// its own name. A letter alone, as in =A, is no reference and is looked up as a name.
INSTANTIATE_TEST_SUITE_P(
    References, RefusedFormula,
    ::testing::Values(
        RefusedCase{"=A65537", 2, "A65537" + kOutside},
        RefusedCase{"=IW1", 2, "IW1" + kOutside},
        RefusedCase{"=A0", 2, "A0" + kOutside},
        RefusedCase{"=A1:IW2", 5, "IW2" + kOutside},
        RefusedCase{"=Data!A65537", 7, "A65537" + kOutside},
        RefusedCase{"=1:65537", 4, "65537" + kOutside},
        RefusedCase{"=Nowhere!A1", 2, "the workbook has no sheet named 'Nowhere'"},
        RefusedCase{"='My Sheet'!A1", 2, "the workbook has no sheet named 'My Sheet'"},
        RefusedCase{"=Data!", 7, "a cell, an area, columns or rows must follow the sheet name"},
        RefusedCase{"=Data!Rate", 7, "a cell, an area, columns or rows must follow the sheet name"},
        RefusedCase{"=Unknown+1", 2, "unknown name 'Unknown'"},
        RefusedCase{"=A", 2, "unknown name 'A'"}));

// The same texts can be good cell formulas; the kind makes them faults. In =Data!A1+B1:C2 the
// first reference passes and the one without a sheet, at 10, is refused. A union or intersection
// is reported at its operator: the comma at 9, the blank at 8.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedFormula,
    ::testing::Values(
        RefusedCase{"=A1", 2, "a reference in a defined name must name its sheet (Sheet1!A1)", FormulaKind::kName},
        RefusedCase{"=Data!A1+B1:C2", 10, "a reference in a defined name must name its sheet (Sheet1!A1)",
                    FormulaKind::kName},
        RefusedCase{"=Data!A1", 2, "a conditional format cannot refer to another sheet", FormulaKind::kConditionalFormat},
        RefusedCase{"=SUM((A1,B1))", 9, "a conditional format cannot hold a union of references",
                    FormulaKind::kConditionalFormat},
        RefusedCase{"=A1:B2", 2, "a conditional format's formula cannot be an area alone",
                    FormulaKind::kConditionalFormat},
        RefusedCase{"=SUM(A1 B1)", 8, "a conditional format cannot hold an intersection of references",
                    FormulaKind::kConditionalFormat}));

TEST(RefusedFormula, PastTheTokenLimit) {
  // 601 numbers and 600 additions: 2,403 bytes. The 451st number brings the tokens to 1,802 bytes.
  std::string sum = "=1";
  for (int i = 0; i < 600; ++i) sum += "+1";
  const FormulaResult too_long = EncodeFormula(sum, kWorkbook);
  ASSERT_FALSE(too_long);
  // A number takes 3 bytes and an addition 1. With the 451st number the tokens come to 451 * 3 +
  // 449 = 1,802 bytes, after 1,799 before it. That number stands at 2 + 2 * 450 = 902, since each
  // +1 adds two characters.
  EXPECT_EQ(too_long.error->position, 2u + 2 * 450);
  EXPECT_EQ(too_long.error->reason, "the formula needs more than 1800 bytes of tokens, the most BIFF8 holds");

  // 1,801 bytes: six texts of 255 characters and one of 244, joined by &; the last & passes the limit.
  std::string texts = "=";
  // A text takes 3 bytes and its characters: 6 * 258 + 247 = 1,795, and six & make 1,801. Only the
  // last & goes past 1,800, as its token follows both of its operands.
  for (int i = 0; i < 7; ++i) texts += std::string(i > 0 ? "&\"" : "\"") + std::string(i < 6 ? 255 : 244, 'x') + "\"";
  const FormulaResult one_over = EncodeFormula(texts, kWorkbook);
  ASSERT_FALSE(one_over);
  // rfind counts from 0 and the encoder from 1.
  EXPECT_EQ(one_over.error->position, texts.rfind('&') + 1);

  // 8,000 characters of additions: refused as quickly, without a deep parse.
  std::string long_sum = "=1";
  while (long_sum.size() < 8000) long_sum += "+1";
  EXPECT_FALSE(EncodeFormula(long_sum, kWorkbook));
}

// With no callbacks set, a sheet or name gets the same reason as one that the workbook does not
// have, and a formula that uses neither is still encoded.
TEST(RefusedFormula, WithoutTheWorkbooksCallbacks) {
  const FormulaContext nothing;
  const FormulaResult sheet = EncodeFormula("=Data!A1", nothing);
  ASSERT_FALSE(sheet);
  EXPECT_EQ(sheet.error->reason, "the workbook has no sheet named 'Data'");
  const FormulaResult name = EncodeFormula("=Rate", nothing);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error->reason, "unknown name 'Rate'");
  EXPECT_TRUE(EncodeFormula("=SUM(A1:B2)*2", nothing));
}

// An exception from a callback must come back as a refused formula and not leave EncodeFormula.
// The reason tells running out of memory from any other failure thrown here.
TEST(RefusedFormula, CallbackThatThrowsStaysInside) {
  const FormulaContext throwing{
      .extern_sheet = [](std::string_view) -> std::optional<std::uint16_t> { throw std::runtime_error("broken"); },
      .defined_name = [](std::string_view) -> std::optional<std::uint16_t> { throw std::bad_alloc(); }};
  const FormulaResult sheet = EncodeFormula("=Data!A1", throwing);
  ASSERT_FALSE(sheet);
  EXPECT_EQ(sheet.error->reason, "callback failed");
  // The 1+ in front lets the callback throw when part of the formula has already been read.
  const FormulaResult name = EncodeFormula("=1+Rate", throwing);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error->reason, "out of memory");
}

}  // namespace
}  // namespace folharo::biff8::formula
