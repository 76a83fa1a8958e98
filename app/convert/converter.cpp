#include "converter.hpp"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "cell_text.hpp"
#include "column_widths.hpp"
#include "console.hpp"
#include "csv_reader.hpp"
#include "delimiter_detection.hpp"
#include "diagnostics.hpp"
#include "folharo/errors.hpp"
#include "input_decoder.hpp"
#include "progress_line.hpp"
#include "sheet_limits.hpp"
#include "sheet_writer.hpp"
#include "staged_output.hpp"
#include "type_inference.hpp"

#ifndef FOLHARO_VERSION
#define FOLHARO_VERSION "unknown"
#endif

namespace folharo::convert {
namespace {

// Rows read before the first cell is written, to estimate the column widths
// (which a sheet wants before its cells); bounded in bytes too.
constexpr std::size_t kWidthSampleRows = 1000;
constexpr std::size_t kWidthSampleBytes = 1024 * 1024;

std::string WriterError(std::int16_t code) {
  return std::string(error::Description(code)) + " (error " + std::to_string(code) + ")";
}

std::string CodePoint(char32_t c) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(c));
  return text.data();
}

bool EndsWithTabExtension(std::string_view name) {
  const auto ends = [&](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t k = 0; k < suffix.size(); ++k) {
      char c = name[name.size() - suffix.size() + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != suffix[k]) return false;
    }
    return true;
  };
  return ends(".tsv") || ends(".tab");
}

// OUTPUT.xls -> OUTPUT-2.xls
std::filesystem::path PartPath(const std::filesystem::path& output, std::size_t number) {
  std::filesystem::path name = output.stem();
  name += PathOfUtf8("-" + std::to_string(number));
  name += output.extension();
  return output.parent_path() / name;
}

// A record kept for later: the rows of the width sample, and the header.
class KeptRecord {
 public:
  KeptRecord() = default;
  explicit KeptRecord(const CsvReader& reader) : position_(reader.record_position()) {
    for (const CsvField& field : reader.fields()) {
      spans_.push_back({text_.size(), field.text.size(), field.position, field.quoted, field.clipped});
      text_.append(field.text);
    }
  }
  // The fields, pointing into this record, into `fields`.
  const std::vector<CsvField>& Fields(std::vector<CsvField>& fields) const {
    fields.clear();
    for (const Span& span : spans_) {
      fields.push_back({std::string_view(text_).substr(span.begin, span.length), span.position, span.quoted, span.clipped});
    }
    return fields;
  }
  TextPosition position() const { return position_; }
  // The memory it holds, roughly.
  std::size_t bytes() const { return sizeof(*this) + text_.capacity() + spans_.capacity() * sizeof(Span); }

 private:
  struct Span {
    std::size_t begin, length;
    TextPosition position;
    bool quoted;
    bool clipped;
  };
  std::string text_;
  std::vector<Span> spans_;
  TextPosition position_;
};

// One output file under way: its temporary name, and the writer filling it.
// The writer is declared last so that it lets go of the file before the name is removed.
struct Part {
  Part(const std::filesystem::path& near, const SheetPresentation& presentation)
      : staged(near), writer(presentation) {}
  StagedOutput staged;
  SheetWriter writer;
};

class Conversion {
 public:
  Conversion(const Options& options, const Streams& streams, Diagnostics& diagnostics)
      : options_(options),
        streams_(streams),
        diagnostics_(diagnostics),
        limits_(convert::LimitsOf(options.format)),
        to_stdout_(options.output == kStandardStream),
        output_(to_stdout_ ? std::filesystem::path() : PathOfUtf8(options.output)) {}

  int Run();

 private:
  bool OpenInput();
  char ChooseDelimiter(InputDecoder& decoder);
  InferredValue Classify(const CsvField& field, std::size_t column, bool header) const;
  void EstimateWidths();
  bool StartPart();
  bool FinishPart();
  bool WriteRecord(const std::vector<CsvField>& fields, TextPosition position, bool header);
  bool WriteText(std::int32_t row, std::int32_t column, const CsvField& field, bool bold);
  bool CommitParts();
  int ConvertRecords(ProgressLine& progress);

  const Options& options_;
  const Streams& streams_;
  Diagnostics& diagnostics_;
  const SheetLimits& limits_;
  const bool to_stdout_;
  const std::filesystem::path output_;

  UniqueFile input_file_;
  std::FILE* input_ = nullptr;
  std::optional<std::uint64_t> input_size_;
  std::vector<KeptRecord> sample_;
  std::optional<KeptRecord> header_;
  std::vector<CsvField> kept_fields_;    // the fields of a sample record being written
  std::vector<CsvField> header_fields_;  // apart: a new part writes the header in the middle of a record
  SheetPresentation presentation_;
  std::vector<std::unique_ptr<Part>> parts_;
  std::int32_t part_rows_ = 0;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_read_ = 0;
};

bool Conversion::OpenInput() {
  if (options_.input == kStandardStream) {
    input_ = streams_.in;
    UseBinaryMode(input_);
    return true;
  }
  input_file_ = OpenForReading(options_.input);
  if (!input_file_) {
    std::error_code ignored;
    const bool exists = std::filesystem::exists(PathOfUtf8(options_.input), ignored);
    diagnostics_.FileError(options_.input, exists ? "cannot open the input for reading" : "no such file");
    return false;
  }
  input_ = input_file_.get();
  std::error_code failure;
  const std::uintmax_t size = std::filesystem::file_size(PathOfUtf8(options_.input), failure);
  if (!failure) input_size_ = size;
  return true;
}

char Conversion::ChooseDelimiter(InputDecoder& decoder) {
  if (options_.delimiter) return *options_.delimiter;
  const char fallback = EndsWithTabExtension(options_.input) ? '\t' : ',';
  const std::string_view sample = decoder.Peek();
  // With a decimal comma, commas are inside numbers: another candidate wins when there is one.
  const char detected = DetectDelimiter(sample, decoder.input_exhausted(), '\0',
                                        options_.inference.decimal_comma ? "\t;|" : ",\t;|");
  if (detected != '\0') return detected;
  return DetectDelimiter(sample, decoder.input_exhausted(), fallback);
}

InferredValue Conversion::Classify(const CsvField& field, std::size_t column, bool header) const {
  if (field.text.empty()) return {InferredValue::Kind::kEmpty, 0};
  if (header || !options_.infer || options_.text_columns.contains(static_cast<std::int32_t>(column + 1))) {
    return {InferredValue::Kind::kText, 0};
  }
  return InferValue(field.text, options_.inference);
}

void Conversion::EstimateWidths() {
  ColumnWidths widths;
  bool header = options_.header;
  for (const KeptRecord& record : sample_) {
    const std::vector<CsvField>& fields = record.Fields(kept_fields_);
    for (std::size_t k = 0; k < fields.size() && k < static_cast<std::size_t>(limits_.columns); ++k) {
      const InferredValue value = Classify(fields[k], k, header);
      widths.Observe(k, DisplayedLength(fields[k].text, value.kind), header);
    }
    header = false;
  }
  presentation_.column_widths = widths.Widths();
}

bool Conversion::StartPart() {
  parts_.push_back(std::make_unique<Part>(output_, presentation_));
  Part& part = *parts_.back();
  part_rows_ = 0;
  if (const std::optional<WriterFailure> failure = part.writer.Open(part.staged.temporary_utf8())) {
    const std::string call(failure->call);
    std::string message;
    if (call == "CreateFile") {
      message = "cannot create a file in the folder of the output: " + WriterError(failure->code);
    } else if (call == "SetFilePassword") {
      message = "--password is refused by the writer: " + WriterError(failure->code) +
                (options_.format == FileFormat::kBiff2 ? "; a BIFF2 password has 1 to 15 Windows-1252 characters" : "");
    } else if (call == "SetHeader" || call == "SetFooter") {
      message = std::string(call == "SetHeader" ? "--title" : "--footer") + " is refused by the writer: " +
                WriterError(failure->code) + "; a page header or footer holds at most 255 characters";
    } else {
      message = call + " failed: " + WriterError(failure->code);
    }
    diagnostics_.FileError(to_stdout_ ? "<stdout>" : options_.output, message);
    return false;
  }
  if (header_) return WriteRecord(header_->Fields(header_fields_), header_->position(), true);
  return true;
}

bool Conversion::FinishPart() {
  if (const std::optional<WriterFailure> failure = parts_.back()->writer.Close()) {
    diagnostics_.FileError(to_stdout_ ? "<stdout>" : options_.output, "cannot write the file: " + WriterError(failure->code));
    return false;
  }
  return true;
}

bool Conversion::WriteText(std::int32_t row, std::int32_t column, const CsvField& field, bool bold) {
  std::string_view text = field.text;
  const std::size_t length = CellTextLength(text, limits_);
  const std::string_view units = limits_.counts_utf16_units ? "UTF-16 code units" : "characters";
  if (length > limits_.text_length) {
    const std::string sizes =
        (field.clipped ? "a text of more than " : "a text of ") + std::to_string(length) + " " + std::string(units);
    if (!options_.truncate) {
      diagnostics_.Error(field.position, sizes + " is longer than the " + std::to_string(limits_.text_length) +
                                             " a cell of " + std::string(limits_.sheet_name) +
                                             " holds (--truncate cuts such texts)");
      return false;
    }
    text = CutToCellLength(text, limits_);
    diagnostics_.Warning(WarningKind::kTruncated, field.position,
                         sizes + " cut to " + std::to_string(limits_.text_length));
  }
  if (limits_.windows_1252_only) {
    ForEachNonWindows1252(text, [&](char32_t c, std::size_t offset) {
      diagnostics_.Warning(WarningKind::kNotInCodePage, PositionInField(field, offset),
                           "character " + CodePoint(c) + " is not in Windows-1252, the code page of a BIFF2 file; "
                           "written as '?' (--format=biff8 keeps it)");
    });
  }
  if (const std::int16_t e = parts_.back()->writer.WriteText(row, column, text, bold)) {
    diagnostics_.Error(field.position, "the writer refused the cell: " + WriterError(e));
    return false;
  }
  return true;
}

bool Conversion::WriteRecord(const std::vector<CsvField>& fields, TextPosition position, bool header) {
  if (part_rows_ == limits_.rows) {
    if (!options_.split) {
      diagnostics_.Error(position, "row " + std::to_string(records_ + 1) + " is beyond the " +
                                       std::to_string(limits_.rows) + " rows of " + std::string(limits_.sheet_name) +
                                       " (--split writes several files)");
      return false;
    }
    if (!FinishPart() || !StartPart()) return false;
  }
  const std::int32_t row = ++part_rows_;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const CsvField& field = fields[k];
    if (field.text.empty()) continue;
    if (k >= static_cast<std::size_t>(limits_.columns)) {
      diagnostics_.Error(field.position, "column " + std::to_string(k + 1) + " is beyond the " +
                                             std::to_string(limits_.columns) + " columns of " +
                                             std::string(limits_.sheet_name));
      return false;
    }
    const auto column = static_cast<std::int32_t>(k + 1);
    const InferredValue value = Classify(field, k, header);
    if (value.kind == InferredValue::Kind::kText) {
      if (!WriteText(row, column, field, header)) return false;
    } else if (const std::int16_t e = parts_.back()->writer.WriteInferred(row, column, value)) {
      diagnostics_.Error(field.position, "the writer refused the cell: " + WriterError(e));
      return false;
    }
  }
  return true;
}

bool Conversion::CommitParts() {
  if (to_stdout_) {
    if (const std::error_code failure = parts_.front()->staged.CommitTo(streams_.out)) {
      diagnostics_.FileError("<stdout>", "cannot write: " + failure.message());
      return false;
    }
    return true;
  }
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    const std::filesystem::path destination = parts_.size() == 1 ? output_ : PartPath(output_, k + 1);
    if (const std::error_code failure = parts_[k]->staged.Commit(destination)) {
      diagnostics_.FileError(Utf8Name(destination), "cannot put the file in place: " + failure.message());
      return false;
    }
  }
  return true;
}

int Conversion::Run() {
  if (to_stdout_ && streams_.out_is_terminal) {
    diagnostics_.Error("standard output is a terminal: name an OUTPUT file or redirect the output");
    return kExitUsage;
  }
  if (!OpenInput()) return kExitFailure;
  presentation_.format = options_.format;
  presentation_.title = options_.title;
  presentation_.footer = options_.footer;
  presentation_.password = options_.password;
  presentation_.protect = options_.protect;

  ProgressLine progress(streams_.err, streams_.err_is_terminal && !options_.quiet, input_size_);
  diagnostics_.set_progress(&progress);
  const int status = ConvertRecords(progress);
  progress.Finish(bytes_read_, records_);
  diagnostics_.set_progress(nullptr);
  diagnostics_.SummarizeWarnings();
  return status;
}

int Conversion::ConvertRecords(ProgressLine& progress) {
  FileByteSource source(input_);
  InputDecoder decoder(source, options_.encoding);
  CsvReader reader(decoder, ChooseDelimiter(decoder));

  // The width sample: the first rows, held until the widths are known.
  std::size_t sample_bytes = 0;
  bool more = true;
  while (sample_.size() < kWidthSampleRows && sample_bytes < kWidthSampleBytes && (more = reader.Next())) {
    sample_.emplace_back(reader);
    sample_bytes += sample_.back().bytes();
  }
  if (reader.error()) {
    diagnostics_.Error(reader.error()->position, reader.error()->message);
    return kExitFailure;
  }
  EstimateWidths();
  if (options_.header && !sample_.empty()) header_ = sample_.front();

  if (!StartPart()) return kExitFailure;
  for (const KeptRecord& record : sample_) {
    const bool header = options_.header && records_ == 0;
    // The first part writes the header itself when it starts.
    if (!header && !WriteRecord(record.Fields(kept_fields_), record.position(), false)) return kExitFailure;
    ++records_;
  }
  sample_.clear();
  sample_.shrink_to_fit();

  while (more && reader.Next()) {
    if (!WriteRecord(reader.fields(), reader.record_position(), false)) return kExitFailure;
    ++records_;
    bytes_read_ = decoder.bytes_read();
    progress.Update(bytes_read_, records_);
  }
  bytes_read_ = decoder.bytes_read();
  if (reader.error()) {
    diagnostics_.Error(reader.error()->position, reader.error()->message);
    return kExitFailure;
  }
  if (!FinishPart() || !CommitParts()) return kExitFailure;
  return kExitSuccess;
}

}  // namespace

int Convert(const Options& options, const Streams& streams) {
  Diagnostics diagnostics(streams.err, options.input == kStandardStream ? "<stdin>" : options.input);
  return Conversion(options, streams, diagnostics).Run();
}

int RunCommandLine(const std::vector<std::string>& arguments, const Streams& streams) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  switch (parsed.action) {
    case ParsedCommandLine::Action::kHelp: {
      const std::string help = HelpText();
      std::fwrite(help.data(), 1, help.size(), streams.out);
      return kExitSuccess;
    }
    case ParsedCommandLine::Action::kVersion:
      std::fputs("folharo-convert " FOLHARO_VERSION "\n", streams.out);
      return kExitSuccess;
    case ParsedCommandLine::Action::kUsageError: {
      const std::string message = std::string(kProgramName) + ": " + parsed.error + "\nTry '" +
                                  std::string(kProgramName) + " --help' for more information.\n";
      std::fwrite(message.data(), 1, message.size(), streams.err);
      return kExitUsage;
    }
    case ParsedCommandLine::Action::kConvert: break;
  }
  return Convert(parsed.options, streams);
}

}  // namespace folharo::convert
