// Byte fixtures of the formula encoder: the tokens of formulas that show the
// faults an encoder can have (precedence, associativity, classes, the tAttr
// forms, references, texts), written from the token layouts of BIFF8.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>

#include "biff8/formula/formula_encoder.hpp"
#include "support/bytes.hpp"

namespace folharo::biff8::formula {
namespace {

using testing::Bytes;
using testing::Hex;

std::optional<std::uint16_t> Lookup(std::initializer_list<std::string_view> names, std::string_view wanted,
                                    std::uint16_t first) {
  std::uint16_t index = first;
  for (const std::string_view name : names) {
    bool same = name.size() == wanted.size();
    for (std::size_t i = 0; same && i < name.size(); ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(wanted[i]));
    }
    if (same) return index;
    ++index;
  }
  return std::nullopt;
}

// Sheet1, Data and My Sheet are EXTERNSHEET entries 0, 1 and 2; Rate and Items names 1 and 2.
const FormulaContext kWorkbook{
    .extern_sheet = [](std::string_view sheet) { return Lookup({"Sheet1", "Data", "My Sheet"}, sheet, 0); },
    .defined_name = [](std::string_view name) { return Lookup({"Rate", "Items"}, name, 1); }};

struct TokenCase {
  std::string_view formula;
  std::string_view tokens;
  FormulaKind kind = FormulaKind::kCell;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.formula; }

class FormulaTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(FormulaTokens, AreExcels) {
  const TokenCase& c = GetParam();
  const FormulaResult result = EncodeFormula(c.formula, kWorkbook, c.kind);
  ASSERT_TRUE(result) << c.formula << ": at " << result.error->position << ": " << result.error->reason;
  EXPECT_EQ(result.tokens, Hex(c.tokens)) << c.formula;
}

// tRef/tArea: 24/25 reference, 44/45 value, 64/65 array; the column word has bit 14 for a relative
// column and bit 15 for a relative row.
INSTANTIATE_TEST_SUITE_P(
    Operators, FormulaTokens,
    ::testing::Values(
        TokenCase{"=1+2*3", "1E0100 1E0200 1E0300 05 03"},
        TokenCase{"1-2-3", "1E0100 1E0200 04 1E0300 04"},            // no =; left to right
        TokenCase{"=2^3^2", "1E0200 1E0300 07 1E0200 07"},           // ^ left to right, as Excel: 64
        TokenCase{"=-2^2", "1E0200 13 1E0200 07"},                   // negation first: (-2)^2 = 4
        TokenCase{"=-5%", "1E0500 13 14"},                           // negation before %
        TokenCase{"=2^-1", "1E0200 1E0100 13 07"},
        TokenCase{"=50%^2", "1E3200 14 1E0200 07"},
        TokenCase{"=(1+2)*3", "1E0100 1E0200 03 15 1E0300 05"},      // tParen kept
        TokenCase{"= 1 +  2 ", "1E0100 1E0200 03"},
        TokenCase{"=\"a\"&1+2", "170100 61 1E0100 1E0200 03 08"},    // + before &
        TokenCase{"=1&2=3", "1E0100 1E0200 08 1E0300 0B"},           // & before =
        TokenCase{"=A1<>1", "44000000C0 1E0100 0E"},
        TokenCase{"=A1<=1", "44000000C0 1E0100 0A"},
        TokenCase{"=A1>=1", "44000000C0 1E0100 0C"},
        TokenCase{"=+A1", "44000000C0 12"},
        TokenCase{"=--A1", "44000000C0 13 13"}));

INSTANTIATE_TEST_SUITE_P(
    Operands, FormulaTokens,
    ::testing::Values(
        TokenCase{"=0", "1E0000"},
        TokenCase{"=65535", "1EFFFF"},
        TokenCase{"=65536", "1F 00000000 0000F040"},
        TokenCase{"=1.5", "1F 00000000 0000F83F"},
        TokenCase{"=1E3", "1EE803"},                                  // a whole number is a tInt however written
        TokenCase{"=.5", "1F 00000000 0000E03F"},
        TokenCase{"=\"say \"\"hi\"\"\"", "17 08 00 7361792022686922"},
        TokenCase{"=\"\"", "17 00 00"},
        TokenCase{"=\"Olá\"", "17 03 00 4F6CE1"},                     // Latin-1: a byte a character
        TokenCase{"=\"Ж€\"", "17 02 01 1604 AC20"},                   // else UTF-16
        TokenCase{"=\"\xF0\x9F\x98\x80\"", "17 02 01 3DD8 00DE"},       // outside the BMP: a surrogate pair
        TokenCase{"=TRUE", "1D01"},
        TokenCase{"=false", "1D00"},
        TokenCase{"=#N/A", "1C2A"},
        TokenCase{"=#div/0!", "1C07"},
        TokenCase{"=#NULL!", "1C00"},
        TokenCase{"=SUM(1,,2)", "1E0100 16 1E0200 42 03 0400"}));

INSTANTIATE_TEST_SUITE_P(
    References, FormulaTokens,
    ::testing::Values(
        TokenCase{"=$A$1+A$1+$A1+b2", "4400000000 4400000040 03 4400000080 03 44010001C0 03"},
        TokenCase{"=iv65536", "44FFFFFFC0"},
        TokenCase{"=B2:A1", "45 0000 0100 00C0 01C0"},                // kept top left first
        TokenCase{"=A:A", "45 0000 FFFF 0040 0040"},                  // every row, rows fixed
        TokenCase{"=$2:$3", "45 0100 0200 0000 FF00"},                // every column, columns fixed
        TokenCase{"=Data!A1:B2", "5B 0100 0000 0100 00C0 01C0"},
        TokenCase{"='My Sheet'!$C$7", "5A 0200 0600 0200"},
        TokenCase{"=Data!B:B", "5B 0100 0000 FFFF 0140 0140"},
        TokenCase{"=Rate*2", "43 0100 0000 1E0200 05"},
        TokenCase{"=SUM(items)", "23 0200 0000 19100000"},
        TokenCase{"=SUM((A1:A3))", "25 0000 0200 00C0 00C0 15 19100000"},  // parentheses pass the class on
        TokenCase{"=SUMPRODUCT((A1:A3))", "65 0000 0200 00C0 00C0 15 42 01 E400"},
        TokenCase{"=SUM((A1,B1))", "24000000C0 24000001C0 10 15 19100000"},  // union: references
        TokenCase{"=A1:B2 B1:C3", "25 0000 0100 00C0 01C0 25 0000 0200 01C0 02C0 0F"},
        TokenCase{"=A1:INDEX(B1:B3,2)", "24000000C0 25 0000 0200 01C0 01C0 1E0200 22 02 1D00 11"}));

// A function's class follows the place it stands in; its arguments take the classes of its table entry.
INSTANTIATE_TEST_SUITE_P(
    Functions, FormulaTokens,
    ::testing::Values(
        TokenCase{"=SUM(A1:B2)", "25 0000 0100 00C0 01C0 19100000"},               // tAttrSum
        TokenCase{"=SUM(A1,B1)", "24000000C0 24000001C0 42 02 0400"},
        TokenCase{"=ABS(1)", "1E0100 41 1800"},                                      // fixed count: tFunc
        TokenCase{"=LEFT(A1)", "44000000C0 42 01 7300"},                             // variable count: tFuncVar
        TokenCase{"=TRUE()", "41 2200"},
        TokenCase{"=ROW()", "42 00 0800"},
        TokenCase{"=ROW(A5)", "24040000C0 42 01 0800"},
        TokenCase{"=INDEX(A1:C10,2,3)", "25 0000 0900 00C0 02C0 1E0200 1E0300 42 03 1D00"},
        TokenCase{"=SUM(INDEX(A1:C10,0,2))", "25 0000 0900 00C0 02C0 1E0000 1E0200 22 03 1D00 19100000"},
        TokenCase{"=VLOOKUP(A1,B1:C10,2,FALSE)", "44000000C0 25 0000 0900 01C0 02C0 1E0200 1D00 42 04 6600"},
        TokenCase{"=SUMPRODUCT(A1:A3*B1:B3)", "65 0000 0200 00C0 00C0 65 0000 0200 01C0 01C0 05 42 01 E400"},
        TokenCase{"=SUMPRODUCT(ABS(A1:A3))", "65 0000 0200 00C0 00C0 61 1800 42 01 E400"},  // arrays below
        TokenCase{"=NOW()", "19010000 41 4A00"},                                     // tAttrVolatile first
        TokenCase{"=OFFSET(A1,1,1)", "19010000 24000000C0 1E0100 1E0100 42 03 4E00"},
        TokenCase{"=1+RAND()*NOW()", "19010000 1E0100 41 3F00 41 4A00 05 03"},      // one tAttrVolatile
        // IF: tAttrIf jumps over the true branch and its tAttrSkip; a tAttrSkip lands before IF's
        // tFuncVar's last byte.
        TokenCase{"=IF(A1,1,2)", "44000000C0 19020700 1E0100 19080A00 1E0200 19080300 42 03 0100"},
        TokenCase{"=IF(A1,B1)", "44000000C0 19020900 24000001C0 19080300 42 02 0100"},
        TokenCase{"=IF(A1,,)", "44000000C0 19020500 16 19080800 16 19080300 42 03 0100"},
        TokenCase{"=IF(1,IF(2,3,4),5)",
                  "1E0100 19021D00 1E0200 19020700 1E0300 19080A00 1E0400 19080300 22 03 0100 19080A00 "
                  "1E0500 19080300 42 03 0100"},
        // CHOOSE: the offsets count from the start of the table to each choice and, last, to the call.
        TokenCase{"=CHOOSE(1,A1,2)", "1E0100 19040200 0600 0F00 1600 24000000C0 19080A00 1E0200 19080300 42 03 6400"}));

INSTANTIATE_TEST_SUITE_P(
    Kinds, FormulaTokens,
    ::testing::Values(
        TokenCase{"=Data!$A$1:$A$10", "3B 0100 0000 0900 0000 0000", FormulaKind::kName},   // a reference
        TokenCase{"=Data!A1+1", "5A 0100 0000 00C0 1E0100 03", FormulaKind::kName},        // a value's operand
        TokenCase{"=SUM(Data!A1:A3)", "3B 0100 0000 0200 00C0 00C0 19100000", FormulaKind::kName},
        TokenCase{"=INDEX(Data!A1:A3,2)", "3B 0100 0000 0200 00C0 00C0 1E0200 22 02 1D00", FormulaKind::kName},
        TokenCase{"=A1>5", "44000000C0 1E0500 0D", FormulaKind::kConditionalFormat},
        TokenCase{"=SUM(A1:B2)>5", "25 0000 0100 00C0 01C0 19100000 1E0500 0D", FormulaKind::kConditionalFormat},
        TokenCase{"=Rate", "23 0100 0000", FormulaKind::kName}));

TEST(FormulaTokens, LongFormulasWithinTheLimit) {
  // 8,000 characters, most of them blanks: the text's length alone is no fault.
  const std::string spaced = "=" + std::string(4000, ' ') + "1+2" + std::string(3996, ' ');
  const FormulaResult spaced_result = EncodeFormula(spaced, kWorkbook);
  ASSERT_TRUE(spaced_result) << spaced_result.error->reason;
  EXPECT_EQ(spaced_result.tokens, Hex("1E0100 1E0200 03"));

  // Exactly 1800 bytes: six texts of 255 characters and one of 243, joined by &.
  std::string exact = "=";
  for (int i = 0; i < 7; ++i) exact += std::string(i > 0 ? "&\"" : "\"") + std::string(i < 6 ? 255 : 243, 'x') + "\"";
  const FormulaResult exact_result = EncodeFormula(exact, kWorkbook);
  ASSERT_TRUE(exact_result) << exact_result.error->reason;
  EXPECT_EQ(exact_result.tokens.size(), kMaxFormulaBytes);
}

}  // namespace
}  // namespace folharo::biff8::formula
