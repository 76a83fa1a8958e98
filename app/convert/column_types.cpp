/*
 * Tallies what the sampled fields of a column look like and settles one type for the column from
 * the tallies. Observe has to see the sample before Decide runs; IsText and NoteText depend on the
 * types Decide sets. Examples of codes, foreign numbers and stray texts are kept along the way,
 * and the message functions turn them into lines for the user.
 */
#include "column_types.hpp"

namespace folharo::convert {
namespace {

using Kind = InferredValue::Kind;

// Enough of a field to recognize it in a message.
constexpr std::size_t kQuotedBytes = 24;

// Counts bytes, not characters, against the limit and copies the text, so the quote stays valid
// after the field's buffer is reused.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  if (text.size() <= kQuotedBytes) {
    quoted.append(text);
  } else {
    // text[cut] exists because the text is longer than the limit. When a two-byte character starts
    // at byte 23, byte 24 is its continuation and the cut moves back to 23.
    std::size_t cut = kQuotedBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // between characters
    quoted.append(text.substr(0, cut)).append("...");
  }
  for (char& c : quoted) {
    if (c == '\n' || c == '\r') c = ' ';  // one message, one line
  }
  return quoted + "\"";
}

bool IsNumeric(Kind kind) {
  return kind == Kind::kInteger || kind == Kind::kNumber || kind == Kind::kPercent || kind == Kind::kPercentFraction;
}

}  // namespace

void ColumnTypes::Observe(std::size_t column, std::string_view field, std::uint64_t row) {
  // An empty field counts as nothing, so gaps do not keep a column of numbers from being settled
  // as values.
  if (field.empty()) return;
  if (column >= columns_.size()) columns_.resize(column + 1);
  Column& c = columns_[column];
  const Kind kind = InferValue(field, rules_).kind;
  if (IsNumeric(kind)) {
    ++c.numbers;
    // One example is kept for the whole input, the first one observed; percentages with a point
    // count as well.
    if (!dotted_ && !rules_.decimal_comma && field.find('.') != std::string_view::npos) {
      dotted_ = FieldExample{row, column, Quoted(field)};
    }
    return;
  }
  if (IsValue(kind)) {
    ++c.dates;
    return;
  }
  ++c.texts;
  if (!c.code) {
    if (const Code code = CodeOf(field); code != Code::kNone) {
      c.code = FieldExample{row, column, Quoted(field)};
      c.code_kind = code;
    }
  }
  // The column's own example feeds Decide and its message, while the shared one keeps the first
  // found in any column.
  if (!c.other_locale && IsOtherLocaleNumber(field, rules_)) {
    c.other_locale = FieldExample{row, column, Quoted(field)};
    if (!other_locale_) other_locale_ = c.other_locale;
  }
}

void ColumnTypes::Decide() {
  for (Column& c : columns_) {
    // A single code is enough, but a foreign number needs an ordinary one beside it: 1.5 with 1,99
    // makes the column texts, while 1,99 alone leaves it typed field by field.
    if (c.code || (c.other_locale && c.numbers > 0)) {
      c.type = Type::kText;
    } else if (c.texts == 0 && c.numbers + c.dates > 0) {
      c.type = Type::kValues;
    }
  }
}

void ColumnTypes::NoteText(std::size_t column, std::string_view field, std::uint64_t row) {
  // The bounds test comes first because later rows can have columns the sample never showed; those
  // have no type to stray from.
  if (column >= columns_.size() || columns_[column].type != Type::kValues) return;
  Column& c = columns_[column];
  if (c.stray_texts++ == 0) c.first_stray = FieldExample{row, column, Quoted(field)};
}

std::string ColumnTypes::Label(std::size_t column) const {
  std::string label = "column " + std::to_string(column + 1);
  if (column < names_.size() && !Trimmed(names_[column]).empty()) label += " " + Quoted(Trimmed(names_[column]));
  return label;
}

std::vector<std::string> ColumnTypes::TextColumnLines() const {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    const Column& c = columns_[k];
    if (c.type != Type::kText) continue;
    std::string why;
    if (c.code) {
      why = c.code_kind == Code::kLeadingZeros ? "leading zeros in row " : "more than 15 digits in row ";
      why += std::to_string(c.code->row) + ": " + c.code->text;
    } else {
      // Without a code, Decide makes a column texts only when it has a foreign number, so
      // other_locale holds a value here.
      why = "numbers of two locales: " + c.other_locale->text + " in row " + std::to_string(c.other_locale->row) +
            (rules_.decimal_comma ? " has a decimal point" : " has a decimal comma");
    }
    lines.push_back(Label(k) + ": text (" + why + ")");
  }
  return lines;
}

std::vector<std::string> ColumnTypes::StrayTextLines() const {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    const Column& c = columns_[k];
    if (c.stray_texts == 0) continue;
    // Names the kinds the sample held: no dates means numbers, no numbers means dates or times,
    // and otherwise both are named.
    const std::string_view values = c.dates == 0 ? "numbers" : c.numbers == 0 ? "dates or times" : "numbers or dates";
    lines.push_back(Label(k) + " holds " + std::string(values) + ", but " + std::to_string(c.stray_texts) +
                    (c.stray_texts == 1 ? " later field is not one and was" : " later fields are not and were") +
                    " written as text (the first in row " + std::to_string(c.first_stray->row) + ": " +
                    c.first_stray->text + ")");
  }
  return lines;
}

}  // namespace folharo::convert
