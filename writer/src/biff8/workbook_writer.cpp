/*
 * Carries the calls for a one-sheet workbook over to a Book and turns its Status results into
 * numeric error codes. Open makes the Book, registers the number formats and adds the sheet; the
 * cell and setting calls then reach it through OnBook, and a successful Close releases it. A null
 * book_ means that no file is open. Cell attributes are translated to XF numbers through
 * attribute_sets_ and xf_of_set_, which belong to the current Book and start afresh with a new
 * one.
 */
#include "biff8/workbook_writer.hpp"

#include <algorithm>

#include "biff8/format_map.hpp"
#include "biff8/records.hpp"
#include "common/exception_trap.hpp"
#include "common/format_table.hpp"
#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

constexpr std::uint16_t kLowestRowHeight = 2, kHighestRowHeight = 8192;  // twips
constexpr std::uint16_t kLowestFontHeight = 20, kHighestFontHeight = 8180;
constexpr std::size_t kMaxFontName = 255;  // what clsExcelFile lets through; FONT holds a short string
constexpr std::string_view kSheetName = "Sheet1";

// The row height methods deal with negative values before they come here, but SetFont does not, so
// a negative font height ends up as 20 twips.
std::uint16_t ClampedHeight(std::int16_t twips, std::uint16_t lowest, std::uint16_t highest) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(twips, lowest, highest));
}

}  // namespace

std::int16_t WorkbookWriter::CodeOfFailure(Status status) const {
  switch (status) {
    case Status::kOk: return 0;
    case Status::kNotOpen: return error::kBadFileNumber;
    // The Book knows which file error occurred; without one, a general device error is given.
    case Status::kFileError: return book_ ? book_->file_error() : error::kDeviceIo;
    case Status::kOutOfMemory: return error::kOutOfMemory;
    case Status::kInvalidArgument: return error::kInvalidCall;
    // Statuses such as kTooManyStyles and kInvalidText end up here.
    default: return error::kOverflow;  // what the format cannot hold
  }
}

// The checks run in order: no Book gives kBadFileNumber, and an earlier failure gives its own code
// without running the operation. A Status returned by the operation is translated but not recorded
// here.
template <typename Operation>
std::int16_t WorkbookWriter::OnBook(Operation&& operation) noexcept {
  if (!book_) return error::kBadFileNumber;
  if (book_->failure() != Status::kOk) return CodeOf(book_->failure());
  return Trapped([&] { return CodeOf(operation(*book_)); },
                 [&](std::int16_t code) {
                   // Marking the Book as failed makes later calls stop at the check above, since
                   // an exception may have left an operation half done.
                   book_->Fail(code);
                   return code;
                 });
}

std::int16_t WorkbookWriter::Open(FileSystem& files, const std::string& path) {
  // The old Book is released before the new file is opened, so it is gone even when opening fails.
  book_.reset();
  OpenResult output = files.OpenReplacing(path);
  // A result without a file counts as a failure even if it carries no error.
  if (output.error != 0 || !output.file) return output.error != 0 ? output.error : error::kPathFileAccess;
  return Open(std::move(output.file), files, path);
}

std::int16_t WorkbookWriter::Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near) {
  book_.reset();
  // The remembered sets lead to XF numbers in the previous Book's style table, which mean nothing
  // in the new one.
  attribute_sets_.Clear();
  last_attributes_ = CellAttributes{0, 0, 0, 1};
  if (const std::int16_t e = Book::Open(std::move(output), files, scratch_near, book_)) return e;
  // The format table's texts that have no built-in of their own, numbered as FormatIndexOf gives them.
  for (std::size_t position = 0; position < kBuiltInFormats.size(); ++position) {
    // Formats below kFirstUserFormat are known to the reader by number, so just the others are
    // registered, under the numbers that the XF records will refer to.
    if (kFormatIndex[position] >= kFirstUserFormat) {
      book_->styles().AddNumberedFormat(kFormatIndex[position], kBuiltInFormats[position]);
    }
  }
  const std::int16_t e = CodeOf(book_->AddSheet(kSheetName));
  // Without its sheet the Book is of no use; once it is dropped, later calls report
  // kBadFileNumber.
  if (e != 0) book_.reset();
  return e;
}

// Equal attributes share one XF. A new set gets its record added to the Book, and the number is
// stored in xf_of_set_ under the set's index, where later cells with the same attributes find it.
Status WorkbookWriter::NewCellXf(CellAttributes attributes, std::uint16_t& xf) {
  const std::optional<CellStyles::Style> set = attribute_sets_.Find(attributes);
  if (!set) return Status::kTooManyStyles;
  if (set->is_new) {
    const CellAttributes a = attribute_sets_.At(set->index);
    const Xf record = Xf::Cell(a.hidden_locked, a.format_and_font, a.alignment, FormatIndexOf(a.format_and_font));
    if (const Status s = book_->styles().AddXf(record, xf_of_set_[set->index]); s != Status::kOk) return s;
  }
  xf = xf_of_set_[set->index];
  // The pair is remembered after the lookup has succeeded, so last_xf_ belongs to
  // last_attributes_.
  last_attributes_ = attributes;
  last_xf_ = xf;
  return Status::kOk;
}

std::int16_t WorkbookWriter::Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                     std::int16_t value) noexcept {
  return OnBook([&](Book& b) {
    std::uint16_t xf = 0;
    // The XF is settled first, so a full style table refuses the cell before the Book sees it.
    if (const Status s = CellXf(attributes, xf); s != Status::kOk) return s;
    return b.Integer(row, column, value, xf);
  });
}

std::int16_t WorkbookWriter::Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                    double value) noexcept {
  return OnBook([&](Book& b) {
    std::uint16_t xf = 0;
    if (const Status s = CellXf(attributes, xf); s != Status::kOk) return s;
    return b.Number(row, column, value, xf);
  });
}

std::int16_t WorkbookWriter::Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                                  std::string_view utf8) noexcept {
  return OnBook([&](Book& b) {
    // The text is checked before its attributes can add an XF for a cell that is refused.
    if (const Status s = b.CheckText(utf8); s != Status::kOk) return s;
    std::uint16_t xf = 0;
    if (const Status s = CellXf(attributes, xf); s != Status::kOk) return s;
    // The text passed CheckText above, and this call relies on that.
    return b.CheckedText(row, column, utf8, xf);
  });
}

std::int16_t WorkbookWriter::SetMargin(std::int16_t margin, double inches) noexcept {
  return OnBook([&](Book& b) {
    // 38..41 left, right, top, bottom; any other number sets nothing.
    if (margin < number::kLeftMargin || margin > number::kBottomMargin) return Status::kOk;
    // Margins 38 to 41 become positions 0 to 3.
    return b.SetMargin(static_cast<std::size_t>(margin - number::kLeftMargin), inches);
  });
}

std::int16_t WorkbookWriter::SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths) noexcept {
  return OnBook([&](Book& b) {
    // A first column past the last sets nothing.
    if (first > last) return Status::kOk;
    // A negative width counts as 0; the cast alone would make -1 into 65535.
    return b.SetColumnWidth(first, last, static_cast<std::uint16_t>(std::max<std::int16_t>(width_256ths, 0)));
  });
}

std::int16_t WorkbookWriter::SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags) noexcept {
  return OnBook([&](Book& b) {
    UnicodeText text(kMaxFontName);
    // A name that does not fit 255 units is refused before a font is added, and kInvalidText
    // reaches the caller as kOverflow.
    if (!text.Encode(name)) return Status::kInvalidText;
    return b.styles().AddNumberedFont(ClampedHeight(height_twips, kLowestFontHeight, kHighestFontHeight), flags, text);
  });
}

std::int16_t WorkbookWriter::SetHeader(std::string_view utf8) noexcept {
  return OnBook([&](Book& b) { return b.SetHeader(utf8); });
}

std::int16_t WorkbookWriter::SetFooter(std::string_view utf8) noexcept {
  return OnBook([&](Book& b) { return b.SetFooter(utf8); });
}

std::int16_t WorkbookWriter::SetFilePassword(std::string_view utf8) noexcept {
  // The password is checked before the file, as in BIFF2: RC4 keeps 15
  // characters of one, so a longer one is refused, not cut.
  const bool fits = Trapped([&] {
    UnicodeText text(kMaxPasswordLength);
    return text.Encode(utf8);
  }, [](std::int16_t) { return false; });
  if (!fits) return error::kOverflow;
  return OnBook([&](Book& b) { return b.SetFilePassword(utf8); });
}

std::int16_t WorkbookWriter::PrintGridLines(bool on) noexcept {
  return OnBook([&](Book& b) { return b.PrintGridLines(on); });
}

std::int16_t WorkbookWriter::ProtectSpreadsheet(bool on) noexcept {
  return OnBook([&](Book& b) { return b.ProtectCells(on); });
}

// Open has already registered the formats, so nothing is left to do, and the answer is 0 even
// without an open file.
std::int16_t WorkbookWriter::WriteDefaultFormats() noexcept { return 0; }

std::int16_t WorkbookWriter::SetDefaultRowHeight(std::int16_t height_twips) noexcept {
  return OnBook([&](Book& b) {
    // Below 0: the reader's default height.
    if (height_twips < 0) return b.SetDefaultRowHeight(std::nullopt);
    return b.SetDefaultRowHeight(ClampedHeight(height_twips, kLowestRowHeight, kHighestRowHeight));
  });
}

std::int16_t WorkbookWriter::SetRowHeight(std::uint16_t row, std::int16_t height_twips) noexcept {
  return OnBook([&](Book& b) {
    // A negative height passes no value, whereas 0 is a height and is raised to 2 twips.
    if (height_twips < 0) return b.SetRowHeight(row, std::nullopt);
    return b.SetRowHeight(row, ClampedHeight(height_twips, kLowestRowHeight, kHighestRowHeight));
  });
}

std::int16_t WorkbookWriter::Close(std::span<const std::int16_t> page_breaks) noexcept {
  const std::int16_t closed = OnBook([&](Book& b) {
    for (const std::int16_t row : page_breaks) {
      // A break above the first row does nothing; past 1026 distinct rows the file cannot hold them.
      if (row == 0) continue;
      // Rows above 32767 arrive negative and the cast restores them, so -25536 means row 40000. A
      // refused break ends the call before the Book is closed.
      if (const Status s = b.PageBreakBeforeRow(static_cast<std::uint16_t>(row)); s != Status::kOk) return s;
    }
    return b.Close();
  });
  // The release waits until OnBook has returned, because the operation and its exception handler
  // still use the Book. After it a second Close gives kBadFileNumber, while a failed Close leaves
  // the Book in place.
  if (closed == 0) book_.reset();
  return closed;
}

}  // namespace folharo::biff8
