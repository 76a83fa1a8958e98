#pragma once
// The type of each column, decided from the first rows of the input (the
// rows the column widths are estimated from), so that one column does not
// mix numbers and texts by accident:
// - a column where a sampled field is a code (02134, or more than 15 digits)
//   is all texts: ZIP codes stay alike whether or not they start with 0;
// - a column of numbers that also holds numbers written in another locale
//   (1.000 and 1,99 without --decimal-comma) is all texts: reading half of
//   them would change values silently;
// - a column whose sampled fields are all values goes on writing values; a
//   later field that is not one is written as a text and counted;
// - any other column is typed field by field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "type_inference.hpp"

namespace folharo::convert {

// A field named in a message: its row (the record's number, from 1) and a
// short quote of it.
struct FieldExample {
  std::uint64_t row = 0;
  std::size_t column = 0;  // 0-based
  std::string text;
};

class ColumnTypes {
 public:
  explicit ColumnTypes(const InferenceRules& rules) : rules_(rules) {}

  // The header's fields, naming the columns in messages.
  void SetNames(std::vector<std::string> names) { names_ = std::move(names); }
  // A field of a sampled data row; `row` counts records from 1.
  void Observe(std::size_t column, std::string_view field, std::uint64_t row);
  // Settles each column's type once the sample is seen.
  void Decide();

  // True for a column decided to be all texts.
  bool IsText(std::size_t column) const {
    return column < columns_.size() && columns_[column].type == Type::kText;
  }
  // A field written as a text: counted when its column holds values.
  void NoteText(std::size_t column, std::string_view field, std::uint64_t row);

  // "column 3 "zip": text (leading zeros in row 2)", one per column decided to be texts.
  std::vector<std::string> TextColumnLines() const;
  // One per column of values that later got texts, with their count and the first.
  std::vector<std::string> StrayTextLines() const;
  // The first sampled field that is a number written in the other locale, and
  // the first number with a decimal point (without --decimal-comma).
  const std::optional<FieldExample>& other_locale_number() const { return other_locale_; }
  const std::optional<FieldExample>& dotted_number() const { return dotted_; }

 private:
  enum class Type { kPerField, kValues, kText };
  struct Column {
    Type type = Type::kPerField;
    std::size_t numbers = 0;
    std::size_t dates = 0;  // dates and times
    std::size_t texts = 0;
    std::optional<FieldExample> code;
    Code code_kind = Code::kNone;
    std::optional<FieldExample> other_locale;
    std::uint64_t stray_texts = 0;
    std::optional<FieldExample> first_stray;
  };

  std::string Label(std::size_t column) const;

  InferenceRules rules_;
  std::vector<std::string> names_;
  std::vector<Column> columns_;
  std::optional<FieldExample> other_locale_;
  std::optional<FieldExample> dotted_;
};

}  // namespace folharo::convert
