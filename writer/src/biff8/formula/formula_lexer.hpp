#pragma once
// The formula's text cut into tokens, each with where it stands in the text.
// What a word means (a reference, a name, a function, TRUE) is the parser's
// business; the lexer only knows what characters make one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folharo::biff8::formula {

enum class TokenKind {
  kNumber,     // 12, 1.5, .5, 2E-3
  kString,     // "text", with "" inside for a quote; `text` holds it decoded
  kError,      // #N/A and the other error values; `text` holds it in capitals
  kWord,       // letters, digits, $ _ . \ ? and any non-ASCII character: A1, $B$2, SUM, Rate
  kSheet,      // Data! or 'My Sheet'!: `text` holds the sheet's name
  kOperator,   // + - * / ^ & = <> < <= > >= %
  kOpen,       // (
  kClose,      // )
  kComma,      // ,
  kColon,      // :
  kSpace,      // a run of blanks (an intersection between two references)
  kEnd,
};

struct Token {
  TokenKind kind;
  std::size_t begin;  // byte offset in the text as given
  std::size_t end;
  std::string text;   // decoded where the kind says so, else empty
};

// The tokens of `text` from byte `start` (after a leading =), ending with kEnd.
// Throws FormulaFailure for a character no token can start with, an
// unterminated text or sheet name, or an unknown error value.
std::vector<Token> LexFormula(std::string_view text, std::size_t start);

}  // namespace folharo::biff8::formula
