/*
 * Builds the formula's tree by recursive descent. Binary handles the binary operators level by
 * level, then come Percent, Unary, Union, Intersection, Range and Primary, each asking the next,
 * tighter one for its operands; parentheses and function arguments start again at Binary(0). All
 * share the cursor at_ and add nodes to one tree, children before their parent, so the root is the
 * last node added. A fault is thrown as a FormulaFailure at once, and nothing here tries to
 * recover and parse on.
 */
#include "biff8/formula/formula_parser.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "biff8/formula/reference_word.hpp"
#include "common/utf16_codec.hpp"

namespace folharo::biff8::formula {
namespace {

// Counted in UTF-16 units, so a character beyond U+FFFF uses two of the 255.
constexpr std::size_t kMaxStringCharacters = 255;

struct ErrorValue {
  std::string_view text;
  std::uint8_t code;
};
// The texts must match the lexer's list of error values, capitals included: Primary looks for an
// equal text and starts from code 0, so a value absent here would be encoded as #NULL!.
constexpr std::array<ErrorValue, 7> kErrorCodes = {{{"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F},
                                                    {"#REF!", 0x17}, {"#NAME?", 0x1D}, {"#NUM!", 0x24},
                                                    {"#N/A", 0x2A}}};

std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The binary operators by level, loosest first.
constexpr int kBinaryLevels = 5;

// Gives 0 when the operator does not belong to this level, which tells Binary to hand its operand
// back to the looser level. Level 0 holds the comparisons and level 4 the power.
std::uint8_t BinaryOperator(int level, std::string_view op) {
  switch (level) {
    case 0:
      if (op == "=") return ptg::kEqual;
      if (op == "<>") return ptg::kNotEqual;
      if (op == "<") return ptg::kLess;
      if (op == "<=") return ptg::kLessEqual;
      if (op == ">") return ptg::kGreater;
      if (op == ">=") return ptg::kGreaterEqual;
      return 0;
    case 1: return op == "&" ? ptg::kConcat : 0;
    case 2: return op == "+" ? ptg::kAdd : op == "-" ? ptg::kSub : 0;
    case 3: return op == "*" ? ptg::kMul : op == "/" ? ptg::kDiv : 0;
    default: return op == "^" ? ptg::kPower : 0;
  }
}

// Serves for one formula only, since Run moves the tree out at the end.
class Parser {
 public:
  Parser(std::string_view text, std::span<const Token> tokens, const FormulaContext& context, FormulaKind kind)
      : text_(text), tokens_(tokens), context_(context), kind_(kind) {}

  FormulaTree Run() {
    tree_.root = Binary(0);
    SkipSpaces();
    // Binary stops at the first token it cannot use, so anything left over is a fault: in "1 2"
    // the 2 is reported here, and in "A1,B1" the comma, as a union is off outside parentheses.
    if (Current().kind != TokenKind::kEnd) Unexpected(Current());
    const Node& root = tree_.nodes[tree_.root];
    // Only the root is tested, so an area as an argument, as in SUM(A1:A3), is accepted.
    if (kind_ == FormulaKind::kConditionalFormat && root.kind == NodeKind::kReference && root.is_area) {
      throw FormulaFailure{root.position, "a conditional format's formula cannot be an area alone"};
    }
    return std::move(tree_);
  }

 private:
  // Counts one level of nesting while it lives.
  class Nested {
   public:
    Nested(int& depth, int most, std::size_t at, const char* reason) : depth_(depth) {
      // A throw from a constructor skips the destructor and leaves the count one too high. That
      // does no harm, because the failure ends the whole parse.
      if (++depth_ > most) throw FormulaFailure{at, reason};
    }
    ~Nested() { --depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    int& depth_;
  };

  // Has no bounds check. It relies on the kEnd token at the end of the list, which no path steps
  // over and then goes on parsing.
  const Token& Current() const { return tokens_[at_]; }
  // Looking beyond the list gives its last token, kEnd, so callers can test two tokens ahead
  // anywhere.
  const Token& Ahead(std::size_t n) const { return tokens_[std::min(at_ + n, tokens_.size() - 1)]; }
  // The token as the user wrote it. Operators and numbers have an empty text member, so this is
  // the way to read them.
  std::string_view TextOf(const Token& token) const { return text_.substr(token.begin, token.end - token.begin); }
  void SkipSpaces() {
    while (Current().kind == TokenKind::kSpace) ++at_;
  }

  // A token where an operand must come.
  [[noreturn]] void ExpectedOperand(const Token& token) const {
    if (token.kind == TokenKind::kEnd) throw FormulaFailure{token.begin, "the formula ends where an operand is expected"};
    throw FormulaFailure{token.begin, "expected an operand before '" + std::string(TextOf(token)) + "'"};
  }

  // A token after a complete expression.
  [[noreturn]] void Unexpected(const Token& token) const {
    switch (token.kind) {
      case TokenKind::kClose: throw FormulaFailure{token.begin, "unexpected ) without a matching ("};
      case TokenKind::kComma:
        throw FormulaFailure{token.begin, "unexpected , (a union of references needs parentheses)"};
      default: throw FormulaFailure{token.begin, "unexpected '" + std::string(TextOf(token)) + "'"};
    }
  }

  std::uint32_t Add(Node node, std::span<const std::uint32_t> kids = {}) {
    // The limit is on nodes, so that a long formula stops growing the tree early: 1800 nodes are
    // accepted and the next one fails.
    if (tree_.nodes.size() >= kMaxFormulaBytes) {
      throw FormulaFailure{node.position, "the formula needs more than 1800 bytes of tokens, the most BIFF8 holds"};
    }
    // A node's children lie side by side in the shared list, from first_child on, and are given as
    // node indexes. The kids must not be a view into that same list, because the insert may move
    // it.
    node.first_child = static_cast<std::uint32_t>(tree_.children.size());
    node.child_count = static_cast<std::uint32_t>(kids.size());
    tree_.children.insert(tree_.children.end(), kids.begin(), kids.end());
    tree_.nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(tree_.nodes.size() - 1);
  }

  std::uint32_t Operator(std::uint8_t code, std::size_t position, std::span<const std::uint32_t> kids) {
    return Add({.kind = NodeKind::kOperator, .position = position, .code = code}, kids);
  }

  // Each level reads an operand from the level above, then folds further operators of its own into
  // the left side. In 1+2*3 level 2 reads 1, and its right operand comes from level 3 as 2*3.
  // Operators of one level group from the left: 8-3-2 is (8-3)-2, and 2^3^2 is (2^3)^2, which is
  // 64.
  std::uint32_t Binary(int level) {
    if (level == kBinaryLevels) return Percent();
    std::uint32_t left = Binary(level + 1);
    for (;;) {
      SkipSpaces();
      // Refers to the entry in the token list, not to the cursor, so it still names the operator
      // after at_ has moved on.
      const Token& token = Current();
      const std::uint8_t code = token.kind == TokenKind::kOperator ? BinaryOperator(level, TextOf(token)) : 0;
      if (code == 0) return left;
      ++at_;
      const std::uint32_t right = Binary(level + 1);
      const std::array kids{left, right};
      left = Operator(code, token.begin, kids);
    }
  }

  // A percent sign follows its operand and may be repeated. It binds tighter than the power, so
  // 2^50% is 2^(50%), but looser than a sign: -5% is (-5)%.
  std::uint32_t Percent() {
    std::uint32_t operand = Unary();
    for (;;) {
      SkipSpaces();
      if (Current().kind != TokenKind::kOperator || TextOf(Current()) != "%") return operand;
      const std::array kids{operand};
      operand = Operator(ptg::kPercent, Current().begin, kids);
      // Moves on only now, because the line above still needs the position of the % sign.
      ++at_;
    }
  }

  // A sign binds tighter than any binary operator, so -2^2 is (-2)^2, which is 4. The method calls
  // itself for the next sign, so in --2 the inner minus is added first, and each sign counts as a
  // level of nesting.
  std::uint32_t Unary() {
    SkipSpaces();
    const Token& token = Current();
    if (token.kind == TokenKind::kOperator && (TextOf(token) == "-" || TextOf(token) == "+")) {
      const Nested nested(depth_, kMaxNesting, token.begin, "the formula nests deeper than 255 levels");
      ++at_;
      const std::array kids{Unary()};
      return Operator(TextOf(token) == "-" ? ptg::kUnaryMinus : ptg::kUnaryPlus, token.begin, kids);
    }
    return Union();
  }

  // Takes commas only while union_allowed_ is set. Without that, the comma is left for Function,
  // which ends an argument with it, or for Run, which rejects it.
  std::uint32_t Union() {
    std::uint32_t left = Intersection();
    while (union_allowed_) {
      const std::size_t before = at_;
      SkipSpaces();
      if (Current().kind != TokenKind::kComma) {
        at_ = before;
        break;
      }
      const std::size_t position = Current().begin;
      ++at_;
      const std::array kids{left, Intersection()};
      left = Operator(ptg::kUnion, position, kids);
    }
    return left;
  }

  // Names and functions count as references because a name may stand for an area and some
  // functions return one, which cannot be told here. Parentheses are looked through: (A1) gives a
  // reference, (1) does not.
  bool GivesReference(std::uint32_t id) const {
    const Node& node = tree_.nodes[id];
    switch (node.kind) {
      case NodeKind::kReference: case NodeKind::kName: case NodeKind::kFunction: return true;
      case NodeKind::kParen: return GivesReference(tree_.Child(node, 0));
      case NodeKind::kOperator: return IsReferenceOperator(node.code);
      default: return false;
    }
  }

  // A space between two references is their intersection; anywhere else it is only a space.
  std::uint32_t Intersection() {
    std::uint32_t left = Range();
    for (;;) {
      if (Current().kind != TokenKind::kSpace || !GivesReference(left)) return left;
      // Looks past the blanks without moving the cursor, since they may turn out to be plain
      // spacing, as in "A1 + B1". Only a token that can begin a reference makes them an operator.
      std::size_t next = at_;
      while (tokens_[next].kind == TokenKind::kSpace) ++next;
      const TokenKind kind = tokens_[next].kind;
      // A number is let through because a row area can begin with one, as in "A1:C9 3:3". A plain
      // number, as in "A1 5", then fails the test of the right side below.
      if (kind != TokenKind::kWord && kind != TokenKind::kSheet && kind != TokenKind::kOpen &&
          kind != TokenKind::kNumber) {
        return left;
      }
      const std::size_t position = Current().begin;
      if (kind_ == FormulaKind::kConditionalFormat) {
        throw FormulaFailure{position, "a conditional format cannot hold an intersection of references"};
      }
      at_ = next;
      const std::uint32_t right = Range();
      if (!GivesReference(right)) {
        throw FormulaFailure{tree_.nodes[right].position, "an intersection (a space) joins two references"};
      }
      const std::array kids{left, right};
      left = Operator(ptg::kIntersection, position, kids);
    }
  }

  // A1:B2 does not get here as an operator, since CellOrArea takes both corners at once. This loop
  // handles the colons that remain: A1:B2:C3 becomes a range of the area A1:B2 and the cell C3.
  std::uint32_t Range() {
    std::uint32_t left = Primary();
    while (Current().kind == TokenKind::kColon) {
      const std::size_t position = Current().begin;
      ++at_;
      const std::array kids{left, Primary()};
      left = Operator(ptg::kRange, position, kids);
    }
    return left;
  }

  std::uint32_t Primary() {
    SkipSpaces();
    const Token& token = Current();
    switch (token.kind) {
      case TokenKind::kNumber:
        // Rows such as 1:3 reach the parser as number, colon, number, so this has to be tested
        // before the 1 is taken as a value.
        if (RowWord(token) && Ahead(1).kind == TokenKind::kColon && RowWord(Ahead(2))) return Rows(false, 0, token.begin);
        ++at_;
        return NumberNode(token);
      case TokenKind::kString: ++at_; return StringNode(token);
      case TokenKind::kError: {
        ++at_;
        std::uint8_t code = 0;
        for (const ErrorValue& error : kErrorCodes) {
          if (error.text == token.text) code = error.code;
        }
        return Add({.kind = NodeKind::kError, .position = token.begin, .code = code});
      }
      case TokenKind::kOpen: return Parenthesis();
      case TokenKind::kSheet: return OtherSheet();
      case TokenKind::kWord: return Word();
      default: ExpectedOperand(token);
    }
  }

  std::uint32_t NumberNode(const Token& token) {
    const std::string_view digits = TextOf(token);
    double value = 0;
    // std::from_chars reads a dot as the decimal point whatever the locale is. A number too large
    // for a double, such as 1E999, gives an error and is refused.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
      throw FormulaFailure{token.begin, "the number " + std::string(digits) + " is out of range"};
    }
    return Add({.kind = NodeKind::kNumber, .position = token.begin, .number = value});
  }

  std::uint32_t StringNode(const Token& token) {
    // One unit for each byte is always enough: UTF-8 sequences of one to three bytes become one
    // unit, and those of four bytes become two. The surplus is cut off once the count is known.
    std::u16string units(token.text.size(), u'\0');
    const auto count = EncodeUtf16(token.text, units);
    if (!count) throw FormulaFailure{token.begin, "the text is not valid UTF-8"};
    if (*count > kMaxStringCharacters) {
      throw FormulaFailure{token.begin, "a text in a formula holds at most 255 characters, this one " +
                                            std::to_string(*count)};
    }
    units.resize(*count);
    return Add({.kind = NodeKind::kString, .position = token.begin, .text = std::move(units)});
  }

  std::uint32_t Parenthesis() {
    const Token& open = Current();
    const Nested nested(depth_, kMaxNesting, open.begin, "the formula nests deeper than 255 levels");
    ++at_;
    // Parentheses turn the union on, even inside a function's arguments, and the old setting
    // returns after them. In SUM((A1,B1),C1) the first comma joins two references and the second
    // separates two arguments.
    const bool outer_union = std::exchange(union_allowed_, kind_ != FormulaKind::kConditionalFormat);
    const std::uint32_t inner = Binary(0);
    union_allowed_ = outer_union;
    SkipSpaces();
    if (Current().kind == TokenKind::kEnd) throw FormulaFailure{open.begin, "this ( is never closed"};
    if (Current().kind != TokenKind::kClose) {
      if (Current().kind == TokenKind::kComma) {
        throw FormulaFailure{Current().begin, "a conditional format cannot hold a union of references"};
      }
      Unexpected(Current());
    }
    ++at_;
    // The parentheses stay in the tree as a node of their own with the inner expression as its one
    // child.
    const std::array kids{inner};
    return Add({.kind = NodeKind::kParen, .position = open.begin}, kids);
  }

  // "$3", or after a sheet or a colon a plain row number "3".
  bool RowWord(const Token& token) const {
    if (token.kind == TokenKind::kNumber) {
      const std::string_view digits = TextOf(token);
      return digits.find_first_not_of("0123456789") == std::string_view::npos;
    }
    return token.kind == TokenKind::kWord && ReadReferenceWord(token.text).shape == ReferenceShape::kRow;
  }

  // The word reader needs a $ to see a row, so a plain 3 is read as $3 and then marked relative
  // again. A plain number has only been checked for digits so far, which is why one outside the
  // sheet is refused here; a word has already passed the full test in RowWord.
  CellAddress RowAddress(const Token& token) const {
    if (token.kind == TokenKind::kWord) return ReadReferenceWord(token.text).address;
    const ReferenceWord word = ReadReferenceWord("$" + std::string(TextOf(token)));
    if (word.shape != ReferenceShape::kRow) throw FormulaFailure{token.begin, OutsideSheet(TextOf(token))};
    CellAddress address = word.address;
    address.row_relative = true;
    return address;
  }

  static std::string OutsideSheet(std::string_view word) {
    return std::string(word) + " is outside the sheet (rows 1 to 65536, columns A to IV)";
  }

  // Callers pass 0 as ixti when the reference names no sheet; has_sheet tells that apart from a
  // real index 0.
  Node ReferenceNode(std::size_t position, bool has_sheet, std::uint16_t ixti) const {
    return {.kind = NodeKind::kReference, .position = position, .has_sheet = has_sheet, .index = ixti};
  }

  // Rows 1:3, at the current token: every column.
  std::uint32_t Rows(bool has_sheet, std::uint16_t ixti, std::size_t position) {
    // The caller must have checked that the next three tokens are row, colon, row; nothing is
    // tested again. The position is that of the sheet name when there is one.
    const CellAddress top = RowAddress(Current());
    const CellAddress bottom = RowAddress(Ahead(2));
    at_ += 3;
    Node node = ReferenceNode(position, has_sheet, ixti);
    node.is_area = true;
    // The columns span the whole sheet and are absolute, so only the rows keep what the user wrote
    // about $.
    node.first = {.row = top.row, .column = 0, .row_relative = top.row_relative, .column_relative = false};
    node.last = {.row = bottom.row, .column = kSheetColumns - 1, .row_relative = bottom.row_relative,
                 .column_relative = false};
    return AddReference(std::move(node));
  }

  // Columns A:C, at the current token: every row.
  std::uint32_t Columns(bool has_sheet, std::uint16_t ixti, std::size_t position) {
    // As in Rows, the caller has already checked column, colon, column, so only the addresses are
    // read.
    const CellAddress left = ReadReferenceWord(Current().text).address;
    const CellAddress right = ReadReferenceWord(Ahead(2).text).address;
    at_ += 3;
    Node node = ReferenceNode(position, has_sheet, ixti);
    node.is_area = true;
    node.first = {.row = 0, .column = left.column, .row_relative = false, .column_relative = left.column_relative};
    node.last = {.row = kSheetRows - 1, .column = right.column, .row_relative = false,
                 .column_relative = right.column_relative};
    return AddReference(std::move(node));
  }

  bool ColumnWord(const Token& token) const {
    return token.kind == TokenKind::kWord && ReadReferenceWord(token.text).shape == ReferenceShape::kColumn;
  }

  // A cell, at the current token, and with a colon and a cell after it an area.
  std::uint32_t CellOrArea(bool has_sheet, std::uint16_t ixti, std::size_t position) {
    Node node = ReferenceNode(position, has_sheet, ixti);
    node.first = ReadReferenceWord(Current().text).address;
    ++at_;
    if (Current().kind == TokenKind::kColon && Ahead(1).kind == TokenKind::kWord) {
      const ReferenceWord second = ReadReferenceWord(Ahead(1).text);
      if (second.shape == ReferenceShape::kOutsideSheet) throw FormulaFailure{Ahead(1).begin, OutsideSheet(Ahead(1).text)};
      // When the word after the colon is not a cell, the cursor stays on the colon and the single
      // cell is returned. Range then treats the colon as an operator, as it does for a cell
      // followed by a defined name.
      if (second.shape == ReferenceShape::kCell) {
        node.is_area = true;
        node.last = second.address;
        at_ += 2;
      }
    }
    return AddReference(std::move(node));
  }

  std::uint32_t AddReference(Node node) {
    if (node.is_area) {  // top left corner first: B2:A1 is A1:B2
      // Rows and columns are put in order separately, and each takes its relative flag along, or
      // the $ would end up on the wrong corner. $B2:A$1 becomes A$1:$B2, and A2:B1 becomes A1:B2.
      if (node.first.row > node.last.row) {
        std::swap(node.first.row, node.last.row);
        std::swap(node.first.row_relative, node.last.row_relative);
      }
      if (node.first.column > node.last.column) {
        std::swap(node.first.column, node.last.column);
        std::swap(node.first.column_relative, node.last.column_relative);
      }
    }
    // Cells, areas, rows and columns all pass through here, so this one test covers every
    // reference in a defined name.
    if (kind_ == FormulaKind::kName && !node.has_sheet) {
      throw FormulaFailure{node.position, "a reference in a defined name must name its sheet (Sheet1!A1)"};
    }
    return Add(std::move(node));
  }

  std::uint32_t OtherSheet() {
    const Token& sheet = Current();
    if (kind_ == FormulaKind::kConditionalFormat) {
      throw FormulaFailure{sheet.begin, "a conditional format cannot refer to another sheet"};
    }
    // An empty callback would throw when called, so it is tested first and treated like an unknown
    // sheet.
    const std::optional<std::uint16_t> ixti =
        context_.extern_sheet ? context_.extern_sheet(sheet.text) : std::nullopt;
    if (!ixti) throw FormulaFailure{sheet.begin, "the workbook has no sheet named '" + sheet.text + "'"};
    ++at_;
    // Blanks are not skipped after the sheet name, so "Data! A1" is refused. Names, functions and
    // single columns also fall through to the error at the end.
    const Token& target = Current();
    if (RowWord(target) && Ahead(1).kind == TokenKind::kColon && RowWord(Ahead(2))) {
      return Rows(true, *ixti, sheet.begin);
    }
    if (target.kind == TokenKind::kWord) {
      const ReferenceWord word = ReadReferenceWord(target.text);
      if (word.shape == ReferenceShape::kCell) return CellOrArea(true, *ixti, sheet.begin);
      if (word.shape == ReferenceShape::kColumn && Ahead(1).kind == TokenKind::kColon && ColumnWord(Ahead(2))) {
        return Columns(true, *ixti, sheet.begin);
      }
      if (word.shape == ReferenceShape::kOutsideSheet) throw FormulaFailure{target.begin, OutsideSheet(target.text)};
    }
    throw FormulaFailure{target.begin, "a cell, an area, columns or rows must follow the sheet name"};
  }

  // The order of the tests decides what a word means. A ( directly after it makes it a function,
  // then come TRUE and FALSE, then references, and only then the defined names. A name that reads
  // as a cell is therefore never looked up, while a column word with no colon after it still can
  // be.
  std::uint32_t Word() {
    const Token& token = Current();
    if (Ahead(1).kind == TokenKind::kOpen) return Function();
    const std::string upper = Upper(token.text);
    if (upper == "TRUE" || upper == "FALSE") {
      ++at_;
      return Add({.kind = NodeKind::kBool, .position = token.begin, .code = std::uint8_t{upper == "TRUE"}});
    }
    const ReferenceWord word = ReadReferenceWord(token.text);
    const bool colon_then = Ahead(1).kind == TokenKind::kColon;
    if (word.shape == ReferenceShape::kCell) return CellOrArea(false, 0, token.begin);
    if (word.shape == ReferenceShape::kColumn && colon_then && ColumnWord(Ahead(2))) {
      return Columns(false, 0, token.begin);
    }
    if (word.shape == ReferenceShape::kRow && colon_then && RowWord(Ahead(2))) return Rows(false, 0, token.begin);
    const std::optional<std::uint16_t> name = context_.defined_name ? context_.defined_name(token.text) : std::nullopt;
    // Tested only once the name is unknown, because a defined name followed by a blank and a ( is
    // a valid intersection.
    if (!name && Ahead(1).kind == TokenKind::kSpace && Ahead(2).kind == TokenKind::kOpen &&
        FindBuiltinFunction(upper) != nullptr) {
      throw FormulaFailure{Ahead(1).begin, "no blank may stand between " + upper + " and its ("};
    }
    if (!name) {
      // A word that reads as a cell outside the sheet may still be a defined name, so this error
      // waits until the lookup has failed.
      if (word.shape == ReferenceShape::kOutsideSheet) throw FormulaFailure{token.begin, OutsideSheet(token.text)};
      throw FormulaFailure{token.begin, "unknown name '" + token.text + "'"};
    }
    ++at_;
    return Add({.kind = NodeKind::kName, .position = token.begin, .index = *name});
  }

  std::uint32_t Function() {
    const Token& name = Current();
    const std::string upper = Upper(name.text);
    const BuiltinFunction* function = FindBuiltinFunction(upper);
    if (function == nullptr) {
      const char* why = WhyNotBuiltin(upper);
      throw FormulaFailure{name.begin, why != nullptr ? upper + " " + why : "unknown function " + upper};
    }
    const Nested nested(depth_, kMaxNesting, name.begin, "the formula nests deeper than 255 levels");
    // Both counters go up: depth_ is shared with signs and parentheses, while this one counts
    // functions alone.
    const Nested nested_function(function_depth_, kMaxFunctionNesting, name.begin,
                                 "more than 7 levels of functions inside functions, the most Excel 97-2003 allows");
    const Token& open = Ahead(1);
    at_ += 2;
    // Commas separate arguments from here on, until a parenthesis inside turns the union on again.
    const bool outer_union = std::exchange(union_allowed_, false);
    std::vector<std::uint32_t> arguments;
    SkipSpaces();
    // Nothing between the parentheses means no arguments at all. This needs its own case, as the
    // loop below would record one missing argument.
    if (Current().kind == TokenKind::kClose) {
      ++at_;
    } else {
      for (;;) {
        SkipSpaces();
        const Token& start = Current();
        if (start.kind == TokenKind::kComma || start.kind == TokenKind::kClose) {
          // An argument left out gets a node but takes no token; the comma or ) is consumed below.
          // IF(A1,,2) gives three arguments with the second missing, and SUM(1,) gives two.
          arguments.push_back(Add({.kind = NodeKind::kMissingArgument, .position = start.begin}));
        } else {
          arguments.push_back(Binary(0));
        }
        SkipSpaces();
        const Token& after = Current();
        ++at_;
        if (after.kind == TokenKind::kComma) continue;
        if (after.kind == TokenKind::kClose) break;
        if (after.kind == TokenKind::kEnd) throw FormulaFailure{open.begin, "the ( after " + upper + " is never closed"};
        throw FormulaFailure{after.begin, "expected , or ) after an argument of " + upper + ", not '" +
                                              std::string(TextOf(after)) + "'"};
      }
    }
    union_allowed_ = outer_union;
    const std::size_t count = arguments.size();
    // Missing arguments are counted too, since each has its node.
    if (count < function->min_arguments || count > function->max_arguments) {
      std::string takes = function->fixed_count()
                              ? (function->min_arguments == 0 ? std::string("no") : std::to_string(function->min_arguments))
                              : std::to_string(function->min_arguments) + " to " + std::to_string(function->max_arguments);
      throw FormulaFailure{name.begin, upper + " takes " + takes +
                                           (function->max_arguments == 1 && function->fixed_count() ? " argument" : " arguments") +
                                           ", not " + std::to_string(count)};
    }
    return Add({.kind = NodeKind::kFunction, .position = name.begin, .function = function}, arguments);
  }

  std::string_view text_;
  std::span<const Token> tokens_;
  // Kept by reference, like the views of the text and the tokens, so all three must outlive the
  // parser.
  const FormulaContext& context_;
  FormulaKind kind_;
  FormulaTree tree_;
  std::size_t at_ = 0;
  // Off at the start, so a union needs parentheses. Parenthesis and Function each save it and put
  // it back.
  bool union_allowed_ = false;
  int depth_ = 0;
  int function_depth_ = 0;
};

}  // namespace

// The tokens must come from this same text, because their offsets are used to read it, and must
// end with kEnd.
FormulaTree ParseFormula(std::string_view text, std::span<const Token> tokens, const FormulaContext& context,
                         FormulaKind kind) {
  return Parser(text, tokens, context, kind).Run();
}

}  // namespace folharo::biff8::formula
