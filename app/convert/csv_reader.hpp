#pragma once
// Reads delimited text (RFC 4180 CSV, and TSV) one record at a time: fields
// optionally in double quotes, a doubled quote standing for one, delimiters
// and line breaks inside quotes kept, CRLF, LF or CR ending a record, and a
// last record with or without its line break. Memory holds one record only.

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input_decoder.hpp"
#include "ordinary_run.hpp"
#include "text_position.hpp"

namespace folharo::convert {

struct CsvField {
  std::string_view text;  // unquoted: doubled quotes made single, CRLF inside quotes made LF
  TextPosition position;  // of its first character (the opening quote when quoted)
  bool quoted = false;
  bool clipped = false;   // longer than CsvReader::kMaxKeptFieldBytes: only its front is in `text`
};

struct CsvError {
  TextPosition position;
  std::string message;
  // False when the input could not be read at all: the system is at fault, no place in the text.
  bool in_the_text = true;
};

class CsvReader {
 public:
  // Of a longer field only this much is kept, cut between characters: no
  // format's cell holds more (32,767 UTF-16 code units are at most 98,301
  // bytes of UTF-8), so the rest would be cut or refused anyway, and memory
  // stays bounded whatever one field holds.
  static constexpr std::size_t kMaxKeptFieldBytes = 128 * 1024;

  struct Limits {
    // The record that a field longer than kMaxKeptFieldBytes is in ends at
    // that field and is the last one read: no cell holds such a field, and
    // the rest of it may never end (`yes | tr -d '\n'`). Else the rest of
    // the field is skipped up to its end.
    bool stop_at_long_field = false;
    // Likewise the record with a non-empty field past this many; empty fields
    // past it are dropped (they write no cell), so an endless line of
    // delimiters holds no memory either.
    std::size_t max_fields = SIZE_MAX;
    // A record of more fields than this, empty or not, is an error and ends
    // the reading: an endless line of delimiters (`yes , | tr -d '\n'`)
    // then ends too.
    std::size_t max_line_fields = SIZE_MAX;
  };

  CsvReader(InputDecoder& input, char delimiter) : CsvReader(input, delimiter, Limits{}) {}
  CsvReader(InputDecoder& input, char delimiter, Limits limits);

  // Counts the lines from `line` on, for an input whose first lines were
  // taken away before the reader saw them. Before the first Next().
  void CountLinesFrom(std::uint64_t line) { position_.line = line; }

  // Reads the next record; false at the end of the input or on an error.
  bool Next();
  const std::vector<CsvField>& fields() const { return fields_; }
  TextPosition record_position() const { return record_position_; }
  // Set when Next() returned false because the input is malformed or unreadable.
  const std::optional<CsvError>& error() const { return error_; }

 private:
  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };

  void StartField(bool quoted);
  // Appends to the current field's text, up to kMaxKeptFieldBytes.
  void Keep(std::string_view bytes);
  // What of `bytes` the current field keeps once they would make it too long.
  std::string_view Clipped(std::string_view bytes);
  void EndField();
  // Ends the reading at a record of more than max_line_fields fields.
  void FailLongLine();
  // The current field's text so far.
  std::string_view FieldText() const { return {text_.data() + field_begin_, text_size_ - field_begin_}; }
  // True when a record ended within the current piece.
  bool Scan();

  InputDecoder& input_;
  char delimiter_;
  Limits limits_;
  // Set when the reader is to stop: in the field under way, which is too
  // long, or after the field just ended (too long, or one too many).
  // kFailed: a record of too many fields; error_ says so.
  enum class Stop { kNo, kInField, kAfterField, kFailed };
  Stop stop_ = Stop::kNo;
  std::string_view piece_;
  std::size_t at_ = 0;
  State state_ = State::kFieldStart;
  bool in_record_ = false;
  bool after_cr_ = false;  // the last character was a CR: an LF after it is part of the same line break
  TextPosition position_;
  TextPosition record_position_;
  TextPosition field_position_;
  bool field_quoted_ = false;
  bool field_clipped_ = false;
  std::size_t field_begin_ = 0;
  OrdinaryRunScanner runs_;

  bool Finish();
  bool EndRecord(char line_break);
  bool StopHere();
  void AdvanceLine();
  // Makes room in text_ for `more` bytes, taking along the fields that point into it.
  void Grow(std::size_t more);

  // The record's field texts, back to back, in the first text_size_ bytes; it
  // doubles when a record needs more, and then stays that large.
  std::vector<char> text_ = std::vector<char>(4096);
  std::size_t text_size_ = 0;
  std::size_t record_fields_ = 0;  // ended in the record under way, the dropped empty ones too
  std::vector<CsvField> fields_;  // point into text_: complete once Next() returns true
  bool done_ = false;
  std::optional<CsvError> error_;
};

}  // namespace folharo::convert

namespace folharo::convert {

// Where the character at `offset` in a field's text stood in the input,
// counting the opening quote and doubled quotes of a quoted field.
TextPosition PositionInField(const CsvField& field, std::size_t offset);

}  // namespace folharo::convert
