/*
 * Turns a formula tree into BIFF8 token bytes in postfix order, a node's children before its own
 * token. IF and CHOOSE also put jump tokens between their arguments; the words of these are
 * written as zero and patched once the bytes they jump over exist. All output goes to one buffer,
 * and a volatile function met on the way makes Run put a marker in front at the end.
 * AssignOperandClasses must have run on the tree before, because the classes are merged into the
 * token bytes here.
 */
#include "biff8/formula/token_writer.hpp"

#include <bit>
#include <cmath>
#include <string>

#include "biff8/formula/formula_encoder.hpp"
#include "biff8/formula/formula_error.hpp"

namespace folharo::biff8::formula {
namespace {

// Base tokens.
constexpr std::uint8_t kParen = 0x15, kMissArg = 0x16, kStr = 0x17, kAttr = 0x19, kErr = 0x1C, kBool = 0x1D,
                       kInt = 0x1E, kNum = 0x1F;
// Classed tokens, without their class bits.
constexpr std::uint8_t kFunc = 0x01, kFuncVar = 0x02, kName = 0x03, kRef = 0x04, kArea = 0x05, kRef3d = 0x1A,
                       kArea3d = 0x1B;
// tAttr kinds.
constexpr std::uint8_t kAttrVolatile = 0x01, kAttrIf = 0x02, kAttrChoose = 0x04, kAttrSkip = 0x08,
                       kAttrSum = 0x10;
constexpr std::uint16_t kIf = 1, kChoose = 100, kSum = 4;
// The bytes Call writes for a variable-count function: the token, the argument count and the
// two-byte index. The skips of IF and CHOOSE use this size before the call itself is written.
constexpr std::size_t kFuncVarSize = 4;

class Writer {
 public:
  explicit Writer(const FormulaTree& tree) : tree_(tree) {}

  std::vector<std::uint8_t> Run() {
    Write(tree_.root);
    if (volatile_) {
      // Inserted last, when the whole tree has been seen. The jump words already patched are
      // distances between tokens, so moving all of them by four bytes leaves them right.
      const std::uint8_t attr[] = {kAttr, kAttrVolatile, 0, 0};
      out_.insert(out_.begin(), std::begin(attr), std::end(attr));
    }
    if (out_.size() > kMaxFormulaBytes) {  // only tAttrVolatile can have made it so
      throw FormulaFailure{volatile_position_, "the formula needs " + std::to_string(out_.size()) +
                                                   " bytes of tokens, more than the 1800 BIFF8 holds"};
    }
    return std::move(out_);
  }

 private:
  void Byte(std::uint8_t value) { out_.push_back(value); }
  void Word(std::uint16_t value) {
    out_.push_back(static_cast<std::uint8_t>(value));
    out_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  // Overwrites two bytes already in the buffer, low byte first like Word; it never makes the
  // buffer longer.
  void PatchWord(std::size_t at, std::size_t value) {
    out_[at] = static_cast<std::uint8_t>(value);
    out_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  // A tAttr whose word is filled in later: where that word is.
  std::size_t Attr(std::uint8_t kind) {
    Byte(kAttr);
    Byte(kind);
    Word(0);
    return out_.size() - 2;
  }
  // The class fills bits 5 and 6, which the base numbers leave clear: a tRef wanted as a value is
  // 0x04 | 0x40 = 0x44.
  void Classed(std::uint8_t base, const Node& node) {
    Byte(static_cast<std::uint8_t>(base | static_cast<std::uint8_t>(node.operand_class)));
  }
  // The column word: the column in bits 0-13, bit 14 a relative column, bit 15 a relative row.
  void Column(const CellAddress& address) {
    // A1 gives 0 | 0x4000 | 0x8000 = 0xC000, and $B1 gives 1 | 0x8000 = 0x8001.
    Word(static_cast<std::uint16_t>(address.column | (address.column_relative ? 0x4000 : 0) |
                                    (address.row_relative ? 0x8000 : 0)));
  }

  void Write(std::uint32_t id) {
    const Node& node = tree_.nodes[id];
    WriteNode(node);
    // Tested after every node, so the failure points at the first subtree that passes the limit,
    // and the buffer stops growing soon after it.
    if (out_.size() > kMaxFormulaBytes) {
      throw FormulaFailure{node.position, "the formula needs more than 1800 bytes of tokens, the most BIFF8 holds"};
    }
  }

  void WriteNode(const Node& node) {
    switch (node.kind) {
      case NodeKind::kNumber: return Number(node.number);
      case NodeKind::kString: return String(node.text);
      case NodeKind::kBool: Byte(kBool); Byte(node.code); return;
      case NodeKind::kError: Byte(kErr); Byte(node.code); return;
      case NodeKind::kMissingArgument: Byte(kMissArg); return;
      case NodeKind::kReference: return Reference(node);
      case NodeKind::kName:
        Classed(kName, node);
        Word(node.index);
        Word(0);
        return;
      case NodeKind::kParen:
        Write(tree_.Child(node, 0));
        Byte(kParen);
        return;
      case NodeKind::kOperator:
        for (std::uint32_t i = 0; i < node.child_count; ++i) Write(tree_.Child(node, i));
        Byte(node.code);
        return;
      case NodeKind::kFunction: return Function(node);
    }
  }

  void Number(double value) {
    // Whole numbers from 0 to 65535 take three bytes as tInt. Others, such as -1, 0.5 or 65536,
    // take nine as tNum, with the double's bits from the lowest byte up.
    if (value >= 0 && value <= 65535 && value == std::floor(value)) {
      Byte(kInt);
      Word(static_cast<std::uint16_t>(value));
      return;
    }
    Byte(kNum);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  }

  // ShortXLUnicodeString: count, then one byte a character when all are Latin-1, else UTF-16.
  void String(const std::u16string& text) {
    Byte(kStr);
    // Counts UTF-16 units, so a surrogate pair counts as two. The count is a single byte and holds
    // at most 255.
    Byte(static_cast<std::uint8_t>(text.size()));
    bool latin1 = true;
    for (const char16_t c : text) latin1 = latin1 && c <= 0xFF;
    Byte(latin1 ? 0 : 1);
    for (const char16_t c : text) {
      if (latin1) {
        Byte(static_cast<std::uint8_t>(c));
      } else {
        Word(c);
      }
    }
  }

  void Reference(const Node& node) {
    Classed(node.has_sheet ? (node.is_area ? kArea3d : kRef3d) : (node.is_area ? kArea : kRef), node);
    if (node.has_sheet) Word(node.index);
    if (node.is_area) {
      // Both rows come before both columns, not one corner after the other.
      Word(node.first.row);
      Word(node.last.row);
      Column(node.first);
      Column(node.last);
    } else {
      Word(node.first.row);
      Column(node.first);
    }
  }

  void Function(const Node& node) {
    const BuiltinFunction& function = *node.function;
    // Runs before the arguments are written, so an outer volatile function is recorded ahead of
    // those nested in it. The position is kept for the size error in Run.
    if (function.is_volatile && !volatile_) {
      volatile_ = true;
      volatile_position_ = node.position;
    }
    if (function.index == kIf) return If(node);
    if (function.index == kChoose) return Choose(node);
    for (std::uint32_t i = 0; i < node.child_count; ++i) Write(tree_.Child(node, i));
    // With one argument tAttrSum stands in place of the call, so neither the function index nor
    // the operand class is written.
    if (function.index == kSum && node.child_count == 1) {
      Attr(kAttrSum);
      return;
    }
    Call(node);
  }

  void Call(const Node& node) {
    if (node.function->fixed_count()) {
      Classed(kFunc, node);
    } else {
      Classed(kFuncVar, node);
      Byte(static_cast<std::uint8_t>(node.child_count));
    }
    Word(node.function->index);
  }

  // condition tAttrIf(to the false branch) true tAttrSkip(past IF) [false tAttrSkip(past IF)] tFuncVar(IF).
  // A skip's offset counts the bytes after it up to the last byte before the token after IF's call (the
  // offsets POI writes too).
  void If(const Node& node) {
    Write(tree_.Child(node, 0));
    const std::size_t if_word = Attr(kAttrIf);
    Write(tree_.Child(node, 1));
    std::size_t skip_word = Attr(kAttrSkip);
    // Measured after the skip token, so a false condition lands behind it. In IF(A1,1,2) the true
    // branch takes 3 bytes and the skip 4, which gives 7.
    PatchWord(if_word, out_.size() - (if_word + 2));
    if (node.child_count == 3) {
      const std::size_t true_skip = skip_word;
      Write(tree_.Child(node, 2));
      skip_word = Attr(kAttrSkip);
      // In the same example the false branch (3), its own skip (4) and the call (4), less one,
      // give 10.
      PatchWord(true_skip, out_.size() - (true_skip + 2) + kFuncVarSize - 1);
    }
    // The last skip has only the call to pass, so its word is 3. Without a false branch this is
    // the skip after the true one.
    PatchWord(skip_word, kFuncVarSize - 1);
    Call(node);
  }

  // index tAttrChoose(count, offsets) choice tAttrSkip ... tFuncVar(CHOOSE). The offsets count from the start
  // of the offset table to each choice, and the last to the call.
  void Choose(const Node& node) {
    Write(tree_.Child(node, 0));
    const std::uint32_t choices = node.child_count - 1;
    Byte(kAttr);
    Byte(kAttrChoose);
    Word(static_cast<std::uint16_t>(choices));
    const std::size_t table = out_.size();
    // One word more than there are choices; the extra one leads to the call.
    for (std::uint32_t i = 0; i <= choices; ++i) Word(0);
    std::vector<std::size_t> skips;
    skips.reserve(choices);
    for (std::uint32_t i = 0; i < choices; ++i) {
      // The table's own size is part of the offset: in CHOOSE(A1,1,2) it has 6 bytes, so the
      // choices start at 6 and 13 and the call at 20.
      PatchWord(table + 2 * i, out_.size() - table);
      Write(tree_.Child(node, i + 1));
      skips.push_back(Attr(kAttrSkip));
    }
    PatchWord(table + 2 * choices, out_.size() - table);
    // Patched only now, because every skip needs the end of the last choice. In the example the
    // two words become 10 and 3.
    for (const std::size_t skip : skips) PatchWord(skip, out_.size() - (skip + 2) + kFuncVarSize - 1);
    Call(node);
  }

  const FormulaTree& tree_;
  std::vector<std::uint8_t> out_;
  bool volatile_ = false;
  std::size_t volatile_position_ = 0;  // of the first volatile function
};

}  // namespace

std::vector<std::uint8_t> WriteTokens(const FormulaTree& tree) { return Writer(tree).Run(); }

}  // namespace folharo::biff8::formula
