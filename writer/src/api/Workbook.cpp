// folharo::Workbook: checks and converts each call's arguments, traps every
// exception, and hands the operation to biff8::Book. The arguments are checked
// inside On, after the workbook's state: a workbook that failed or is not open
// says so whatever the arguments, as biff8::Book's own checks do.

#include "folharo/Workbook.hpp"

#include <cmath>
#include <new>

#include "api/date_serial.hpp"
#include "biff8/book.hpp"
#include "biff8/palette.hpp"
#include "biff8/style_table.hpp"
#include "common/borrowed_output.hpp"
#include "common/exception_trap.hpp"
#include "common/password_verifier.hpp"
#include "common/text_codec.hpp"
#include "folharo/errors.hpp"

namespace folharo {

std::string_view Message(Status status) {
  switch (status) {
    case Status::kOk: return "no error";
    case Status::kNotOpen: return "the workbook is not open";
    case Status::kNoSheet: return "there is no current sheet: call AddSheet first";
    case Status::kSheetFinished: return "the sheet is finished: a later sheet was added";
    case Status::kInvalidSheetName:
      return "a sheet name has 1 to 31 characters, none of [ ] : * ? / \\, and no apostrophe at either end";
    case Status::kDuplicateSheetName: return "the sheet name is in use (names are compared ignoring case)";
    case Status::kTooManySheets: return "a workbook holds at most 4,096 sheets";
    case Status::kOutOfRange: return "a row, column, size or index outside what the format holds";
    case Status::kInvalidText: return "the text is not UTF-8 or is too long for its field";
    case Status::kInvalidArgument: return "an argument the format cannot express";
    case Status::kOverlappingMerge: return "the merged range shares cells with an earlier one";
    case Status::kTooManyStyles: return "more than 4,000 distinct cell formats";
    case Status::kTooManyFonts: return "more than 506 distinct fonts";
    case Status::kTooManyFormats: return "more than 210 custom number formats";
    case Status::kFileError: return "the file layer failed (see file_error())";
    case Status::kOutOfMemory: return "out of memory";
    case Status::kWorkbookTooLarge: return "the workbook is larger than an Excel 97-2003 file holds";
    case Status::kAlreadyOpen: return "the workbook is open: close it before opening another file";
    case Status::kInvalidFormula: return "the formula cannot be encoded (see last_formula_error())";
  }
  return "unknown status";
}

// Packs the parts as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. The colour keeps just the palette
// index found for it, not the three parts.
Colour Colour::Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Colour(biff8::NearestPaletteIndex(std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue));
}

class Workbook::Impl {
 public:
  // Runs `operation` on an open workbook; an exception leaving it fails the workbook for good.
  template <typename Operation>
  Status On(Operation&& operation) noexcept {
    if (!book) return Status::kNotOpen;
    if (book->failure() != Status::kOk) return book->failure();
    return Trapped([&] { return operation(*book); },
                   [&](std::int16_t code) {
                     book->Fail(code);
                     return book->failure();
                   });
  }
  // The same, for an operation on sheet `index`, which must be the current one.
  template <typename Operation>
  Status OnSheet(std::uint16_t index, Operation&& operation) noexcept {
    return On([&](biff8::Book& b) {
      if (!b.has_sheet()) return Status::kNoSheet;
      if (index != b.current_sheet()) return Status::kSheetFinished;
      return operation(b);
    });
  }

  std::shared_ptr<FileSystem> platform;
  std::unique_ptr<biff8::Book> book;
  std::int16_t open_error = 0;
  bool closed = false;
  std::optional<FormulaError> refused_formula;
};

Workbook::Workbook() : impl_(std::make_unique<Impl>()) {}
// The destructor and the moves are defaulted here because destroying the held Impl needs its
// complete type.
Workbook::~Workbook() = default;
// A move leaves the source without an Impl, which is why the public calls test impl_ and Open
// makes a new one.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Status Workbook::Open(const std::string& path) {
  return Trapped(
      [&] {
        if (!impl_) impl_ = std::make_unique<Impl>();
        if (!impl_->platform) impl_->platform = PlatformFileSystem();
        return Open(*impl_->platform, path);
      },
      [](std::int16_t code) { return code == error::kOutOfMemory ? Status::kOutOfMemory : Status::kFileError; });
}

Status Workbook::Open(FileSystem& files, const std::string& path) {
  return OpenBook(files, path, [&] { return files.OpenReplacing(path); });
}

Status Workbook::Open(OutputFile& output) {
  return Trapped(
      [&] {
        if (!impl_) impl_ = std::make_unique<Impl>();
        if (!impl_->platform) impl_->platform = PlatformFileSystem();
        return Open(*impl_->platform, output);
      },
      [](std::int16_t code) { return code == error::kOutOfMemory ? Status::kOutOfMemory : Status::kFileError; });
}

Status Workbook::Open(FileSystem& files, OutputFile& output) {
  return OpenBook(files, TemporaryFolder(),
                  [&] { return OpenResult{std::make_unique<BorrowedOutput>(output), 0}; });
}

template <typename Opening>
Status Workbook::OpenBook(FileSystem& files, const std::string& scratch_near, Opening&& opening) {
  if (impl_ && impl_->book && !impl_->closed) return Status::kAlreadyOpen;
  return Trapped(
      [&] {
        if (!impl_) impl_ = std::make_unique<Impl>();
        impl_->book.reset();
        impl_->closed = false;
        impl_->open_error = 0;
        impl_->refused_formula.reset();  // a refusal belongs to the file it was refused for
        OpenResult output = opening();
        std::int16_t e = output.error != 0 ? output.error : output.file ? 0 : error::kPathFileAccess;
        if (e == 0) e = biff8::Book::Open(std::move(output.file), files, scratch_near, impl_->book);
        if (e == error::kOutOfMemory) return Status::kOutOfMemory;
        impl_->open_error = e;
        return e == 0 ? Status::kOk : Status::kFileError;
      },
      [&](std::int16_t code) {
        if (!impl_) return Status::kOutOfMemory;
        impl_->book.reset();
        impl_->open_error = code == error::kOutOfMemory ? 0 : code;
        return code == error::kOutOfMemory ? Status::kOutOfMemory : Status::kFileError;
      });
}

Status Workbook::SetFilePassword(std::string_view password) {
  if (!impl_) return Status::kNotOpen;
  return impl_->On([&](biff8::Book& b) { return b.SetFilePassword(password); });}

StyleResult Workbook::AddStyle(const Style& style) {
  if (!impl_) return {Status::kNotOpen, {}};
  // Starts as the default style's number. The number is handed out only on kOk, so a refused style
  // yields a default StyleId.
  std::uint16_t xf = StyleId().xf_;
  const Status status = impl_->On([&](biff8::Book& b) { return b.AddStyle(style, xf); });
  return {status, status == Status::kOk ? StyleId(xf) : StyleId()};
}

SheetResult Workbook::AddSheet(std::string_view name) {
  if (!impl_) return {Status::kNotOpen, {}};
  std::uint16_t index = 0;
  const Status status = impl_->On([&](biff8::Book& b) {
    const Status s = b.AddSheet(name);
    // Read even when the sheet was refused, but used only on kOk, when the current sheet is the
    // one just added.
    index = static_cast<std::uint16_t>(b.current_sheet());
    return s;
  });
  // The handle holds this workbook's address, so the workbook must outlive it and a move does not
  // carry it along.
  return {status, status == Status::kOk ? Sheet(this, index) : Sheet()};
}

Status Workbook::Close() {
  if (!impl_) return Status::kNotOpen;
  if (impl_->closed) return Status::kNotOpen;
  const Status status = impl_->On([](biff8::Book& b) { return b.Close(); });
  // A close that fails keeps the book, so file_error can still ask it for the code. After success
  // the book is gone and a second Close answers kNotOpen.
  if (status == Status::kOk) {
    impl_->closed = true;
    impl_->book.reset();
  }
  return status;
}

std::int16_t Workbook::file_error() const {
  if (!impl_) return 0;
  if (!impl_->book) return impl_->open_error;
  return impl_->book->file_error();
}

std::optional<FormulaError> Workbook::last_formula_error() const {
  if (!impl_) return std::nullopt;
  return impl_->refused_formula;
}

namespace {

// Whether `v` lies in [low, high] (false for NaN).
bool Within(double v, double low, double high) { return v >= low && v <= high; }

}  // namespace

template <typename Operation>
Status Sheet::On(Operation&& operation) {
  // Covers a handle without a workbook and one whose workbook was moved from. Both answer kNoSheet
  // before any book is touched.
  if (!book_ || !book_->impl_) return Status::kNoSheet;
  return book_->impl_->OnSheet(index_, operation);
}

Status Sheet::Number(std::uint32_t row, std::uint32_t column, double value, StyleId style) {
  return On([&](biff8::Book& b) {
    // NaN and the infinities have no cell of their own: readers show them as numbers they are not.
    if (!std::isfinite(value)) return Status::kOutOfRange;
    return b.Number(row, column, value, style.xf_);
  });
}

Status Sheet::Text(std::uint32_t row, std::uint32_t column, std::string_view utf8, StyleId style) {
  return On([&](biff8::Book& b) { return b.Text(row, column, utf8, style.xf_); });
}

Status Sheet::Boolean(std::uint32_t row, std::uint32_t column, bool value, StyleId style) {
  // The flag after the value tells the two uses of BoolErr apart: false for a boolean stored as 1
  // or 0, true for an error code.
  return On([&](biff8::Book& b) { return b.BoolErr(row, column, value ? 1 : 0, false, style.xf_); });
}

Status Sheet::Error(std::uint32_t row, std::uint32_t column, CellError error, StyleId style) {
  return On([&](biff8::Book& b) {
    switch (error) {
      case CellError::kNull: case CellError::kDivByZero: case CellError::kValue: case CellError::kRef:
      case CellError::kName: case CellError::kNum: case CellError::kNA:
        return b.BoolErr(row, column, static_cast<std::uint8_t>(error), true, style.xf_);
    }
    return Status::kInvalidArgument;
  });
}

Status Sheet::Date(std::uint32_t row, std::uint32_t column, const DateTime& when, StyleId style) {
  return On([&](biff8::Book& b) {
    const std::optional<double> serial = DateSerial(when);
    if (!serial) return Status::kOutOfRange;
    const bool midnight = *serial == std::floor(*serial);
    const std::uint16_t format = midnight ? biff8::StyleTable::kShortDate : biff8::StyleTable::kDateTime;
    return b.Date(row, column, *serial, format, style.xf_);
  });
}

Status Sheet::Formula(std::uint32_t row, std::uint32_t column, std::string_view text, StyleId style,
                      const CachedResult& cached) {
  return On([&](biff8::Book& b) {
    biff8::formula::FormulaError refused;
    const Status status = b.Formula(row, column, text, cached, style.xf_, refused);
    if (status == Status::kInvalidFormula) {
      book_->impl_->refused_formula = FormulaError{row, column, refused.position, std::move(refused.reason)};
    }
    return status;
  });
}

Status Sheet::Blank(std::uint32_t row, std::uint32_t column, StyleId style) {
  return On([&](biff8::Book& b) { return b.Blank(row, column, style.xf_); });
}

Status Sheet::SetColumnWidth(std::uint32_t first, std::uint32_t last, double characters) {
  return On([&](biff8::Book& b) {
    if (!Within(characters, 0, 255)) return Status::kOutOfRange;
    return b.SetColumnWidth(first, last, static_cast<std::uint16_t>(std::lround(characters * 256)));
  });
}

Status Sheet::HideColumns(std::uint32_t first, std::uint32_t last, bool hidden) {
  return On([&](biff8::Book& b) { return b.HideColumns(first, last, hidden); });
}

Status Sheet::SetRowHeight(std::uint32_t row, double points) {
  return On([&](biff8::Book& b) {
    if (!Within(points, 0.1, 409.6)) return Status::kOutOfRange;
    return b.SetRowHeight(row, static_cast<std::uint16_t>(std::clamp<long>(std::lround(points * 20), 2, 8192)));
  });
}

Status Sheet::HideRow(std::uint32_t row, bool hidden) {
  return On([&](biff8::Book& b) { return b.HideRow(row, hidden); });
}

Status Sheet::Merge(std::uint32_t first_row, std::uint32_t first_column, std::uint32_t last_row,
                    std::uint32_t last_column) {
  return On([&](biff8::Book& b) { return b.Merge(first_row, first_column, last_row, last_column); });
}

Status Sheet::FreezePanes(std::uint32_t rows, std::uint32_t columns) {
  return On([&](biff8::Book& b) { return b.FreezePanes(rows, columns); });
}

Status Sheet::AutoFilter(std::uint32_t first_row, std::uint32_t first_column, std::uint32_t last_row,
                         std::uint32_t last_column) {
  return On([&](biff8::Book& b) { return b.AutoFilter(first_row, first_column, last_row, last_column); });
}

Status Sheet::PageBreakBeforeRow(std::uint32_t row) {
  return On([&](biff8::Book& b) { return b.PageBreakBeforeRow(row); });
}

Status Sheet::PageBreakBeforeColumn(std::uint32_t column) {
  return On([&](biff8::Book& b) { return b.PageBreakBeforeColumn(column); });
}

Status Sheet::Protect(std::string_view password) {
  constexpr std::size_t kMaxPassword = 255;
  return On([&](biff8::Book& b) {
    // An empty password protects the sheet with no verifier.
    if (password.empty()) return b.Protect(std::nullopt);
    // Converted inside the operation, so the sheet checks come first and On traps a failed
    // allocation. A character outside Windows-1252 is refused.
    const std::optional<std::string> bytes = ToWindows1252(password, Unmappable::kRefuse);
    // The limit counts converted bytes, so an accented letter that takes two bytes in UTF-8 counts
    // once.
    if (!bytes || bytes->size() > kMaxPassword) return Status::kInvalidText;
    return b.Protect(PasswordVerifier(*bytes));
  });
}

Status Sheet::SetPageSetup(const PageSetup& setup) {
  constexpr double kMaxMargin = 49;  // inches
  constexpr std::uint16_t kMaxFit = 32767;
  return On([&](biff8::Book& b) {
    for (const double margin : {setup.left_margin, setup.right_margin, setup.top_margin, setup.bottom_margin,
                                setup.header_margin, setup.footer_margin}) {
      if (!Within(margin, 0, kMaxMargin)) return Status::kOutOfRange;
    }
    if (setup.scale < 10 || setup.scale > 400 || setup.fit_width > kMaxFit || setup.fit_height > kMaxFit) {
      return Status::kOutOfRange;
    }
    if (setup.orientation != Orientation::kPortrait && setup.orientation != Orientation::kLandscape) {
      return Status::kOutOfRange;
    }
    return b.SetPageSetup(setup);
  });
}

Status Sheet::Activate() {
  if (!book_ || !book_->impl_) return Status::kNoSheet;
  // Goes round OnSheet on purpose, since a finished sheet may still be activated.
  return book_->impl_->On([&](biff8::Book& b) {
    // A handle kept from a workbook opened earlier in the same object can have an index beyond the
    // sheets of this one.
    if (index_ >= b.sheet_count()) return Status::kNoSheet;
    b.Activate(index_);
    return Status::kOk;
  });
}

}  // namespace folharo
