/*
 * Cuts the text into tokens in one pass, choosing the reader by the first character of what is
 * left. Next is called until the text is used up, and each reader moves at_ past what it takes
 * before Make records at_ as the token's end. A character that fits nowhere ends the pass with a
 * FormulaFailure.
 */
#include "biff8/formula/formula_lexer.hpp"

#include <array>
#include <cctype>

#include "biff8/formula/formula_error.hpp"

namespace folharo::biff8::formula {
namespace {

constexpr std::array<std::string_view, 7> kErrorValues = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                          "#NAME?", "#NUM!",   "#N/A"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 0x80 up all count, so a UTF-8 character is never split between two tokens. The cast
// is needed because std::isalnum is undefined for a negative char.
bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '$' || c == '_' || c == '.' || c == '\\' || c == '?' || u >= 0x80;
}

class Lexer {
 public:
  Lexer(std::string_view text, std::size_t start) : text_(text), at_(start) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (at_ < text_.size()) tokens.push_back(Next());
    // An empty token at the end of the text, where errors about a formula that stops too early can
    // point.
    tokens.push_back({TokenKind::kEnd, at_, at_, {}});
    return tokens;
  }

 private:
  // Past the end this gives '\0', which is no blank, digit or word character, so the loops that
  // test Peek stop there without a bounds check of their own.
  char Peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

  Token Make(TokenKind kind, std::size_t begin, std::string text = {}) { return {kind, begin, at_, std::move(text)}; }

  Token Next() {
    const std::size_t begin = at_;
    const char c = Peek();
    if (IsBlank(c)) {
      while (IsBlank(Peek())) ++at_;
      return Make(TokenKind::kSpace, begin);
    }
    // Must come before the word test, since digits and the dot are word characters too.
    if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) return Number();
    if (c == '"') return String();
    if (c == '\'') return QuotedSheet();
    if (c == '#') return ErrorValue();
    if (IsWordChar(c)) {
      while (IsWordChar(Peek())) ++at_;
      if (Peek() == '!') {
        std::string name(text_.substr(begin, at_ - begin));
        // The ! belongs to the token's range but not to its name: Data! has the text "Data".
        ++at_;
        return Make(TokenKind::kSheet, begin, std::move(name));
      }
      return Make(TokenKind::kWord, begin, std::string(text_.substr(begin, at_ - begin)));
    }
    ++at_;
    switch (c) {
      case '(': return Make(TokenKind::kOpen, begin);
      case ')': return Make(TokenKind::kClose, begin);
      case ',': return Make(TokenKind::kComma, begin);
      case ':': return Make(TokenKind::kColon, begin);
      case '<':
        if (Peek() == '=' || Peek() == '>') ++at_;
        return Make(TokenKind::kOperator, begin);
      case '>':
        if (Peek() == '=') ++at_;
        return Make(TokenKind::kOperator, begin);
      case '+': case '-': case '*': case '/': case '^': case '&': case '=': case '%':
        return Make(TokenKind::kOperator, begin);
      default: break;
    }
    const auto u = static_cast<unsigned char>(c);
    throw FormulaFailure{begin, std::isprint(u) ? std::string("unexpected character '") + c + "'"
                                                : "unexpected control character"};
  }

  Token Number() {
    const std::size_t begin = at_;
    while (IsDigit(Peek())) ++at_;
    if (Peek() == '.') {
      ++at_;
      while (IsDigit(Peek())) ++at_;
    }
    // An e counts as an exponent only with a digit after it or after its sign. 2E-3 is one number,
    // while 2E is the number 2 and the word E.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      at_ += 2;
      while (IsDigit(Peek())) ++at_;
    }
    return Make(TokenKind::kNumber, begin);
  }

  // "a ""quoted"" word": the quotes doubled inside stand for one.
  Token String() {
    const std::size_t begin = at_++;
    std::string value;
    for (;;) {
      if (at_ >= text_.size()) throw FormulaFailure{begin, "the text has no closing double quote"};
      const char c = text_[at_++];
      if (c == '"') {
        // A second quote directly after the first is skipped and one quote is kept; any other
        // character means that the text has ended.
        if (Peek() != '"') break;
        ++at_;
      }
      value.push_back(c);
    }
    return Make(TokenKind::kString, begin, std::move(value));
  }

  Token QuotedSheet() {
    const std::size_t begin = at_++;
    std::string name;
    for (;;) {
      if (at_ >= text_.size()) throw FormulaFailure{begin, "the sheet name has no closing quote"};
      const char c = text_[at_++];
      if (c == '\'') {
        if (Peek() != '\'') break;
        ++at_;
      }
      name.push_back(c);
    }
    if (Peek() != '!') throw FormulaFailure{at_, "a quoted sheet name must be followed by !"};
    ++at_;
    if (name.empty()) throw FormulaFailure{begin, "the sheet name is empty"};
    return Make(TokenKind::kSheet, begin, std::move(name));
  }

  Token ErrorValue() {
    const std::size_t begin = at_;
    for (const std::string_view error : kErrorValues) {
      // Compares only the beginning of what is left, in any case: #n/a gives #N/A. No error value
      // begins with another, so their order in the table does not matter.
      if (text_.size() - at_ >= error.size()) {
        std::string upper(text_.substr(at_, error.size()));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == error) {
          at_ += error.size();
          return Make(TokenKind::kError, begin, std::move(upper));
        }
      }
    }
    throw FormulaFailure{begin, "unknown error value (the error values are #NULL! #DIV/0! #VALUE! #REF! #NAME? #NUM! #N/A)"};
  }

  std::string_view text_;
  std::size_t at_;
};

}  // namespace

std::vector<Token> LexFormula(std::string_view text, std::size_t start) { return Lexer(text, start).Run(); }

}  // namespace folharo::biff8::formula
