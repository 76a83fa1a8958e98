#include "csv_reader.hpp"

#include <algorithm>

namespace folharo::convert {

CsvReader::CsvReader(InputDecoder& input, char delimiter, Limits limits)
    : input_(input), delimiter_(delimiter), limits_(limits), runs_(delimiter) {}

void CsvReader::StartField(bool quoted) {
  field_begin_ = text_size_;
  field_clipped_ = false;
  field_position_ = position_;
  field_quoted_ = quoted;
}

std::string_view CsvReader::Clipped(std::string_view bytes) {
  if (field_clipped_) return {};
  std::size_t cut = kMaxKeptFieldBytes - (text_size_ - field_begin_);
  // Back to the start of a character; `cut < bytes.size()` always holds here (Keep calls this only for
  // bytes past the limit), but a compiler that inlines this into a one-byte call cannot see it.
  while (cut > 0 && cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  field_clipped_ = true;
  if (limits_.stop_at_long_field) stop_ = Stop::kInField;
  return bytes.substr(0, cut);
}

// Inline, as EndField: both run for every field, their rare paths out of line.
inline void CsvReader::Keep(std::string_view bytes) {
  if (field_clipped_ || bytes.size() > kMaxKeptFieldBytes - (text_size_ - field_begin_)) bytes = Clipped(bytes);
  if (bytes.size() > text_.size() - text_size_) Grow(bytes.size());
  std::copy(bytes.begin(), bytes.end(), text_.begin() + static_cast<std::ptrdiff_t>(text_size_));
  text_size_ += bytes.size();
}

void CsvReader::Grow(std::size_t more) {
  std::vector<char> larger(std::max(2 * text_.size(), text_size_ + more));
  std::copy_n(text_.begin(), text_size_, larger.begin());
  for (CsvField& field : fields_) {
    field.text = std::string_view(larger.data() + (field.text.data() - text_.data()), field.text.size());
  }
  text_.swap(larger);
}

void CsvReader::FailLongLine() {
  error_ = CsvError{field_position_, "the line has more than " + std::to_string(limits_.max_line_fields) +
                                         " fields: it is not read further"};
  stop_ = Stop::kFailed;
  done_ = true;
}

inline void CsvReader::EndField() {
  if (++record_fields_ > limits_.max_line_fields) return FailLongLine();
  if (fields_.size() >= limits_.max_fields) {
    if (text_size_ == field_begin_) return;
    stop_ = Stop::kAfterField;
  }
  fields_.push_back({FieldText(), field_position_, field_quoted_, field_clipped_});
  if (stop_ == Stop::kInField) stop_ = Stop::kAfterField;
}

void CsvReader::AdvanceLine() {
  ++position_.line;
  position_.column = 1;
}

bool CsvReader::EndRecord(char line_break) {
  EndField();
  if (stop_ == Stop::kFailed) return false;
  after_cr_ = line_break == '\r';
  AdvanceLine();
  ++at_;
  state_ = State::kFieldStart;
  in_record_ = false;
  if (stop_ != Stop::kNo) {  // the field ended with its record: still the last one
    stop_ = Stop::kNo;
    done_ = true;
  }
  return true;
}

bool CsvReader::StopHere() {
  if (stop_ == Stop::kFailed) return false;
  if (stop_ == Stop::kInField) fields_.push_back({FieldText(), field_position_, field_quoted_, true});
  done_ = true;
  return true;
}

bool CsvReader::Scan() {
  const char* s = piece_.data();
  const std::size_t n = piece_.size();
  while (at_ < n) {
    if (stop_ != Stop::kNo) return StopHere();
    const char c = s[at_];
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') {  // the LF of a CRLF: the line was already counted at the CR
        ++at_;
        continue;
      }
    }
    switch (state_) {
      case State::kFieldStart:
        if (!in_record_) {
          in_record_ = true;
          record_position_ = position_;
          text_size_ = 0;
          fields_.clear();
          record_fields_ = 0;
        }
        if (c == '"') {
          StartField(true);
          state_ = State::kQuoted;
          ++position_.column;
          ++at_;
          break;
        }
        if (c == delimiter_) {
          StartField(false);
          EndField();
          ++position_.column;
          ++at_;
          break;
        }
        if (c == '\r' || c == '\n') {
          StartField(false);
          return EndRecord(c);
        }
        StartField(false);
        state_ = State::kUnquoted;
        [[fallthrough]];  // straight on to the run the field starts with

      case State::kUnquoted:
      case State::kQuoted: {
        const OrdinaryRun run = runs_.Scan(std::string_view(s + at_, n - at_));
        Keep(std::string_view(s + at_, run.bytes));
        position_.column += run.characters;
        at_ += run.bytes;
        if (at_ == n) break;
        const char stop = s[at_];
        if (state_ == State::kUnquoted) {
          if (stop == delimiter_) {
            EndField();
            state_ = State::kFieldStart;
            ++position_.column;
            ++at_;
          } else if (stop == '\r' || stop == '\n') {
            return EndRecord(stop);
          } else {  // a quote inside an unquoted field is an ordinary character
            Keep(std::string_view(&stop, 1));
            ++position_.column;
            ++at_;
          }
        } else if (stop == '"') {
          state_ = State::kQuoteInQuoted;
          ++position_.column;
          ++at_;
        } else if (stop == '\r' || stop == '\n') {
          // Any line break inside quotes becomes the LF a cell breaks its lines with.
          Keep("\n");
          after_cr_ = stop == '\r';
          AdvanceLine();
          ++at_;
        } else {  // the delimiter, inside quotes
          Keep(std::string_view(&stop, 1));
          ++position_.column;
          ++at_;
        }
        break;
      }

      case State::kQuoteInQuoted:
        if (c == '"') {  // a doubled quote
          Keep("\"");
          state_ = State::kQuoted;
          ++position_.column;
          ++at_;
        } else if (c == delimiter_) {
          EndField();
          state_ = State::kFieldStart;
          ++position_.column;
          ++at_;
        } else if (c == '\r' || c == '\n') {
          return EndRecord(c);
        } else {  // text after the closing quote continues the field, as most readers take it
          state_ = State::kUnquoted;
        }
        break;
    }
  }
  return false;
}

bool CsvReader::Finish() {
  done_ = true;
  if (const std::optional<DecodeError>& failure = input_.error()) {
    switch (failure->kind) {
      case DecodeError::Kind::kInvalidUtf8:
        error_ = CsvError{position_, "invalid UTF-8 (" + failure->detail +
                                         "); name the input's encoding with --encoding, e.g. --encoding=cp1252"};
        break;
      case DecodeError::Kind::kInvalidUtf16:
        error_ = CsvError{position_, "invalid UTF-16: " + failure->detail};
        break;
      case DecodeError::Kind::kReadFailed:
        error_ = CsvError{position_, "cannot read the input" + (failure->detail.empty() ? "" : ": " + failure->detail), false};
        break;
    }
    return false;
  }
  if (state_ == State::kQuoted) {
    error_ = CsvError{field_position_, "a quoted field is not closed: its closing quote is missing"};
    return false;
  }
  if (!in_record_) return false;
  // The last record, without a line break after it; after a delimiter, an empty last field.
  if (state_ == State::kFieldStart) StartField(false);
  return EndRecord('\n');
}

bool CsvReader::Next() {
  if (done_) return false;
  while (true) {
    if (stop_ != Stop::kNo) return StopHere();
    if (at_ >= piece_.size()) {
      piece_ = input_.Next();
      at_ = 0;
      if (piece_.empty()) return Finish();
    }
    if (Scan()) return true;
  }
}

}  // namespace folharo::convert

namespace folharo::convert {

TextPosition PositionInField(const CsvField& field, std::size_t offset) {
  TextPosition position = field.position;
  if (field.quoted) ++position.column;
  for (std::size_t at = 0; at < offset && at < field.text.size(); ++at) {
    const char c = field.text[at];
    if (c == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      position.column += field.quoted && c == '"' ? 2 : 1;  // a quote inside quotes was written twice
    }
  }
  return position;
}

}  // namespace folharo::convert
