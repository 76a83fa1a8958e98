/*
 * Carries out decoded calls through one virtual interface, by C++ objects in one front and by C
 * handles in the other, and gives results back as plain ints. Each front gathers the sheets and
 * styles that its own successful adds returned, and a call's one-byte picks are resolved against
 * those lists. Two fronts fed the same calls therefore reach matching sheets and styles as long as
 * their adds succeed alike. A rule that one API has alone is checked on the spot with FUZZ_CHECK,
 * and the call then gives kNotMade. The lists are emptied at Open and Drop, and in the C front at
 * Close too.
 */
#pragma once
// The workbook fuzzer's two fronts over one workbook on the recording file
// layer: the C++ classes (folharo::Workbook, Sheet), and the C functions
// (folharo_workbook_*, folharo_sheet_*, folharo_style_*). Each makes a call
// of the input and returns its status, or kNotMade for a call it has not:
// C++ has no null handle, no id no AddStyle gave, no style setter to refuse a
// field; C has no call on a handle it freed.

#include <folharo/Workbook.hpp>
#include <folharo/folharo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capi/handles.hpp"
#include "fuzz/fault_file_layer.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/workbook_calls.hpp"

namespace folharo::fuzz {

// A call's result when it is not made (a call only C has, on the C++ front).
constexpr int kNotMade = -1;

// One API over the recording file layer: the C++ classes or the C functions.
// Handles are picked by number: a sheet's `pick` names one of the sheets this
// workbook added (a finished one too), or above 0xF0 a handle of no workbook;
// a style's one of the styles it added or the default one, or above 0xF0
// (C only) an id it never gave.
class Front {
 public:
  // The file layer is held by reference and handed to each Open, so it has to outlive the front.
  explicit Front(RecordingFileSystem& files) : files_(files) {}
  virtual ~Front() = default;
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  virtual bool is_c() const = 0;
  virtual int Open(const std::string& path) = 0;
  virtual int Close() = 0;
  virtual void Drop() = 0;
  virtual std::int16_t FileError() const = 0;
  virtual int AddStyle(const folharo::Style& style) = 0;
  virtual int AddSheet(const std::string& name) = 0;
  // Every call on a sheet.
  virtual int OnSheet(const Call& call) = 0;
  // One cell of a run: a number or a text.
  virtual int RunCell(std::uint8_t sheet, std::uint8_t style, std::uint32_t row, std::uint32_t column,
                      const std::string* text, double number) = 0;
  // Made for its checks alone: both fronts return kNotMade, and a wrong answer from the C
  // functions traps inside the call.
  virtual int NullArgument(const Call& call) = 0;

 protected:
  RecordingFileSystem& files_;
};

// One Workbook object serves every Open and Close until Drop replaces it. Close leaves sheets_ and
// styles_ as they are, so later picks still reach sheets of the finished workbook and those calls
// are really made.
class CppFront final : public Front {
 public:
  using Front::Front;
  bool is_c() const override { return false; }

  int Open(const std::string& path) override {
    // The lists go before the result is known: after a failed Open every sheet pick falls to
    // no_book_, not to a sheet of the previous workbook.
    sheets_.clear();
    styles_.clear();
    return Code(book_->Open(files_, path));
  }
  int Close() override { return Code(book_->Close()); }
  void Drop() override {
    // Emptied before book_ is replaced, so that no sheet of the destroyed workbook can be picked
    // afterwards. The assignment builds the new workbook first and then destroys the old one,
    // still unclosed if it was open.
    sheets_.clear();
    styles_.clear();
    book_ = std::make_unique<folharo::Workbook>();
  }
  std::int16_t FileError() const override { return book_->file_error(); }

  int AddStyle(const folharo::Style& style) override {
    const folharo::StyleResult added = book_->AddStyle(style);
    // A refused add leaves no entry, so an entry's place counts successes: if the second of three
    // adds fails, the third style becomes styles_[1]. CFront counts the same way, which keeps
    // equal picks on equal styles.
    if (added.status == Status::kOk) styles_.push_back(added.style);
    return Code(added.status);
  }

  int AddSheet(const std::string& name) override {
    const folharo::SheetResult added = book_->AddSheet(name);
    if (added.status == Status::kOk) sheets_.push_back(added.sheet);
    return Code(added.status);
  }

  int OnSheet(const Call& call) override {
    folharo::Sheet& sheet = SheetAt(call.sheet);
    const std::optional<folharo::StyleId> style = StyleAt(call.style);
    // Only the cell calls are dropped for a style pick above 0xF0. The others ignore the style, so
    // value_or gives them the default one as a filler and they are still made.
    if (UsesStyle(call.op) && !style) return kNotMade;  // an id only C can name
    return NoBook(sheet, Apply(sheet, style.value_or(folharo::StyleId{}), call));
  }

  int RunCell(std::uint8_t sheet, std::uint8_t style, std::uint32_t row, std::uint32_t column,
              const std::string* text, double number) override {
    const std::optional<folharo::StyleId> id = StyleAt(style);
    if (!id) return kNotMade;
    folharo::Sheet& s = SheetAt(sheet);
    return NoBook(s, Code(text != nullptr ? s.Text(row, column, *text, *id) : s.Number(row, column, number, *id)));
  }

  int NullArgument(const Call&) override { return kNotMade; }

 private:
  static int Code(Status status) { return static_cast<int>(status); }

  // The cached result of a kFormula call; its text is the formula's own.
  static folharo::CachedResult Cached(const Call& call) {
    // The numbers are those of the inner switch in CFront::OnSheet, and Decode draws them as a
    // byte % 5. A new kind has to be added in all three places; 0 falls to the default, a formula
    // without a cached result.
    switch (call.count) {
      case 1: return call.number;
      case 2: return call.text;
      case 3: return call.flag;
      case 4: return static_cast<folharo::CellError>(call.error);
      default: return {};
    }
  }

  // Arguments go through as decoded, out of range or not, since refusing them is the library's
  // part. The meaning of x depends on the op and has to match CFront::OnSheet case by case, or the
  // two fronts would make different calls.
  static int Apply(folharo::Sheet& sheet, folharo::StyleId style, const Call& call) {
    const auto& x = call.indexes;
    switch (call.op) {
      case Op::kNumber: return Code(sheet.Number(x[0], x[1], call.number, style));
      case Op::kText: return Code(sheet.Text(x[0], x[1], call.text, style));
      case Op::kBoolean: return Code(sheet.Boolean(x[0], x[1], call.flag, style));
      case Op::kError: return Code(sheet.Error(x[0], x[1], static_cast<folharo::CellError>(call.error), style));
      case Op::kDate: return Code(sheet.Date(x[0], x[1], call.when, style));
      case Op::kBlank: return Code(sheet.Blank(x[0], x[1], style));
      case Op::kFormula: return Code(sheet.Formula(x[0], x[1], call.text, style, Cached(call)));
      case Op::kSetColumnWidth: return Code(sheet.SetColumnWidth(x[0], x[1], call.number));
      case Op::kHideColumns: return Code(sheet.HideColumns(x[0], x[1], call.flag));
      case Op::kSetRowHeight: return Code(sheet.SetRowHeight(x[0], call.number));
      case Op::kHideRow: return Code(sheet.HideRow(x[0], call.flag));
      case Op::kMerge: return Code(sheet.Merge(x[0], x[1], x[2], x[3]));
      case Op::kFreezePanes: return Code(sheet.FreezePanes(x[0], x[1]));
      case Op::kActivate: return Code(sheet.Activate());
      case Op::kAutoFilter: return Code(sheet.AutoFilter(x[0], x[1], x[2], x[3]));
      case Op::kPageBreakBeforeRow: return Code(sheet.PageBreakBeforeRow(x[0]));
      case Op::kPageBreakBeforeColumn: return Code(sheet.PageBreakBeforeColumn(x[0]));
      case Op::kProtect: return Code(sheet.Protect(call.text));
      case Op::kSetPageSetup: return Code(sheet.SetPageSetup(call.page));
      default: break;
    }
    // Calls on the workbook, and the runs as a whole, must not come through OnSheet. A new sheet
    // op needs a case here and in CFront::OnSheet, else the first input that holds it traps.
    FUZZ_CHECK(false, "a sheet call the harness does not know");
    return 0;
  }

  // A handle of no workbook gives kNoSheet, whatever its workbook's state: it has none.
  int NoBook(const folharo::Sheet& sheet, int code) const {
    // Told by address, not by content: SheetAt returns a reference to no_book_ itself, and a copy
    // taken on the way would no longer match. The sheet call has already run by now; only its
    // result is judged here.
    if (&sheet != &no_book_) return code;
    FUZZ_CHECK(code == static_cast<int>(Status::kNoSheet), "a handle of no workbook did not give kNoSheet");
    return kNotMade;
  }

  folharo::Sheet& SheetAt(std::uint8_t pick) {
    // The test for an empty list also keeps the modulus below from being zero. With 3 sheets, pick
    // 7 gives sheets_[1]. The reference points into the vector, so it must not be kept across an
    // AddSheet.
    if (pick > 0xF0 || sheets_.empty()) return no_book_;
    return sheets_[pick % sheets_.size()];
  }
  std::optional<folharo::StyleId> StyleAt(std::uint8_t pick) const {
    if (pick > 0xF0) return std::nullopt;
    // One more than the list's size, so that the default style has a place and the modulus is not
    // zero. With 3 styles, pick 4 gives 4 % 4 = 0, the default, and pick 5 gives 1, hence
    // styles_[0].
    if (pick % (styles_.size() + 1) == 0) return folharo::StyleId{};
    return styles_[pick % (styles_.size() + 1) - 1];
  }

  // Never null, so the methods use it without a test. Declared before sheets_, it is destroyed
  // after them.
  std::unique_ptr<folharo::Workbook> book_ = std::make_unique<folharo::Workbook>();
  std::vector<folharo::Sheet> sheets_;
  std::vector<folharo::StyleId> styles_;
  folharo::Sheet no_book_;
};

// Every Open makes a new handle, and book_ is null before the first one, after a failed one and
// after Close or Drop. Calls are still made with the null handle then, to see them refused, and
// give kNotMade.
class CFront final : public Front {
 public:
  using Front::Front;
  // book_ is a raw handle that this front owns, so it has to be given back here if no Close came.
  ~CFront() override { Drop(); }
  CFront(const CFront&) = delete;
  CFront& operator=(const CFront&) = delete;

  bool is_c() const override { return true; }

  int Open(const std::string& path) override {
    Drop();
    // The handle is built by hand so that its workbook can be opened on the recording file layer.
    // Until release() the unique_ptr frees it on failure, which is why the file error is copied
    // out first; from then on the C close or discard frees it.
    auto opened = std::make_unique<folharo_workbook>();
    const Status status = opened->book.Open(files_, path);
    if (status != Status::kOk) {
      open_error_ = opened->book.file_error();
      // A C++ Status returned where the other paths return a folharo_status: this relies on both
      // using the same numbers.
      return static_cast<int>(status);
    }
    book_ = opened.release();
    return FOLHARO_OK;
  }

  int Close() override {
    // Preset to a value other than 0, so that the check below sees whether a close of a null
    // handle wrote the 0 itself.
    std::int16_t file_error = -1;
    const folharo_status status = folharo_workbook_close(book_, &file_error);
    if (book_ == nullptr) {
      FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT && file_error == 0, "a close of no handle");
      return kNotMade;
    }
    book_ = nullptr;  // freed, whatever the result
    // Sheet handles must not be used once their workbook is freed. Later picks thus find an empty
    // list and give kNotMade, where CppFront goes on calling its finished sheets.
    sheets_.clear();
    styles_.clear();
    open_error_ = file_error;
    return status;
  }

  void Drop() override {
    folharo_workbook_discard(book_);
    book_ = nullptr;
    sheets_.clear();
    styles_.clear();
    // Open starts with Drop, so this also keeps the error of an earlier Open or Close from showing
    // up after the next one.
    open_error_ = 0;
  }

  // The handle's, or once it is gone, what its Open or Close reported.
  std::int16_t FileError() const override {
    return book_ != nullptr ? folharo_workbook_file_error(book_) : open_error_;
  }

  int AddStyle(const folharo::Style& style) override {
    folharo_style* handle = folharo_style_new();
    FUZZ_CHECK(handle != nullptr, "folharo_style_new gave NULL");
    const bool refused = !Fill(handle, style);
    // Preset, so that a refused add has to write FOLHARO_DEFAULT_STYLE itself to pass the check
    // below. When Fill reports a refused field the workbook is not called at all, and the id is
    // not looked at.
    folharo_style_id id = 7;
    const folharo_status status = refused ? kNotMade : folharo_workbook_add_style(book_, handle, &id);
    folharo_style_free(handle);
    if (status == kNotMade) return kNotMade;
    if (status == FOLHARO_OK) {
      styles_.push_back(id);
    } else {
      FUZZ_CHECK(id == FOLHARO_DEFAULT_STYLE, "a refused style's id is not the default");
    }
    return book_ == nullptr ? Unopened(status) : status;
  }

  int AddSheet(const std::string& name) override {
    static folharo_sheet not_set{};
    folharo_sheet* sheet = &not_set;  // not NULL, to see it cleared
    // c_str() ends at the first NUL. Names decoded for kAddSheet were already cut there by
    // WithoutNul, so both fronts pass the same name.
    const folharo_status status = folharo_workbook_add_sheet(book_, name.c_str(), &sheet);
    if (status == FOLHARO_OK) {
      FUZZ_CHECK(sheet != nullptr, "a sheet added without a handle");
      sheets_.push_back(sheet);
    } else {
      FUZZ_CHECK(sheet == nullptr, "a refused sheet left a handle");
    }
    return book_ == nullptr ? Unopened(status) : status;
  }

  int OnSheet(const Call& call) override {
    folharo_sheet* sheet = SheetAt(call.sheet);
    const folharo_style_id style = StyleAt(call.style);
    const auto& x = call.indexes;
    folharo_status status = 0;
    switch (call.op) {
      case Op::kNumber: status = folharo_sheet_number(sheet, x[0], x[1], call.number, style); break;
      case Op::kText:
        // Through the NUL-terminated call when the text has no NUL, else with its length.
        status = call.text.find('\0') == std::string::npos
                     ? folharo_sheet_text(sheet, x[0], x[1], call.text.c_str(), style)
                     : folharo_sheet_text_n(sheet, x[0], x[1], call.text.data(), call.text.size(), style);
        break;
      // Flags are passed as 2, 3, -1 or 1 in different calls, while CppFront passes true: any
      // nonzero int has to count as true for the results to agree.
      case Op::kBoolean: status = folharo_sheet_boolean(sheet, x[0], x[1], call.flag ? 2 : 0, style); break;
      case Op::kError: status = folharo_sheet_error(sheet, x[0], x[1], call.error, style); break;
      case Op::kDate: {
        const folharo::DateTime& w = call.when;
        status = folharo_sheet_date(sheet, x[0], x[1], w.year, w.month, w.day, w.hour, w.minute, w.second, style);
        break;
      }
      case Op::kBlank: status = folharo_sheet_blank(sheet, x[0], x[1], style); break;
      case Op::kFormula: {
        // Serves as the cached text too in case 2, as in CppFront::Cached. DecodeFormula has cut
        // it at its first NUL, so the C string is the whole text.
        const char* formula = call.text.c_str();
        switch (call.count) {
          case 1: status = folharo_sheet_formula_number(sheet, x[0], x[1], formula, call.number, style); break;
          case 2: status = folharo_sheet_formula_text(sheet, x[0], x[1], formula, formula, style); break;
          case 3: status = folharo_sheet_formula_boolean(sheet, x[0], x[1], formula, call.flag ? 3 : 0, style); break;
          case 4: status = folharo_sheet_formula_error(sheet, x[0], x[1], formula, call.error, style); break;
          default: status = folharo_sheet_formula(sheet, x[0], x[1], formula, style); break;
        }
        break;
      }
      case Op::kSetColumnWidth: status = folharo_sheet_set_column_width(sheet, x[0], x[1], call.number); break;
      case Op::kHideColumns: status = folharo_sheet_hide_columns(sheet, x[0], x[1], call.flag ? -1 : 0); break;
      case Op::kSetRowHeight: status = folharo_sheet_set_row_height(sheet, x[0], call.number); break;
      case Op::kHideRow: status = folharo_sheet_hide_row(sheet, x[0], call.flag ? 1 : 0); break;
      case Op::kMerge: status = folharo_sheet_merge(sheet, x[0], x[1], x[2], x[3]); break;
      case Op::kFreezePanes: status = folharo_sheet_freeze_panes(sheet, x[0], x[1]); break;
      case Op::kActivate: status = folharo_sheet_activate(sheet); break;
      case Op::kAutoFilter: status = folharo_sheet_autofilter(sheet, x[0], x[1], x[2], x[3]); break;
      case Op::kPageBreakBeforeRow: status = folharo_sheet_page_break_before_row(sheet, x[0]); break;
      case Op::kPageBreakBeforeColumn: status = folharo_sheet_page_break_before_column(sheet, x[0]); break;
      case Op::kProtect:
        // An empty password goes in both forms C has for it: sheet pick 4 passes a null pointer,
        // pick 5 an empty string. CppFront passes the empty text for either.
        status = folharo_sheet_protect(sheet, call.text.empty() && call.sheet % 2 == 0 ? nullptr : call.text.c_str());
        break;
      case Op::kSetPageSetup: status = SetPageSetup(sheet, call.page); break;
      default: FUZZ_CHECK(false, "a sheet call the harness does not know");
    }
    return Sheetless(sheet, style, status, call.op);
  }

  int RunCell(std::uint8_t pick, std::uint8_t style_pick, std::uint32_t row, std::uint32_t column,
              const std::string* text, double number) override {
    folharo_sheet* sheet = SheetAt(pick);
    const folharo_style_id style = StyleAt(style_pick);
    const folharo_status status = text != nullptr
                                      ? folharo_sheet_text_n(sheet, row, column, text->data(), text->size(), style)
                                      : folharo_sheet_number(sheet, row, column, number, style);
    // kNumber stands for text cells as well: Sheetless uses the op only to ask whether the call
    // takes a style, and both do.
    return Sheetless(sheet, style, status, Op::kNumber);
  }

  // Each call's null pointer gives FOLHARO_NULL_ARGUMENT and does nothing.
  int NullArgument(const Call& call) override {
    folharo_sheet* sheet = SheetAt(call.sheet);
    folharo_style_id id = 7;
    // Starts as the picked sheet, so that case 3 can see it cleared; without a sheet it is null
    // from the start.
    folharo_sheet* added = sheet;
    folharo_style* style = folharo_style_new();
    FUZZ_CHECK(style != nullptr, "folharo_style_new gave NULL");
    folharo_status status = 0;
    switch (call.indexes[0] % 12) {
      case 0: status = folharo_workbook_add_style(nullptr, style, &id); break;
      // Without a workbook the call would be refused for its handle and show nothing about the
      // argument, so the expected status is filled in instead. Cases 2, 6, 7 and 8 do the same
      // with the handle they need.
      case 1: status = book_ != nullptr ? folharo_workbook_add_style(book_, nullptr, &id) : FOLHARO_NULL_ARGUMENT; break;
      case 2: status = book_ != nullptr ? folharo_workbook_add_style(book_, style, nullptr) : FOLHARO_NULL_ARGUMENT; break;
      case 3: status = folharo_workbook_add_sheet(book_, nullptr, &added); break;
      case 4: status = folharo_workbook_add_sheet(book_, "Null", nullptr); break;
      case 5: status = folharo_sheet_number(nullptr, 0, 0, 1.0, FOLHARO_DEFAULT_STYLE); break;
      case 6: status = sheet != nullptr ? folharo_sheet_text(sheet, 0, 0, nullptr, FOLHARO_DEFAULT_STYLE) : FOLHARO_NULL_ARGUMENT; break;
      case 7: status = sheet != nullptr ? folharo_sheet_text_n(sheet, 0, 0, nullptr, 3, FOLHARO_DEFAULT_STYLE) : FOLHARO_NULL_ARGUMENT; break;
      case 8: status = sheet != nullptr ? folharo_sheet_set_page_setup(sheet, nullptr) : FOLHARO_NULL_ARGUMENT; break;
      case 9: status = folharo_style_set_font(style, nullptr, 10); break;
      case 10: status = folharo_style_set_number_format(style, nullptr); break;
      default: status = folharo_workbook_open("book.xls", nullptr, nullptr); break;
    }
    folharo_style_free(style);
    FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT, "a null argument not refused with FOLHARO_NULL_ARGUMENT");
    // Either value passes: the call may reset the id before refusing or leave it alone. Case 2
    // hands over no id pointer, so there it stays 7.
    if (call.indexes[0] % 12 <= 2) FUZZ_CHECK(id == FOLHARO_DEFAULT_STYLE || id == 7, "a null argument gave a style id");
    if (call.indexes[0] % 12 == 3) FUZZ_CHECK(added == nullptr, "a null name left a sheet handle");
    return kNotMade;
  }


 private:
  // Every field through its setter; false when a setter refuses one (past its
  // range), which must be one HasFieldPastRange names.
  static bool Fill(folharo_style* h, const folharo::Style& s) {
    // A refusal does not end the filling: every setter still runs, and the sum of their answers is
    // compared with HasFieldPastRange at the end.
    bool all = true;
    auto set = [&](folharo_status status) {
      FUZZ_CHECK(status == FOLHARO_OK || status == FOLHARO_OUT_OF_RANGE, "a style setter gave another status");
      all = all && status == FOLHARO_OK;
    };
    set(folharo_style_set_font(h, s.font.name.c_str(), s.font.points));
    set(folharo_style_set_bold(h, s.font.bold ? 3 : 0));
    set(folharo_style_set_italic(h, s.font.italic ? 1 : 0));
    set(folharo_style_set_strike_out(h, s.font.strike_out ? 1 : 0));
    set(folharo_style_set_underline(h, static_cast<int>(s.font.underline)));
    set(folharo_style_set_font_colour(h, s.font.colour.index()));
    set(folharo_style_set_number_format_index(h, s.number_format.built_in));
    // Skipped for an empty text, so that the built-in index set just before stays the last word on
    // the number format.
    if (!s.number_format.text.empty()) set(folharo_style_set_number_format(h, s.number_format.text.c_str()));
    set(folharo_style_set_horizontal(h, static_cast<int>(s.horizontal)));
    set(folharo_style_set_vertical(h, static_cast<int>(s.vertical)));
    set(folharo_style_set_wrap(h, s.wrap ? 1 : 0));
    set(folharo_style_set_indent(h, s.indent));
    set(folharo_style_set_rotation(h, s.rotation));
    const std::array<std::pair<int, const folharo::Border*>, 4> edges = {
        {{FOLHARO_EDGE_LEFT, &s.left}, {FOLHARO_EDGE_RIGHT, &s.right}, {FOLHARO_EDGE_TOP, &s.top},
         {FOLHARO_EDGE_BOTTOM, &s.bottom}}};
    for (const auto& [edge, border] : edges) {
      set(folharo_style_set_border(h, edge, static_cast<int>(border->style), border->colour.index()));
    }
    set(folharo_style_set_fill(h, s.fill.index()));
    set(folharo_style_set_locked(h, s.locked ? 1 : 0));
    set(folharo_style_set_formula_hidden(h, s.formula_hidden ? 1 : 0));
    // Font name, points and number format are not among the fields HasFieldPastRange looks at. A
    // setter that refuses one of them traps here, unless another field of the style is past its
    // range as well.
    FUZZ_CHECK(all == !HasFieldPastRange(s), "a style setter refused a field in range, or took one past it");
    return all;
  }

  static folharo_status SetPageSetup(folharo_sheet* sheet, const folharo::PageSetup& p) {
    folharo_page_setup setup;
    // Comes before the assignments, which would otherwise be overwritten.
    folharo_page_setup_init(&setup);
    setup.orientation = static_cast<int>(p.orientation);
    setup.paper_size = p.paper_size;
    setup.scale = p.scale;
    setup.fit_width = p.fit_width;
    setup.fit_height = p.fit_height;
    setup.left_margin = p.left_margin;
    setup.right_margin = p.right_margin;
    setup.top_margin = p.top_margin;
    setup.bottom_margin = p.bottom_margin;
    setup.header_margin = p.header_margin;
    setup.footer_margin = p.footer_margin;
    // An empty header or footer goes as a null pointer. The others point into p, which has to live
    // until the call below returns.
    setup.header = p.header.empty() ? nullptr : p.header.c_str();
    setup.footer = p.footer.empty() ? nullptr : p.footer.c_str();
    setup.first_title_row = p.first_title_row;
    setup.title_row_count = p.title_row_count;
    setup.print_gridlines = p.print_gridlines ? 1 : 0;
    setup.centre_horizontally = p.centre_horizontally ? 1 : 0;
    setup.centre_vertically = p.centre_vertically ? 1 : 0;
    return folharo_sheet_set_page_setup(sheet, &setup);
  }

  // A call without a handle must give FOLHARO_NULL_ARGUMENT, and one with an
  // id no AddStyle gave FOLHARO_UNKNOWN_STYLE; neither is a call of the C++
  // front, so neither is compared.
  int Sheetless(folharo_sheet* sheet, folharo_style_id style, folharo_status status, Op op) const {
    // Tested before the style: a call with neither a sheet nor a known style is expected to be
    // refused for its handle.
    if (sheet == nullptr) {
      FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT, "a call on no sheet handle not refused with FOLHARO_NULL_ARGUMENT");
      return kNotMade;
    }
    // Relies on the ids given so far being no higher than the number of successful adds. Calls
    // that take no style are let through, since their picked id was not passed on.
    if (UsesStyle(op) && style > styles_.size()) {
      FUZZ_CHECK(status == FOLHARO_UNKNOWN_STYLE, "a style id no AddStyle gave not refused");
      return kNotMade;
    }
    return status;
  }

  int Unopened(folharo_status status) const {
    FUZZ_CHECK(status == FOLHARO_NULL_ARGUMENT, "a call on no workbook handle not refused with FOLHARO_NULL_ARGUMENT");
    return kNotMade;
  }

  folharo_sheet* SheetAt(std::uint8_t pick) const {
    if (pick > 0xF0 || sheets_.empty()) return nullptr;
    return sheets_[pick % sheets_.size()];
  }
  folharo_style_id StyleAt(std::uint8_t pick) const {
    // Gives one of the three ids just above the list's size, each of which Sheetless takes as
    // unknown. With 3 styles, pick 0xF1 (241) gives 3 + 1 + 241 % 3 = 5.
    if (pick > 0xF0) return static_cast<folharo_style_id>(styles_.size() + 1 + pick % 3);
    if (pick % (styles_.size() + 1) == 0) return FOLHARO_DEFAULT_STYLE;
    return styles_[pick % (styles_.size() + 1) - 1];
  }

  folharo_workbook* book_ = nullptr;
  std::vector<folharo_sheet*> sheets_;
  std::vector<folharo_style_id> styles_;
  // Holds the file error once no handle is left to ask; while book_ is set, FileError asks the
  // handle and this value is not read.
  std::int16_t open_error_ = 0;
};

}  // namespace folharo::fuzz
