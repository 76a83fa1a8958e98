/*
 * Collects the cells and settings of one worksheet and turns them into a BIFF8 file when it is
 * closed. Cell calls run through Kept and go to two scratch files, one for cells and one for
 * strings, while fonts, margins, columns and the like wait in members. Close tidies the page
 * breaks and hands over to Assemble, which fixes the sizes and offsets first and then streams the
 * records out in a single pass. A non-zero failure_ makes the calls that return a code hand it
 * back without doing their work.
 */
#include "biff8/workbook.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "biff8/format_map.hpp"
#include "biff8/random_bytes.hpp"
#include "biff8/record_bytes.hpp"
#include "biff8/records.hpp"
#include "biff8/sheet_settings.hpp"
#include "biff8/stream_output.hpp"
#include "biff8/workbook_stream.hpp"
#include "common/format_table.hpp"
#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

// A twip is a twentieth of a point, so rows run from 0.1 to 409.6 points and fonts from 1 to 409.
constexpr std::uint16_t kLowestRowHeight = 2, kHighestRowHeight = 8192;  // twips
constexpr std::uint16_t kLowestFontHeight = 20, kHighestFontHeight = 8180;
constexpr std::string_view kSheetName = "Sheet1";

// The clamp works in 32 bits, so a negative height stays negative until it is raised to the lowest
// bound: a font height of -5 gives 20, where a plain cast to unsigned would give 65531.
std::uint16_t ClampedHeight(std::int16_t twips, std::uint16_t lowest, std::uint16_t highest) {
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(twips, lowest, highest));
}

}  // namespace

OpenedWorkbook Workbook::Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near) {
  ScratchResult cells = files.OpenScratch(scratch_near);
  // The second scratch file is opened only after the first succeeded; otherwise an empty result
  // stands in, and the first error is the one returned.
  ScratchResult strings = cells.error == 0 ? files.OpenScratch(scratch_near) : ScratchResult{};
  // Released, the output leaves nothing half-made.
  if (cells.error != 0 || strings.error != 0) return {nullptr, cells.error != 0 ? cells.error : strings.error};
  return {std::make_unique<Workbook>(OpenKey{}, std::move(output), std::move(cells.file), std::move(strings.file)), 0};
}

Workbook::Workbook(OpenKey, std::unique_ptr<OutputFile> output, std::unique_ptr<ScratchFile> cells,
                   std::unique_ptr<ScratchFile> strings)
    : output_(std::move(output)),
      cells_(std::move(cells)),
      strings_(std::move(strings)),
      styles_(std::make_unique<CellStyles>()),
      text_(kMaxCellText) {}

Workbook::~Workbook() = default;

// A code returned by the operation passes through without being recorded here. An operation that
// wants its error to last assigns failure_ itself, so a refusal such as kOverflow for a full style
// table leaves the workbook usable.
template <typename Operation>
std::int16_t Workbook::Kept(Operation&& operation) noexcept {
  if (failure_ != 0) return failure_;
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return failure_ = error::kOutOfMemory;
  } catch (...) {
    return failure_ = error::kDeviceIo;
  }
}

// Cell XFs are numbered after the style XFs, so style 0 becomes kFirstCellXf and style 3 becomes
// kFirstCellXf + 3. AddStyleRecords must write them in this same order, or cells would point at
// the wrong formatting.
bool Workbook::CellXf(CellAttributes attributes, std::uint16_t& xf) {
  const std::optional<CellStyles::Style> style = styles_->Find(attributes);
  if (!style) return false;
  xf = static_cast<std::uint16_t>(Xf::kFirstCellXf + style->index);
  return true;
}

template <typename Cell>
inline std::int16_t Workbook::AddCell(CellAttributes attributes, Cell cell) {
  // The callers leave xf at 0; it is filled in here by reference, before the cell is stored.
  if (!CellXf(attributes, cell.cell.xf)) return error::kOverflow;
  // Kept let the call through, so failure_ was 0; storing the result keeps it 0 on success and
  // makes an error from the cell table permanent.
  return failure_ = cells_.Add(cell);
}

std::int16_t Workbook::Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::int16_t value) noexcept {
  return Kept([&] { return AddCell(attributes, Rk{{row, column, 0}, RkInteger(value)}); });
}

std::int16_t Workbook::Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes, double value) noexcept {
  return Kept([&] {
    // A value that RkOf can express in 32 bits becomes an RK record; the rest are stored as full
    // doubles. The other record type needs its namespace, because the plain name means this method
    // here.
    if (const std::optional<std::uint32_t> rk = RkOf(value)) return AddCell(attributes, Rk{{row, column, 0}, *rk});
    return AddCell(attributes, biff8::Number{{row, column, 0}, value});
  });
}

std::int16_t Workbook::Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes, std::string_view utf8) noexcept {
  return Kept([&] {
    // Most texts are ASCII: their UTF-8 bytes are already the one-byte form.
    const bool ascii = IsAscii(utf8);
    // One ASCII byte is one UTF-16 unit, so the byte count alone decides: 32767 letters pass and
    // 32768 are refused. Other text has to be encoded into text_, whose capacity sets the same
    // limit.
    if (ascii ? utf8.size() > kMaxCellText : !text_.Encode(utf8)) return error::kOverflow;
    // The attributes are checked before a string is added for the cell.
    LabelSst cell{{row, column, 0}, 0};
    if (!CellXf(attributes, cell.cell.xf)) return error::kOverflow;
    // The string goes in first because this call fills string_index, which the cell record
    // carries. For ASCII text a null is passed, since text_ was not encoded and still holds
    // something older.
    if (const std::int16_t e = strings_.Add(utf8, ascii ? nullptr : &text_, cell.string_index)) return failure_ = e;
    return failure_ = cells_.Add(cell);
  });
}

std::int16_t Workbook::SetMargin(std::int16_t margin, double inches) {
  if (failure_ != 0) return failure_;
  // The margin number becomes an array index: 38 gives 0 and 41 gives 3. Other numbers still
  // return 0.
  if (margin >= number::kLeftMargin && margin <= number::kBottomMargin) margins_[margin - number::kLeftMargin] = inches;
  return 0;
}

std::int16_t Workbook::SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths) {
  if (failure_ != 0) return failure_;
  // Negative widths become 0 before the cast, which would otherwise turn -1 into 65535.
  columns_.SetWidth(first, last, static_cast<std::uint16_t>(std::max<std::int16_t>(width_256ths, 0)));
  return 0;
}

std::int16_t Workbook::SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags) {
  if (failure_ != 0) return failure_;
  // text_ has room for a whole cell text, so the shorter limit needs its own check. A refusal is
  // not kept in failure_, and the fonts set earlier stay as they are.
  if (!text_.Encode(name) || text_.size() > kMaxShortText || fonts_.size() == kMaxFonts) return error::kOverflow;
  fonts_.push_back({ClampedHeight(height_twips, kLowestFontHeight, kHighestFontHeight), flags, StoredString(text_)});
  return 0;
}

// The slot is assigned after the checks, so a refused text leaves the previous header or footer in
// place.
std::int16_t Workbook::SetShortText(std::optional<StoredString>& slot, std::string_view utf8) {
  if (failure_ != 0) return failure_;
  if (!text_.Encode(utf8) || text_.size() > kMaxShortText) return error::kOverflow;
  slot = StoredString(text_);
  return 0;
}

std::int16_t Workbook::SetHeader(std::string_view utf8) { return SetShortText(header_, utf8); }

std::int16_t Workbook::SetFooter(std::string_view utf8) { return SetShortText(footer_, utf8); }

std::int16_t Workbook::SetFilePassword(std::string_view utf8) {
  if (failure_ != 0) return failure_;
  if (!text_.Encode(utf8) || text_.size() > kMaxPasswordLength) return error::kOverflow;
  // This test comes before the one for an empty text, so an empty password after a real one is
  // refused and does not remove the encryption. An empty one given first leaves cipher_ unset, and
  // a real one may still follow.
  if (cipher_) return error::kInvalidCall;  // one password a file, as BIFF2
  if (utf8.empty()) return 0;               // no password: no FILEPASS
  Salt salt, verifier;
  if (!RandomBytes(salt) || !RandomBytes(verifier)) return error::kInternal;
  std::optional<Rc4Encryption> cipher = Rc4Encryption::FromPassword(utf8, salt, verifier);
  if (!cipher) return error::kOverflow;
  cipher_ = std::move(cipher);
  return 0;
}

void Workbook::PrintGridLines(bool on) { print_grid_ = on; }

// Being optional, protect_ tells a call with false apart from no call at all.
void Workbook::ProtectSpreadsheet(bool on) { protect_ = on; }

std::int16_t Workbook::SetDefaultRowHeight(std::int16_t height_twips) {
  if (failure_ != 0) return failure_;
  if (height_twips < 0) {
    default_row_height_.reset();  // bit 15: the default height
  } else {
    // A height of 0 is raised to 2 twips.
    default_row_height_ = ClampedHeight(height_twips, kLowestRowHeight, kHighestRowHeight);
  }
  return 0;
}

std::int16_t Workbook::SetRowHeight(std::uint16_t row, std::int16_t height_twips) noexcept {
  return Kept([&] {
    cells_.SetRowHeight(row, height_twips < 0 ? std::nullopt
                                              : std::optional(ClampedHeight(height_twips, kLowestRowHeight, kHighestRowHeight)));
    return std::int16_t{0};
  });
}

void Workbook::AddStyleRecords(RecordBytes& r) const {
  // The first four fonts are 0-3 (Arial 10 where a call is missing); later ones
  // are 5, 6, ...: a reader numbers FONT records so that index 4 never exists.
  const std::size_t font_count = std::max<std::size_t>(fonts_.size(), 4);
  for (std::size_t i = 0; i < font_count; ++i) {
    if (i < fonts_.size()) {
      r.Add(Font{fonts_[i].height_twips, fonts_[i].flags, fonts_[i].name.view()});
    } else {
      r.Add(Font{200, 0, AsciiString("Arial")});
    }
  }
  for (std::size_t position = 0; position < kBuiltInFormats.size(); ++position) {
    // Indexes below kFirstUserFormat are built into the reader and need no FORMAT record.
    if (kFormatIndex[position] >= kFirstUserFormat) {
      r.Add(Format{kFormatIndex[position], AsciiString(kBuiltInFormats[position])});
    }
  }
  // The style XFs must come first, as CellXf counts cell styles from kFirstCellXf.
  for (std::uint16_t i = 0; i < Xf::kFirstCellXf; ++i) r.Add(Xf::Style(i));
  for (std::uint16_t i = 0; i < styles_->size(); ++i) {
    const CellAttributes a = styles_->At(i);
    r.Add(Xf::Cell(a.hidden_locked, a.format_and_font, a.alignment, FormatIndexOf(a.format_and_font)));
  }
}

std::vector<std::uint8_t> Workbook::SheetSettings(std::span<const std::uint16_t> page_breaks) const {
  biff8::SheetSettings settings;
  settings.print_grid = print_grid_;
  settings.default_row_height = default_row_height_;
  // The rows are expected sorted and distinct, which Close sees to.
  settings.row_breaks = page_breaks;
  if (header_) settings.header = header_->view();
  if (footer_) settings.footer = footer_->view();
  settings.margins = margins_;
  settings.protect = protect_;
  RecordBytes r;
  AddSheetSettings(settings, r);
  return r.Take();
}

// DEFCOLWIDTH has to open this block, because Assemble gives INDEX the block's start as that
// record's position.
std::vector<std::uint8_t> Workbook::ColumnRecords() const {
  RecordBytes r;
  columns_.Add(r);
  r.Add(cells_.dimensions());
  return r.Take();
}

std::int16_t Workbook::Close(std::span<const std::int16_t> page_breaks) noexcept {
  // A second Close after a successful one is refused here; after a failure, Kept returns the
  // stored code instead.
  if (closed_ && failure_ == 0) return error::kBadFileNumber;
  return Kept([&] {
    std::vector<std::uint16_t> breaks;
    breaks.reserve(page_breaks.size());
    for (std::int16_t row : page_breaks) {
      // A break above the first row does nothing.
      if (row != 0) breaks.push_back(static_cast<std::uint16_t>(row));
    }
    // std::unique removes only neighbouring repeats, so the sort must come first: 5, 3, 5 becomes
    // 3, 5.
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    // The limit applies to distinct rows. Nothing has been written and failure_ is untouched, so
    // Close can be called again with fewer breaks.
    if (breaks.size() > kMaxPageBreaks) return error::kOverflow;

    failure_ = Assemble(breaks);
    if (failure_ != 0) return failure_;
    failure_ = output_->Close();
    closed_ = failure_ == 0;
    return failure_;
  });
}

std::int16_t Workbook::Assemble(std::span<const std::uint16_t> page_breaks) {
  strings_.EndLookups();
  if (const std::int16_t e = cells_.Prepare()) return e;
  // Replaced text cells may have left strings that no cell refers to: those go.
  if (cells_.replaced_labels()) {
    // One mark is made for each distinct string, and the label cells then set theirs. This must be
    // settled before Place, which counts the size of the strings. If all are still in use, the
    // marks are dropped and the cells keep their string numbers.
    referenced_.emplace(strings_.unique_count());
    if (const std::int16_t e = cells_.MarkLabels(*referenced_)) return e;
    referenced_->Rank();
    if (referenced_->all()) {
      referenced_.reset();
    } else if (const std::int16_t e = strings_.Keep(*referenced_)) {
      return e;
    }
  }

  // The stream holds a pointer to the cipher, which is a member and so outlives it.
  WorkbookStream stream(cipher_ ? &*cipher_ : nullptr, 1, 0);
  AddStyleRecords(stream.globals());
  const StringBytes sheet_name = AsciiString(kSheetName);
  stream.AddSheets(std::span(&sheet_name, 1));

  // The sheet: INDEX needs where DEFCOLWIDTH and every DBCELL will stand.
  const std::vector<std::uint8_t> settings = SheetSettings(page_breaks);
  const std::vector<std::uint8_t> columns = ColumnRecords();
  // INDEX grows with the number of row blocks, so the blocks are counted first with a dummy base
  // of 0; the real offsets are asked for again when INDEX is written.
  const std::size_t blocks = cells_.DbCellOffsets(0).size();
  // These positions count from the start of the sheet. With an opening of 100 bytes, settings of
  // 300 and columns of 50, DEFCOLWIDTH stands at 400 and the cell table at 450; in a sheet at
  // 5000, INDEX gets 5400 for the first.
  const std::uint64_t defcolwidth_at = SheetOpeningSize(blocks) + settings.size();
  const std::uint64_t table_at = defcolwidth_at + columns.size();
  const std::uint64_t sheet_size = table_at + cells_.size() + FramedSize(Window2{}) + FramedSize(Eof{});
  stream.Place(strings_, std::span(&sheet_size, 1));
  const std::uint64_t sheet_offset = stream.sheet_offset(0);

  return stream.Write(*output_, strings_, cells_.label_count(), [&](StreamOutput& out) {
    std::int16_t e = out.Add(Bof{Bof::kWorksheet});
    if (e == 0) {
      e = out.Add(Index{cells_.first_row(), cells_.last_row_plus_1(), static_cast<std::uint32_t>(sheet_offset + defcolwidth_at),
                        cells_.DbCellOffsets(sheet_offset + table_at)});
    }
    if (e == 0) e = out.Put(settings);
    if (e == 0) e = out.Put(columns);
    // INDEX has already gone out with positions based on this offset, so a mismatch must stop the
    // write.
    if (e == 0 && out.offset() != sheet_offset + table_at) e = error::kInternal;
    // The marks let the cells refer to the strings by their new numbers; null means the numbers
    // did not change.
    if (e == 0) e = cells_.Write(out, default_row_height_.value_or(biff8::SheetSettings::kNoDefaultHeight), referenced_ ? &*referenced_ : nullptr);
    if (e == 0) e = out.Add(Window2{});
    if (e == 0) e = out.Add(Eof{});
    return e;
  });
}

}  // namespace folharo::biff8
