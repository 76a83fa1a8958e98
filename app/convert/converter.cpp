/*
 * Turns one input, CSV text or a zip-packaged workbook, into .xls output, and runs the command
 * line around that. Run looks at the input's first bytes: a zip package goes through
 * ConvertWorkbookInput, text through ConvertRecords. For text, a sample of the first records is
 * held in memory to settle the column types and widths, then written, and the remaining records
 * are streamed after it. Output to a file goes into staged files that CommitParts puts in place
 * only after the whole input was read and written; output to a stream is written as it goes. Most
 * steps report their own failure and return false or an exit status, so callers just stop.
 */
#include "converter.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <system_error>

#include "cell_text.hpp"
#include "column_types.hpp"
#include "column_widths.hpp"
#include "console.hpp"
#include "csv_reader.hpp"
#include "delimiter_detection.hpp"
#include "diagnostics.hpp"
#include "folharo/errors.hpp"
#include "input_decoder.hpp"
#include "output_target.hpp"
#include "progress_line.hpp"
#include "separator_line.hpp"
#include "sheet_limits.hpp"
#include "sheet_writer.hpp"
#include "staged_output.hpp"
#include "type_inference.hpp"
#include "writer_files.hpp"
#include "xlsx/conversion_errors.hpp"
#include "xlsx/spreadsheet_input.hpp"
#include "xlsx/zip_archive.hpp"

#ifndef FOLHARO_VERSION
// RunCommandLine joins this to other string literals, so a definition given by the build must be a
// quoted literal too.
#define FOLHARO_VERSION "unknown"
#endif

namespace folharo::convert {
namespace {

// Rows read before the first cell is written, to estimate the column widths
// (which a sheet wants before its cells); bounded in bytes too.
constexpr std::size_t kWidthSampleRows = 1000;
constexpr std::size_t kWidthSampleBytes = 1024 * 1024;
// Past this many fields a line is refused even when the extra ones are empty
// (which write no cell): four times the 16,384 columns of today's
// spreadsheets, so the padded lines of any export pass, and an endless line
// of delimiters ends at once.
constexpr std::size_t kMaxLineFields = 65'536;

// At least four hexadecimal digits: 0x20AC gives U+20AC and 0x1F600 gives U+1F600. The longest
// result, eight digits with "U+" and the closing null, takes 11 of the 16 bytes.
std::string CodePoint(char32_t c) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(c));
  return text.data();
}

bool EndsWithTabExtension(std::string_view name) {
  // Only the name is folded to small letters, so a suffix passed here must be in small letters
  // itself: "DATA.TSV" ends in ".tsv".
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
  // stem() takes off the last extension only, so "a.b.xls" becomes "a.b-2.xls"; a name without an
  // extension just gets the number at its end.
  std::filesystem::path name = output.stem();
  name += PathOfUtf8("-" + std::to_string(number));
  name += output.extension();
  return output.parent_path() / name;
}

// A record kept for later: the rows of the width sample, and the header.
class KeptRecord {
 public:
  KeptRecord() = default;
  // The reader's fields are copied end to end into one string, each remembered by its offset: "ab"
  // and "cde" become "abcde" with the spans (0, 2) and (2, 3).
  explicit KeptRecord(const CsvReader& reader) : position_(reader.record_position()) {
    for (const CsvField& field : reader.fields()) {
      spans_.push_back({text_.size(), field.text.size(), field.position, field.quoted, field.clipped});
      text_.append(field.text);
    }
  }
  // The fields, pointing into this record, into `fields`.
  const std::vector<CsvField>& Fields(std::vector<CsvField>& fields) const {
    // The caller's vector is emptied and refilled, so that one buffer serves record after record.
    // The views in it hold only as long as this record lives unchanged, and the vector's content
    // only until its next use.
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
  // Offsets, not views: the text moves when it grows, when the sample vector reallocates and when
  // the header is copied out of the sample, and views into it would then dangle.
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

// One output file under way: its staged file (none for a stream), and the
// writer filling it. The writer is declared last so that it lets go of the
// staged file before that goes.
struct Part {
  // The writer exists from the start but is opened only in StartPart, after the staged file is in
  // place for it to write to.
  explicit Part(const SheetPresentation& presentation) : writer(MakeSheetWriter(presentation)) {}
  std::optional<StagedOutput> staged;
  // Counts the header row too, as WriteRecord adds one for whatever it writes; it is compared with
  // the format's row limit and goes back to 0 on a new sheet.
  std::int32_t rows = 0;  // of its current sheet
  std::unique_ptr<SheetWriter> writer;
};

// One conversion, run once. It keeps references to the options, the streams and the diagnostics,
// so all three must outlive it.
class Conversion {
 public:
  Conversion(const Options& options, const Streams& streams, Diagnostics& diagnostics)
      : options_(options),
        streams_(streams),
        diagnostics_(diagnostics),
        limits_(SheetOf(options.format)),
        to_stdout_(options.output == kStandardStream),
        output_(to_stdout_ ? std::filesystem::path() : PathOfUtf8(options.output)),
        output_name_(to_stdout_ ? "<stdout>" : options.output),
        tell_(options.verbose || (streams.err_is_terminal && !options.quiet)),
        column_types_(options.inference) {}

  int Run();

 private:
  bool OpenInput();
  int OpenOutput();
  char ChooseDelimiter(InputDecoder& decoder);
  bool ResolveTextColumnNames();
  void DecideColumnTypes();
  InferredValue Classify(const CsvField& field, std::size_t column, bool header) const;
  void EstimateWidths();
  bool StartPart();
  bool FinishPart();
  bool NextSheet();
  bool WriteHeader();
  bool WriteRecord(std::span<const CsvField> fields, TextPosition position, bool header);
  bool WriteText(std::int32_t row, std::int32_t column, const CsvField& field, bool bold);
  bool CellFailed(const CsvField& field, std::int16_t code);
  bool CommitParts();
  void WarnOfAStalePart();
  int ConvertRecords(ProgressLine& progress);
  int ReadingFailed(const CsvError& error);
  std::string_view InputKind();
  int ConvertWorkbookInput();
  const std::string& input_name() const { return options_.input; }
  void SkipSeparatorLine(InputDecoder& decoder);
  void WarnOfTheOutputName();

  const Options& options_;
  const Streams& streams_;
  Diagnostics& diagnostics_;
  const SheetLimits& limits_;
  // Declared before output_ and output_name_, whose initializers read it: members are initialized
  // in the order of their declaration, not in that of the constructor's list.
  const bool to_stdout_;
  const std::filesystem::path output_;
  const std::string output_name_;  // as messages name it
  const bool tell_;                // what was decided is said: on a terminal, or with --verbose

  UniqueFile input_file_;
  // The stream that is read, whether borrowed from the caller (standard input) or owned by
  // input_file_; InputKind tells the two apart by input_file_ being null.
  std::FILE* input_ = nullptr;
  InputIdentity input_identity_;
  UniqueFile output_stream_file_;  // a FIFO or device opened by its name
  // The switch between the two ways of writing, set by OpenOutput: StartPart, CommitParts and
  // ConvertWorkbookInput stage a file exactly when this is null.
  std::FILE* output_stream_ = nullptr;  // where a stream output goes; null for a file
  std::set<std::int32_t> text_columns_;  // 1-based: --text-columns, names resolved
  ColumnTypes column_types_;
  // Empty for standard input and where the size could not be read; only the progress line uses it.
  std::optional<std::uint64_t> input_size_;
  std::vector<KeptRecord> sample_;
  std::optional<KeptRecord> header_;
  std::vector<CsvField> kept_fields_;    // the fields of a sample record being written
  std::vector<CsvField> header_fields_;  // apart: a new part writes the header in the middle of a record
  // Must be complete, column widths included, before StartPart, which builds each part's writer
  // from it.
  SheetPresentation presentation_;
  // Held by pointer, so a Part stays at its address while the vector grows. Finished parts stay
  // here, closed but not yet in place, until CommitParts.
  std::vector<std::unique_ptr<Part>> parts_;
  // Records finished so far, the header among them. The record being written is therefore number
  // records_ + 1 in messages.
  std::uint64_t records_ = 0;
  std::uint64_t bytes_read_ = 0;
  char delimiter_ = ',';
  bool separator_line_ = false;  // the input starts with "sep=X"
};

bool Conversion::OpenInput() {
  if (options_.input == kStandardStream) {
    input_ = streams_.in;
    // The identity is a stream here and a path below; ExamineOutput gets it along with each
    // destination it is asked about.
    input_identity_.stream = input_;
    UseBinaryMode(input_);
    return true;
  }
  OpenedFile opened = OpenForReading(options_.input);
  if (!opened.file) {
    diagnostics_.FileError(options_.input, "cannot open the input: " + opened.error.message());
    return false;
  }
  input_file_ = std::move(opened.file);
  input_ = input_file_.get();
  input_identity_.path = PathOfUtf8(options_.input);
  std::error_code failure;
  // The overload with an error code does not throw. An input without a size, as a FIFO may be, is
  // still converted.
  const std::uintmax_t size = std::filesystem::file_size(PathOfUtf8(options_.input), failure);
  if (!failure) input_size_ = size;
  return true;
}

// Returns an exit status, not a bool, because a refusal can be a failure or a usage error. For an
// ordinary file nothing is opened yet: output_stream_ stays null, and StartPart or
// ConvertWorkbookInput stages the file later.
int Conversion::OpenOutput() {
  if (to_stdout_) {
    output_stream_ = streams_.out;
  } else {
    const OutputTarget target = ExamineOutput(output_, input_identity_, streams_.out);
    if (!target.refusal.empty()) {
      diagnostics_.FileError(options_.output, target.refusal);
      return kExitFailure;
    }
    if (target.kind == OutputTarget::Kind::kFile) {
      WarnOfTheOutputName();
      return kExitSuccess;
    }
    // StartPart opens each part on output_stream_ when there is one, so several parts would run
    // into each other in a single stream.
    if (options_.split) {
      diagnostics_.FileError(options_.output, "--split writes several files: OUTPUT must name a file, "
                                              "not a FIFO, a device or standard output");
      return kExitUsage;
    }
    // Here the name leads to standard output itself, so its open stream is used rather than a
    // second one on the same target.
    if (target.kind == OutputTarget::Kind::kStandardOutput) {
      output_stream_ = streams_.out;
    } else {
      OpenedFile opened = OpenStreamForWriting(options_.output);
      if (!opened.file) {
        diagnostics_.FileError(options_.output, "cannot open for writing: " + opened.error.message());
        return kExitFailure;
      }
      output_stream_file_ = std::move(opened.file);
      output_stream_ = output_stream_file_.get();
    }
  }
  // A spreadsheet's bytes would only garble a terminal.
  if (output_stream_ == streams_.out ? streams_.out_is_terminal : IsTerminal(output_stream_)) {
    diagnostics_.Error((output_stream_ == streams_.out ? std::string("standard output") : options_.output) +
                       " is a terminal: name an OUTPUT file or redirect the output");
    return kExitUsage;
  }
  return kExitSuccess;
}

// Tries in turn the option, the sample of the input, and a fallback that follows the input's name:
// a tab for .tsv and .tab, a comma for the rest.
char Conversion::ChooseDelimiter(InputDecoder& decoder) {
  if (options_.delimiter) return *options_.delimiter;
  const char fallback = EndsWithTabExtension(options_.input) ? '\t' : ',';
  const std::string_view sample = decoder.Peek();
  // With a decimal comma, commas are inside numbers: another candidate wins when there is one.
  const char detected = DetectDelimiter(sample, decoder.input_exhausted(), '\0',
                                        options_.inference.decimal_comma ? "\t;|" : ",\t;|");
  // The first try has '\0' as its fallback, which is no candidate, so "nothing found" can be told
  // from a real delimiter. Only then does the second try run, with the name's fallback.
  if (detected != '\0') return detected;
  return DetectDelimiter(sample, decoder.input_exhausted(), fallback);
}

// Used both for estimating widths and for writing, so a cell is measured as the kind it is written
// as. It relies on ResolveTextColumnNames and DecideColumnTypes having run; before them no column
// counts as text by name or by sample.
InferredValue Conversion::Classify(const CsvField& field, std::size_t column, bool header) const {
  // Tested first, so an empty field stays empty in a text column and in the header too, instead of
  // becoming an empty text.
  if (field.text.empty()) return {InferredValue::Kind::kEmpty, 0};
  // `column` counts from 0 and text_columns_ from 1: the third field has column 2 and is looked up
  // as 3.
  if (header || !options_.infer || text_columns_.contains(static_cast<std::int32_t>(column + 1)) ||
      column_types_.IsText(column)) {
    return {InferredValue::Kind::kText, 0};
  }
  return InferValue(field.text, options_.inference);
}

// A position only where the text is at fault; a read the system refused is the file's.
int Conversion::ReadingFailed(const CsvError& error) {
  if (error.in_the_text) {
    diagnostics_.Error(error.position, error.message);
  } else {
    diagnostics_.FileError(options_.input == kStandardStream ? "<stdin>" : options_.input, error.message);
  }
  return kExitFailure;
}

// Excel's "sep=;" line names the delimiter and is no row; --delimiter still wins.
void Conversion::SkipSeparatorLine(InputDecoder& decoder) {
  const std::optional<SeparatorLine> line = FindSeparatorLine(decoder.Peek(), decoder.input_exhausted());
  if (!line) return;
  // Taken off before the reader is built, so the line is neither a record nor part of the width
  // sample. ConvertRecords makes up for it by counting lines from 2.
  decoder.SkipPeeked(line->bytes);
  separator_line_ = true;
  if (!options_.delimiter) {
    delimiter_ = line->delimiter;
  } else if (*options_.delimiter != line->delimiter) {
    diagnostics_.Warning(std::string("the first line names the delimiter '") + line->delimiter +
                         "', but --delimiter gives '" + *options_.delimiter + "': the fields are split at --delimiter's");
  }
}

// The file is an .xls whatever its name: a name that says otherwise misleads
// the programs that go by it (an .xlsx is opened as Office Open XML and
// refused).
void Conversion::WarnOfTheOutputName() {
  const std::string extension = output_.extension().string();
  std::string lower = extension;
  // Folded for the comparison only; the message below quotes the extension as it was typed.
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == ".xls") return;
  diagnostics_.FileError(options_.output, "warning: the file written is an .xls (" +
                                              std::string(options_.format == FileFormat::kBiff2 ? "Excel 2.x" : "Excel 97-2003") +
                                              ") file, but its name " +
                                              (extension.empty() ? std::string("has no extension") : "ends in " + extension) +
                                              ": programs that go by the name may not open it (name it .xls)");
}

bool Conversion::ResolveTextColumnNames() {
  // Starts from the columns given by number; names add to them. Needs header_ to be set: without a
  // header record, as with an empty input, the first name given already fails as not found.
  text_columns_ = options_.text_columns;
  if (options_.text_column_names.empty()) return true;
  std::vector<CsvField> fields;
  if (header_) header_->Fields(fields);
  // A name that several columns have keeps them all.
  for (const std::string& name : options_.text_column_names) {
    bool found = false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      // A name matches the header field as it stands or without the spaces around it, so "zip"
      // finds " zip "; capitals count.
      if (fields[k].text != name && Trimmed(fields[k].text) != name) continue;
      text_columns_.insert(static_cast<std::int32_t>(k + 1));
      found = true;
    }
    if (!found) {
      diagnostics_.Error("--text-columns: no column of the header row is named '" + name + "'");
      return false;
    }
  }
  return true;
}

void Conversion::DecideColumnTypes() {
  // Without inference Classify makes every field that is not empty a text, so there is nothing to
  // decide.
  if (!options_.infer) return;
  if (header_) {
    std::vector<std::string> names;
    // The names are copied into strings, because kept_fields_ is filled anew with the sample
    // records just below.
    for (const CsvField& field : header_->Fields(kept_fields_)) names.emplace_back(field.text);
    column_types_.SetNames(std::move(names));
  }
  const std::size_t columns = static_cast<std::size_t>(limits_.columns);
  // The header is left out, or its words would count as texts in columns of numbers. The row
  // passed on is k + 1: with a header, the first data record has k = 1 and is row 2.
  for (std::size_t k = header_ ? 1 : 0; k < sample_.size(); ++k) {
    const std::vector<CsvField>& fields = sample_[k].Fields(kept_fields_);
    for (std::size_t c = 0; c < fields.size() && c < columns; ++c) {
      // Columns the user made texts are not observed, so they bring no notes and do not supply the
      // example numbers for the warning below.
      if (!text_columns_.contains(static_cast<std::int32_t>(c + 1))) column_types_.Observe(c, fields[c].text, k + 1);
    }
  }
  column_types_.Decide();
  if (tell_) {
    for (const std::string& line : column_types_.TextColumnLines()) diagnostics_.Note(line);
  }
  // A ';' file of numbers with a decimal comma, read without --decimal-comma:
  // its numbers stay texts, and 1.000 would be read as 1.
  const std::optional<FieldExample>& comma = column_types_.other_locale_number();
  // All three conditions are needed: in a file split at commas, for instance, a comma inside a
  // number says nothing about the file's locale as a whole.
  if (delimiter_ == ';' && !options_.inference.decimal_comma && comma) {
    std::string message = "the fields are separated by ';' and numbers such as " + comma->text + " (row " +
                          std::to_string(comma->row) + ") have a decimal comma";
    if (const std::optional<FieldExample>& dot = column_types_.dotted_number()) {
      message += ", while numbers such as " + dot->text + " (row " + std::to_string(dot->row) +
                 ") are read with a decimal point";
    }
    diagnostics_.Warning(message + ": if ',' is the decimal mark, convert with --decimal-comma");
  }
}

// Runs after DecideColumnTypes, as Classify asks for the decided types. Fields past the format's
// last column are left out, since no cell can hold them.
void Conversion::EstimateWidths() {
  ColumnWidths widths;
  bool header = options_.header;
  for (const KeptRecord& record : sample_) {
    const std::vector<CsvField>& fields = record.Fields(kept_fields_);
    for (std::size_t k = 0; k < fields.size() && k < static_cast<std::size_t>(limits_.columns); ++k) {
      const InferredValue value = Classify(fields[k], k, header);
      // The header counts as bold, a tenth wider: "Amount" gives 66 tenths and so a width of 8
      // with the margin, the same as a whole number of 7 digits.
      widths.Observe(k, DisplayedLength(fields[k].text, value.kind), header);
    }
    // Only the first record can be the header.
    header = false;
  }
  presentation_.column_widths = widths.Widths();
}

// Used for the first part and again by WriteRecord for each further one under --split. It adds the
// part, opens its writer and writes the header, so on success the next data record can follow at
// once.
bool Conversion::StartPart() {
  parts_.push_back(std::make_unique<Part>(presentation_));
  Part& part = *parts_.back();
  std::optional<WriterFailure> failure;
  if (output_stream_) {
    failure = part.writer->Open(output_stream_);
  } else {
    // Staged for OUTPUT whichever part it is: whether the first becomes OUTPUT or OUTPUT-1 is
    // known only at the end, when CommitParts counts the parts.
    part.staged.emplace(output_);
    if (const std::error_code& error = part.staged->error()) {
      diagnostics_.FileError(options_.output, "cannot create a file in the folder of the output: " + error.message());
      return false;
    }
    failure = part.writer->Open(part.staged->file(), Utf8Name(output_));
  }
  if (failure) {
    // The name of the writer's call that failed is matched to the option behind it, so that the
    // user reads of --title or --password and not of a call. A call without such an option is
    // named as it is.
    const std::string call(failure->call);
    const std::string cause = part.writer->Describe(failure->code);
    std::string message;
    if (call == "CreateFile") {
      message = "cannot write the file: " + cause;
    } else if (call == "SetFilePassword") {
      message = "--password is refused by the writer: " + cause +
                (options_.format == FileFormat::kBiff2 ? "; a BIFF2 password has 1 to 15 Windows-1252 characters" : "");
    } else if (call == "SetHeader" || call == "SetFooter" || call == "SetPageSetup") {
      const std::string option = call == "SetHeader" ? "--title" : call == "SetFooter" ? "--footer" : "--title or --footer";
      message = option + " is refused by the writer: " + cause + "; a page header or footer holds at most 255 characters";
    } else {
      message = call + " failed: " + cause;
    }
    diagnostics_.FileError(output_name_, message);
    return false;
  }
  return WriteHeader();
}

// A new part or sheet starts with the header row.
bool Conversion::WriteHeader() {
  // header_fields_ and not kept_fields_: WriteRecord may be holding a span over kept_fields_ when
  // it starts a new sheet or part, and refilling that vector would change the record under it.
  if (header_) return WriteRecord(header_->Fields(header_fields_), header_->position(), true);
  return true;
}

bool Conversion::NextSheet() {
  Part& part = *parts_.back();
  if (const std::optional<WriterFailure> failure = part.writer->NextSheet()) {
    diagnostics_.FileError(output_name_, std::string(failure->call) + " failed: " + part.writer->Describe(failure->code));
    return false;
  }
  // Set back before the header is written; with the old count WriteRecord would find the sheet
  // full and ask for another one without end.
  part.rows = 0;
  return WriteHeader();
}

// Only closes the writer. The staged file stays in parts_, so a failure in a later part still
// leaves every destination as it was.
bool Conversion::FinishPart() {
  Part& part = *parts_.back();
  if (const std::optional<WriterFailure> failure = part.writer->Close()) {
    diagnostics_.FileError(output_name_, "cannot write the file: " + part.writer->Describe(failure->code));
    return false;
  }
  return true;
}

// Always returns false, so that a caller can report and give up in one return statement.
bool Conversion::CellFailed(const CsvField& field, std::int16_t code) {
  const SheetWriter& writer = *parts_.back()->writer;
  // A failed write to the file (a full disk, a reader gone) is the output's, not the cell's.
  if (writer.failed_in_the_system()) {
    diagnostics_.FileError(output_name_, "cannot write the file: " + writer.Describe(code));
  } else {
    diagnostics_.Error(field.position, "the cell could not be written: " + writer.Describe(code));
  }
  return false;
}

// The checks go from length to content: a text too long is refused or cut first, and the NUL and
// code page warnings then speak only of what is really written.
bool Conversion::WriteText(std::int32_t row, std::int32_t column, const CsvField& field, bool bold) {
  std::string_view text = field.text;
  // A text has no more characters or UTF-16 code units than UTF-8 bytes: only a longer one is counted.
  const std::size_t length = text.size() > limits_.cell_text ? CellTextLength(text, limits_) : text.size();
  if (length > limits_.cell_text) {
    const std::string_view units = limits_.counts_utf16_units ? "UTF-16 code units" : "characters";
    const std::string sizes =
        (field.clipped ? "a text of more than " : "a text of ") + std::to_string(length) + " " + std::string(units);
    if (!options_.truncate) {
      diagnostics_.Error(field.position, sizes + " is longer than the " + std::to_string(limits_.cell_text) +
                                             " a cell of " + std::string(limits_.sheet_name) +
                                             " holds (--truncate cuts such texts)");
      return false;
    }
    // `text` is still a front of field.text after the cut, so the offsets found below also hold in
    // the field, as PositionInField needs them.
    text = CutToCellLength(text, limits_);
    diagnostics_.Warning(WarningKind::kTruncated, field.position,
                         sizes + " cut to " + std::to_string(limits_.cell_text));
  }
  // Only the first NUL of a field is reported.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    diagnostics_.Warning(WarningKind::kNulByte, PositionInField(field, nul),
                         "a NUL byte in a field, kept in the cell; many programs end the text there");
  }
  if (limits_.windows_1252_only) {
    ForEachNonWindows1252(text, [&](char32_t c, std::size_t offset) {
      diagnostics_.Warning(WarningKind::kNotInCodePage, PositionInField(field, offset),
                           "character " + CodePoint(c) + " is not in Windows-1252, the code page of a BIFF2 file; "
                           "written as '?' (--format=biff8 keeps it)");
    });
  }
  if (const std::int16_t e = parts_.back()->writer->WriteText(row, column, text, bold)) return CellFailed(field, e);
  return true;
}

bool Conversion::WriteRecord(std::span<const CsvField> fields, TextPosition position, bool header) {
  // Checked before writing, so a sheet may be filled to its last row, and a new one is started
  // only when another record really comes.
  if (parts_.back()->rows == limits_.rows) {
    if (options_.sheets) {
      if (!NextSheet()) return false;
    } else if (options_.split) {
      // StartPart writes the header by calling WriteRecord again. The new part has no rows by
      // then, so that inner call goes straight on to writing.
      if (!FinishPart() || !StartPart()) return false;
    } else {
      diagnostics_.Error(position, "row " + std::to_string(records_ + 1) + " is beyond the " +
                                       std::to_string(limits_.rows) + " rows of " + std::string(limits_.sheet_name) +
                                       (options_.format == FileFormat::kBiff8
                                            ? " (--sheets goes on to further sheets, --split writes several files)"
                                            : " (--split writes several files)"));
      return false;
    }
  }
  // Looked up only now: under --split the last part may have changed just above. The row is
  // counted up first because rows are numbered from 1, and an empty record takes up its row as
  // well.
  Part& part = *parts_.back();
  const std::int32_t row = ++part.rows;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const CsvField& field = fields[k];
    // Stands before the column check, so empty fields past the last column pass, while a single
    // filled one there ends the conversion.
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
      // Header words are kept out of the count, or each column of numbers would report its own
      // title as a stray text.
      if (!header) column_types_.NoteText(k, field.text, records_ + 1);
      if (!WriteText(row, column, field, header)) return false;
    } else if (const std::int16_t e = part.writer->WriteInferred(row, column, value)) {
      return CellFailed(field, e);
    }
  }
  return true;
}

bool Conversion::CommitParts() {
  if (output_stream_) return true;  // written as it went
  std::vector<std::filesystem::path> destinations;
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    // With one part the file gets OUTPUT's own name, even under --split; with three, all of them
    // are numbered, OUTPUT-1 to OUTPUT-3.
    destinations.push_back(parts_.size() == 1 ? output_ : PartPath(output_, k + 1));
  }
  // Every part is checked before the first is put in place: a refusal leaves all as it was.
  for (std::size_t k = 1; parts_.size() > 1 && k <= destinations.size(); ++k) {
    const OutputTarget target = ExamineOutput(destinations[k - 1], input_identity_, nullptr);
    if (!target.refusal.empty() || target.kind != OutputTarget::Kind::kFile) {
      diagnostics_.FileError(Utf8Name(destinations[k - 1]),
                             target.refusal.empty() ? "is a FIFO or a device: --split writes files only" : target.refusal);
      return false;
    }
  }
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    // The parts go in place in order and the first failure ends the loop, so the ones before it
    // are then already in place.
    if (const std::error_code failure = parts_[k]->staged->Commit(destinations[k])) {
      diagnostics_.FileError(Utf8Name(destinations[k]), "cannot put the file in place: " + failure.message());
      return false;
    }
    if (options_.split) {
      const std::int32_t rows = parts_[k]->rows;
      diagnostics_.Error("wrote " + Utf8Name(destinations[k]) + " (" + std::to_string(rows) + (rows == 1 ? " row)" : " rows)"));
    }
  }
  if (options_.split) WarnOfAStalePart();
  return true;
}

// The parts of an earlier, longer conversion to the same OUTPUT are not this
// run's: said, and left alone.
void Conversion::WarnOfAStalePart() {
  // The first number this run did not use: after three parts it is OUTPUT-4, and after a single
  // part, which is named OUTPUT, it is OUTPUT-1. Only this one name is looked up.
  const std::filesystem::path next = PartPath(output_, parts_.size() == 1 ? 1 : parts_.size() + 1);
  std::error_code ignored;
  // symlink_status does not follow links, so a link that leads nowhere is noticed as well.
  if (!std::filesystem::exists(std::filesystem::symlink_status(next, ignored))) return;
  diagnostics_.Error("warning: " + Utf8Name(next) + " was not written by this conversion: it is left from an earlier "
                     "one, and is not part of this result");
}

// What a regular input file is by its first bytes: "zip" for a zip archive,
// "xls" for a compound file, "" for text. A pipe is text: its bytes cannot be
// read twice.
std::string_view Conversion::InputKind() {
  std::error_code failure;
  // Standard input has no input_file_, and a FIFO opened by its name is no regular file; neither
  // has a byte taken from it here.
  if (!input_file_ || !std::filesystem::is_regular_file(PathOfUtf8(options_.input), failure)) return "";
  std::array<char, 8> start{};
  const std::size_t got = std::fread(start.data(), 1, start.size(), input_);
  // Whoever reads next must find the file at its first byte. The rewind also clears the
  // end-of-file mark that a file shorter than 8 bytes leaves.
  std::rewind(input_);
  const std::string_view bytes(start.data(), got);
  if (xlsx::LooksLikeZip(bytes)) return "zip";
  // The length is given because the comparison must cover exactly 8 bytes; a shorter file cannot
  // match.
  if (bytes == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return "xls";
  return "";
}

// An .xlsx or .ods workbook's sheets into a BIFF8 workbook. Its package is read
// before the output is touched, so an input that is no workbook leaves
// nothing behind.
int Conversion::ConvertWorkbookInput() {
  std::unique_ptr<xlsx::SpreadsheetInput> workbook;
  try {
    workbook = xlsx::OpenSpreadsheet(input_);
  } catch (const xlsx::InputError& error) {
    diagnostics_.FileError(input_name(), error.what());
    return kExitFailure;
  }
  const std::string kind(workbook->kind());
  // Options are checked as soon as the package is known to be a workbook and before OpenOutput, so
  // a usage error touches no output.
  std::optional<std::string> option = CsvOnlyOption(options_);
  if (!option && options_.sheets && !workbook->continues_sheets()) option = "--sheets";
  if (option) {
    diagnostics_.Error(*option + " applies to CSV input, and " + input_name() + " is " + kind);
    return kExitUsage;
  }
  if (options_.format == FileFormat::kBiff2) {
    diagnostics_.Error(kind + " converts to --format=biff8: a BIFF2 file holds one sheet and no styles of its own");
    return kExitUsage;
  }
  try {
    if (const std::optional<std::string> unknown = workbook->UnknownSheet(options_.sheet_names)) {
      diagnostics_.Error(*unknown);
      return kExitUsage;
    }
  } catch (const xlsx::InputError& error) {
    diagnostics_.FileError(input_name(), error.what());
    return kExitFailure;
  }
  if (const int status = OpenOutput(); status != kExitSuccess) return status;
  // The order of these three declarations matters: locals go in reverse, so the book goes first,
  // then the files it writes through, and the staged file last.
  std::optional<StagedOutput> staged;
  std::shared_ptr<WriterFiles> files;
  if (output_stream_) {
    files = std::make_shared<WriterFiles>(output_stream_);
  } else {
    staged.emplace(output_);
    if (const std::error_code& error = staged->error()) {
      diagnostics_.FileError(options_.output, "cannot create a file in the folder of the output: " + error.message());
      return kExitFailure;
    }
    files = std::make_shared<WriterFiles>(staged->file(), Utf8Name(output_));
  }
  const std::string path(WriterFiles::kOutputName);
  Workbook book;  // after the files it writes through, so that it lets go of them first
  // Looks for the most telling cause: the system's own error if the files recorded one, then the
  // book's file error, and last the general message for the status. Returns the exit status, for
  // use in a return statement.
  const auto failed = [&](Status status) {
    const std::error_code system = files->failure();
    const std::string cause = system ? system.message()
                              : status == Status::kFileError ? std::string(error::Description(book.file_error()))
                                                             : std::string(Message(status));
    diagnostics_.FileError(output_name_, "cannot write the file: " + cause);
    return kExitFailure;
  };
  if (const Status status = book.Open(*files, path); status != Status::kOk) return failed(status);
  xlsx::ConversionSettings settings;
  settings.sheets = options_.sheet_names;
  settings.truncate = options_.truncate;
  settings.continue_sheets = options_.sheets;
  settings.title = options_.title;
  settings.footer = options_.footer;
  settings.protect = options_.protect;
  try {
    // The package may still prove damaged here, with the output already begun. Each handler
    // returns before Commit, so a staged output is never put in place half written.
    workbook->WriteInto(book, settings, diagnostics_);
  } catch (const xlsx::InputError& error) {
    diagnostics_.FileError(input_name(), error.what());
    return kExitFailure;
  } catch (const xlsx::OutputFailure& failure) {
    return failed(failure.status);
  } catch (const std::bad_alloc&) {
    return failed(Status::kOutOfMemory);
  } catch (const std::system_error& error) {  // the thread that inflates a part could not start
    diagnostics_.FileError(input_name(), std::string("cannot read the workbook: ") + error.what());
    return kExitFailure;
  }
  // The book is closed before the commit, and a failing Close counts as a failed conversion, so
  // only a completely written file takes OUTPUT's place.
  if (const Status status = book.Close(); status != Status::kOk) return failed(status);
  if (staged) {
    if (const std::error_code failure = staged->Commit(output_)) {
      diagnostics_.FileError(options_.output, "cannot put the file in place: " + failure.message());
      return kExitFailure;
    }
  }
  return kExitSuccess;
}

int Conversion::Run() {
  if (!OpenInput()) return kExitFailure;
  // Decided before the output is opened, so that an input that is already an .xls, or a --sheet
  // given for CSV, ends the run with the output untouched.
  const std::string_view kind = InputKind();
  if (kind == "zip") return ConvertWorkbookInput();
  if (kind == "xls") {
    diagnostics_.FileError(input_name(), "the input is already an .xls (an Excel 97-2003 compound file): nothing to convert");
    return kExitFailure;
  }
  if (!options_.sheet_names.empty()) {
    diagnostics_.Error("--sheet chooses sheets of an .xlsx workbook, and " + input_name() + " is CSV");
    return kExitUsage;
  }
  if (const int status = OpenOutput(); status != kExitSuccess) return status;
  presentation_.format = options_.format;
  presentation_.title = options_.title;
  presentation_.footer = options_.footer;
  presentation_.password = options_.password;
  presentation_.protect = options_.protect;
  presentation_.workbook = WritesAWorkbook(options_);
  presentation_.sheet_name = options_.sheet_name;
  presentation_.freeze_header = options_.freeze_header;
  presentation_.autofilter = options_.autofilter;

  ProgressLine progress(streams_.err, streams_.err_is_terminal && !options_.quiet, input_size_);
  // The diagnostics hold a plain pointer to this local object from here on, so it is taken back
  // below, before the object goes. Nothing in between may return early.
  diagnostics_.set_progress(&progress);
  const int status = ConvertRecords(progress);
  // Finished on failure as well as success, with the counts reached so far, and before the summary
  // of the warnings is printed.
  progress.Finish(bytes_read_, records_);
  diagnostics_.set_progress(nullptr);
  diagnostics_.SummarizeWarnings();
  return status;
}

// Works in three stages: settle the encoding and the delimiter from the start of the text, hold a
// sample and decide the types and widths from it, then write the sample and stream the rest.
int Conversion::ConvertRecords(ProgressLine& progress) {
  FileByteSource source(input_);
  InputDecoder decoder(source, options_.encoding);
  // Run has already sent zip files elsewhere, so this finds only those that came through a pipe, a
  // FIFO or standard input, which InputKind takes for text.
  if (xlsx::LooksLikeZip(decoder.Peek())) {
    // A zip archive's directory is at its end: it is read from a file, not from a stream.
    diagnostics_.FileError(options_.input == kStandardStream ? "<stdin>" : options_.input,
                           "a zip archive (an .xlsx workbook?) is read from a file, not from a pipe or standard "
                           "input: save it to a file and name that");
    return kExitFailure;
  }
  SkipSeparatorLine(decoder);
  if (!separator_line_) delimiter_ = ChooseDelimiter(decoder);
  if (tell_ && decoder.utf16_by_zeros()) {
    diagnostics_.Note("read as " + std::string(EncodingName(decoder.encoding())) +
                      ": it has no byte-order mark, but the zero bytes of UTF-16 text");
  }
  CsvReader::Limits reading;
  // With --truncate a long text is cut and the conversion goes on, so the reader must go on past
  // it; without it such a field ends the conversion anyway.
  reading.stop_at_long_field = !options_.truncate;
  reading.max_fields = static_cast<std::size_t>(limits_.columns);
  reading.max_line_fields = kMaxLineFields;
  CsvReader reader(decoder, delimiter_, reading);
  // The "sep=" line was taken off ahead of the reader, which would otherwise name each line one
  // too low.
  if (separator_line_) reader.CountLinesFrom(2);

  // The width sample: the first rows, held until the widths are known.
  std::size_t sample_bytes = 0;
  bool more = true;
  // Next is called last in the condition, so no record is read and then dropped when a limit is
  // reached. `more` becomes false only when the reader has nothing further; a full sample leaves
  // it true. The byte limit is tested between records, so the record that crosses it is still
  // kept.
  while (sample_.size() < kWidthSampleRows && sample_bytes < kWidthSampleBytes && (more = reader.Next())) {
    sample_.emplace_back(reader);
    sample_bytes += sample_.back().bytes();
  }
  // Reported before StartPart, so an error within the sample comes before any file is staged.
  if (reader.error()) return ReadingFailed(*reader.error());
  // A copy, because the sample is released below while each later sheet or part still needs the
  // header.
  if (options_.header && !sample_.empty()) header_ = sample_.front();
  if (!ResolveTextColumnNames()) return kExitUsage;
  // The order is fixed: names first, as columns chosen by the user are not sampled, then the
  // types, then the widths, which depend on both.
  DecideColumnTypes();
  EstimateWidths();

  if (!StartPart()) return kExitFailure;
  for (const KeptRecord& record : sample_) {
    // The header is skipped but still counted, so the first data record is number 2 in messages,
    // as in the input.
    const bool header = options_.header && records_ == 0;
    // The first part writes the header itself when it starts.
    if (!header && !WriteRecord(record.Fields(kept_fields_), record.position(), false)) return kExitFailure;
    ++records_;
  }
  // clear alone keeps the vector's memory; with shrink_to_fit it is normally given back before the
  // long part of the run.
  sample_.clear();
  sample_.shrink_to_fit();

  // When the sample took in the whole input, `more` is false and the reader is not asked again.
  while (more && reader.Next()) {
    if (!WriteRecord(reader.fields(), reader.record_position(), false)) return kExitFailure;
    ++records_;
    bytes_read_ = decoder.bytes_read();
    progress.Update(bytes_read_, records_);
  }
  bytes_read_ = decoder.bytes_read();
  // Next returns false both at the end and on an error, so the two are told apart here. This comes
  // before CommitParts: a text that breaks off in the middle puts no file in place.
  if (reader.error()) return ReadingFailed(*reader.error());
  if (!FinishPart() || !CommitParts()) return kExitFailure;
  // An empty input is a success: StartPart has already made a sheet, and with no header_ nothing
  // was written into it.
  if (records_ == 0) diagnostics_.Note("the input holds no rows: " + output_name_ + " has one empty sheet");
  // Known only now, since a stray text can turn up in the last record. The lines are given only
  // when the conversion succeeded.
  for (const std::string& line : column_types_.StrayTextLines()) diagnostics_.Warning(line);
  return kExitSuccess;
}

}  // namespace

int Convert(const Options& options, const Streams& streams) {
  // The diagnostics are declared first and so outlive the Conversion, which holds a reference to
  // them and lasts only for the next statement.
  Diagnostics diagnostics(streams.err, options.input == kStandardStream ? "<stdin>" : options.input);
  return Conversion(options, streams, diagnostics).Run();
}

// Help and the version go to the output stream and succeed; a usage error goes to the error stream
// with its own exit status, so it cannot mix with redirected output.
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
    // The one action that leaves the switch, on to Convert with the parsed options.
    case ParsedCommandLine::Action::kConvert: break;
  }
  return Convert(parsed.options, streams);
}

}  // namespace folharo::convert
