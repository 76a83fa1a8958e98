/*
 * Runs the steps of the encoding in a fixed order and turns whatever they throw into the result,
 * so that nothing leaves a function marked noexcept. The lexer's tokens give a tree, the tree gets
 * its operand classes in place, and only then is it written as bytes. A failure carries a byte
 * offset, which becomes a character position here.
 */
#include "biff8/formula/formula_encoder.hpp"

#include <new>

#include "biff8/formula/formula_lexer.hpp"
#include "biff8/formula/formula_parser.hpp"
#include "biff8/formula/operand_classes.hpp"
#include "biff8/formula/token_writer.hpp"

namespace folharo::biff8::formula {
namespace {

// The character (a UTF-8 code point, from 1) at a byte offset.
std::size_t CharacterPosition(std::string_view text, std::size_t byte_offset) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: in "é+1" the + is at byte
  // 2 and gives position 2.
  std::size_t characters = 1;
  for (std::size_t i = 0; i < byte_offset && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

bool OnlySpaces(const std::vector<Token>& tokens) {
  for (const Token& token : tokens) {
    if (token.kind != TokenKind::kSpace && token.kind != TokenKind::kEnd) return false;
  }
  return true;
}

}  // namespace

FormulaResult EncodeFormula(std::string_view text, const FormulaContext& context, FormulaKind kind) noexcept {
  FormulaResult result;
  try {
    // The = is skipped by offset, not cut off, so positions still count it.
    const std::size_t start = !text.empty() && text.front() == '=' ? 1 : 0;
    const std::vector<Token> tokens = LexFormula(text, start);
    if (OnlySpaces(tokens)) throw FormulaFailure{start, "the formula is empty"};
    FormulaTree tree = ParseFormula(text, tokens, context, kind);
    AssignOperandClasses(tree, kind);
    result.tokens = WriteTokens(tree);
  } catch (FormulaFailure& failure) {
    result.tokens.clear();
    result.error = FormulaError{CharacterPosition(text, failure.byte_offset), std::move(failure.reason)};
  } catch (const std::bad_alloc&) {
    result.tokens.clear();
    result.error = FormulaError{1, "out of memory"};  // short enough to need no allocation
  } catch (...) {  // only a caller's callback can throw anything else
    result.tokens.clear();
    result.error = FormulaError{1, "callback failed"};
  }
  return result;
}

}  // namespace folharo::biff8::formula
