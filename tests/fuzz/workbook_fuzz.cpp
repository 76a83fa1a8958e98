// libFuzzer harness for folharo::Workbook and the C interface's workbook,
// sheet and style functions (folharo.h).
//
// An input decodes into a sequence of calls on one workbook: Open (of a file,
// a folder, a file in no folder), AddStyle with every Style field drawn from
// edge values (enums and indent or rotation past their ranges, odd font names
// and format strings), AddSheet with odd names (31 and 32 units, the refused
// characters, names equal ignoring case, malformed UTF-8), every Sheet
// operation with rows and columns at and past the limits, on the current
// sheet, a finished one or a handle of no workbook, texts malformed or long,
// runs of thousands of cells, breaks, styles or sheets up to and past the
// limits, Close (twice, and calls after it), a workbook dropped unclosed, and
// a fault armed in the file layer (fault_file_layer.hpp: after a countdown of
// its calls, one or every call returns an error number, throws
// std::bad_alloc or throws std::runtime_error).
//
// Each sequence runs through two fronts: the C++ classes, and the C functions.
// (folharo_workbook_open takes only a path, so the C front opens its handle
// through the handle's Workbook on the recording file layer; every later call
// is a C function.) The C front also makes the calls only C has: null handles
// and pointers, and style ids no AddStyle gave. The checks:
//  - no crash, no sanitizer report, no exception out of an operation;
//  - every status is one the header names; never the C interface's internal
//    error;
//  - a failure the layer gives while a workbook is open sticks: the call
//    during which it happens and every later call on that workbook (Close
//    included, and a second Close) give the same status, kFileError or
//    kOutOfMemory (std::bad_alloc), and file_error() gives the layer's number
//    (7 for std::bad_alloc, 57 for std::runtime_error) after kFileError and 0
//    otherwise; an Open the layer fails gives its status and number, and the
//    calls after it kNotOpen;
//  - after Close gives kOk: the workbook holds no scratch file, the file on
//    disk is the bytes written, a well-formed compound file whose Workbook
//    stream is the globals and one substream for each sheet added, in order,
//    with its name (book_file_check.hpp); every later call gives kNotOpen;
//  - a workbook whose file was opened and that is dropped without a
//    successful Close leaves no file at its path (unless the layer's Delete
//    failed), and the folder holds no scratch file;
//  - both fronts give the same status for each call and write the same bytes
//    into each file, as long as both have the workbook open and until a Close
//    fails (from there the C handle is gone and the C++ workbook is not);
//  - a refused call (a status of a refused argument) has no effect: the C++
//    front runs the sequence again without them, and every other call gives
//    the same status and every file the same bytes.
//
// FOLHARO_FUZZ_TRACE=1 in the environment prints each call and its status.

#include <folharo/Workbook.hpp>
#include <folharo/errors.hpp>
#include <folharo/folharo.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/book_file_check.hpp"
#include "fuzz/fault_file_layer.hpp"
#include "fuzz/file_bytes.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/workbook_calls.hpp"
#include "fuzz/workbook_fronts.hpp"

namespace {

using namespace folharo::fuzz;
using folharo::Status;

// ---------------------------------------------------------------------------
// Running a sequence.

struct Paths {
  std::filesystem::path folder;
  std::string file, missing;
};

const Paths& TempPaths() {
  static const Paths paths = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "folharo-workbook-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    Paths made;
    made.folder = pattern;
    made.file = (made.folder / "book.xls").string();
    made.missing = (made.folder / "missing" / "book.xls").string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TempPaths().folder, ignored);
    });
    return made;
  }();
  return paths;
}

std::string PathOf(PathKind kind) {
  switch (kind) {
    case PathKind::kFile: return TempPaths().file;
    case PathKind::kFolder: return TempPaths().folder.string();
    case PathKind::kInMissingFolder: return TempPaths().missing;
  }
  return TempPaths().file;
}

bool IsKnownStatus(int code, bool c_front) {
  if (code >= 0 && code <= static_cast<int>(Status::kOutOfMemory)) return true;
  if (code == static_cast<int>(Status::kWorkbookTooLarge) || code == static_cast<int>(Status::kInvalidFormula)) {
    return true;
  }
  return c_front && (code == FOLHARO_NULL_ARGUMENT || code == FOLHARO_UNKNOWN_STYLE);
}

// The statuses of a refused argument or call, which must change nothing.
bool IsRefusal(int code) {
  switch (static_cast<Status>(code)) {
    case Status::kNotOpen: case Status::kNoSheet: case Status::kSheetFinished: case Status::kInvalidSheetName:
    case Status::kDuplicateSheetName: case Status::kTooManySheets: case Status::kOutOfRange: case Status::kInvalidText:
    case Status::kInvalidArgument: case Status::kOverlappingMerge: case Status::kTooManyFormats:
    case Status::kInvalidFormula:
      return true;
    default:
      // kTooManyStyles and kTooManyFonts are not among them: a font or format
      // that AddStyle added before it refused the XF stays (style_table.cpp).
      return false;
  }
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// The names in the harness's folder other than the output: scratch files left behind.
std::vector<std::string> StrayFiles() {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(TempPaths().folder)) {
    if (entry.path().string() != TempPaths().file) stray.push_back(entry.path().string());
  }
  return stray;
}

// FOLHARO_FUZZ_TRACE set: every call and its result to stderr, to read what an input does.
bool Tracing() {
  static const bool tracing = std::getenv("FOLHARO_FUZZ_TRACE") != nullptr;
  return tracing;
}

// What one run of a sequence saw.
struct Observation : LayerLog {
  std::vector<int> results;                // one per call; kNotMade where not compared
  std::vector<std::uint64_t> layer_calls;  // file layer calls made, one count per call
  // After a failed Close the fronts part: C has freed the handle and removed
  // the file, C++ does both at the next Open or when the workbook goes, so
  // their layer calls, and the point a fault strikes, differ from then on.
  bool parted = false;
  std::size_t files_before_parting = 0;
};

// The state of the one workbook, as the checks follow it.
enum class Phase : std::uint8_t { kNone, kOpen, kClosed, kCloseFailed, kOpenFailed };

class Harness {
 public:
  Harness(Observation& observation, bool c_front)
      : observation_(observation), files_(0, observation) {
    observation_.may_throw = kEveryLayerCall;
    if (c_front) {
      front_ = std::make_unique<CFront>(files_);
    } else {
      front_ = std::make_unique<CppFront>(files_);
    }
  }

  ~Harness() { Drop(); }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  int Run(const Call& call) {
    const std::uint64_t layer_calls_before = observation_.layer_calls_so_far;
    const bool compared = !observation_.parted && (phase_ == Phase::kOpen || call.op == Op::kOpen);
    int code = 0;
    try {
      code = Dispatch(call);
    } catch (...) {
      FUZZ_CHECK(false, "an exception left an operation");
    }
    observation_.layer_calls.push_back(observation_.layer_calls_so_far - layer_calls_before);
    if (Tracing()) {
      std::fprintf(stderr, "workbook_fuzz: %s op %u gave %d\n", front_->is_c() ? "C" : "C++",
                   static_cast<unsigned>(call.op), code);
    }
    return compared ? code : kNotMade;
  }

 private:
  // The failure the layer gave for the open workbook's file or scratch files, or 0.
  std::int16_t Failure() const {
    const std::shared_ptr<FileLog> file = files_.Created();
    return file != nullptr ? file->failure : 0;
  }

  void CheckCode(int code) const {
    if (code == kNotMade) return;
    if (code == FOLHARO_INTERNAL_ERROR && front_->is_c()) std::fprintf(stderr, "workbook_fuzz: C gave 18\n");
    FUZZ_CHECK(IsKnownStatus(code, front_->is_c()), "a status the header does not name");
  }

  // After a failure of the layer: `code` is its status, the same every time,
  // and file_error() its number.
  void CheckSticks(int code) {
    const std::int16_t failure = Failure();
    if (failure == 0 || code == kNotMade) return;
    if (sticky_ == 0) sticky_ = code;
    if (code != sticky_ || (code != static_cast<int>(Status::kFileError) && code != static_cast<int>(Status::kOutOfMemory))) {
      std::fprintf(stderr, "workbook_fuzz: %s: the file layer failed with %d, the workbook gave %d then %d\n",
                   front_->is_c() ? "C" : "C++", failure, sticky_, code);
    }
    FUZZ_CHECK(code == static_cast<int>(Status::kFileError) || code == static_cast<int>(Status::kOutOfMemory),
               "a call after a failure of the file layer gave neither kFileError nor kOutOfMemory");
    FUZZ_CHECK(code == sticky_, "a failure of the file layer reported with another status later");
    if (code == static_cast<int>(Status::kOutOfMemory)) {
      FUZZ_CHECK(failure == folharo::error::kOutOfMemory, "kOutOfMemory for a failure other than std::bad_alloc");
    }
    const std::int16_t file_error = front_->FileError();
    if (file_error != (code == static_cast<int>(Status::kFileError) ? failure : 0)) {
      std::fprintf(stderr, "workbook_fuzz: %s: status %d, layer failure %d, file_error() %d\n",
                   front_->is_c() ? "C" : "C++", code, failure, file_error);
    }
    FUZZ_CHECK(file_error == (code == static_cast<int>(Status::kFileError) ? failure : 0),
               "file_error() is not the layer's number after kFileError, or not 0 otherwise");
  }

  // Whether a workbook whose file was opened must have removed it: unless the
  // layer's Delete failed or threw.
  bool MustLeaveNoFile() const {
    return file_opened_ && observation_.failures_given[static_cast<unsigned>(LayerCall::kDelete)] == deletes_failed_;
  }

  // A workbook whose file was opened and that never closed with kOk leaves none.
  void CheckNoFileLeft() const {
    if (MustLeaveNoFile()) FUZZ_CHECK(!Exists(path_), "a workbook not closed with kOk left its file");
  }

  void CheckClosedFile() {
    const std::shared_ptr<FileLog> file = files_.Created();
    FUZZ_CHECK(file != nullptr && file->closed, "Close gave kOk and left the file open");
    FUZZ_CHECK(observation_.open_scratch_files[0] == 0, "Close gave kOk and kept a scratch file");
    FUZZ_CHECK(ReadFile(path_) == file->bytes, "the file on disk differs from the bytes written");
    std::vector<std::string> names = names_;
    if (names.empty()) names.push_back("Sheet1");
    const std::string fault = CheckBookFile(
        std::span(reinterpret_cast<const std::uint8_t*>(file->bytes.data()), file->bytes.size()), names);
    if (!fault.empty()) std::fprintf(stderr, "workbook_fuzz: %s\n", fault.c_str());
    FUZZ_CHECK(fault.empty(), "a closed workbook that is not well formed");
  }

  // From here on the fronts are not compared, nor the file of a workbook still
  // open, whose bytes are still to come.
  void Part() {
    if (!observation_.parted) {
      const bool still_open = phase_ == Phase::kOpen && file_opened_;
      observation_.files_before_parting = observation_.files.size() - (still_open ? 1 : 0);
    }
    observation_.parted = true;
  }

  void Drop() {
    front_->Drop();
    if (phase_ != Phase::kClosed) CheckNoFileLeft();
    FUZZ_CHECK(observation_.open_scratch_files[0] == 0, "a dropped workbook kept a scratch file");
    FUZZ_CHECK(StrayFiles().empty(), "a file left in the output's folder besides the output");
    phase_ = Phase::kNone;
    file_opened_ = false;
  }

  int Dispatch(const Call& call) {
    switch (call.op) {
      case Op::kOpen: return Open(call);
      case Op::kClose: return Close();
      case Op::kDrop:
        Drop();
        return 0;
      case Op::kFailFileLayer:
        observation_.faults[0] = call.fault;
        return 0;
      case Op::kAddStyle: {
        const int code = front_->AddStyle(call.cell_style);
        if (HasFieldPastRange(call.cell_style) && code != kNotMade) {
          FUZZ_CHECK(code != static_cast<int>(Status::kOk), "a style with a field past its range accepted");
        }
        return After(code);
      }
      case Op::kAddSheet: {
        const int code = front_->AddSheet(call.text);
        if (code == static_cast<int>(Status::kOk)) names_.push_back(call.text);
        return After(code);
      }
      case Op::kManyCells:
        ManyCells(call);
        return 0;
      case Op::kManyBreaks:
        for (std::uint32_t k = 0; k < call.count; ++k) {
          Call one;
          one.op = call.flag ? Op::kPageBreakBeforeColumn : Op::kPageBreakBeforeRow;
          one.sheet = call.sheet;
          one.indexes[0] = (call.indexes[0] + k * call.indexes[1]) % (call.flag ? 256U : 65536U);
          After(front_->OnSheet(one));
        }
        return 0;
      case Op::kManyStyles:
        for (std::uint32_t k = 0; k < call.count; ++k) {
          folharo::Style style;
          switch (call.indexes[0]) {
            case 0: style.font.points = 1 + k * 0.05; break;
            case 1: style.number_format.text = "0." + std::string(k % 200 + 1, '0') + std::string(k / 200, '#'); break;
            default:
              style.fill = folharo::Colour::Index(static_cast<std::uint8_t>(8 + k % 56));
              style.indent = static_cast<std::uint8_t>(k / 56 % 16);
              style.rotation = static_cast<std::int8_t>(k / 896);
              style.horizontal = folharo::HorizontalAlignment::kLeft;
              break;
          }
          After(front_->AddStyle(style));
        }
        return 0;
      case Op::kManySheets:
        for (std::uint32_t k = 0; k < call.count; ++k) {
          const std::string name = "S" + std::to_string(names_.size());
          const int code = front_->AddSheet(name);
          if (code == static_cast<int>(Status::kOk)) names_.push_back(name);
          After(code);
        }
        return 0;
      case Op::kNullArgument:
        return After(front_->NullArgument(call));
      default:
        return After(front_->OnSheet(call));
    }
  }

  int After(int code) {
    CheckCode(code);
    if (phase_ == Phase::kOpen || phase_ == Phase::kCloseFailed) CheckSticks(code);
    if (code != kNotMade && (phase_ == Phase::kClosed || phase_ == Phase::kOpenFailed || phase_ == Phase::kNone)) {
      FUZZ_CHECK(code == static_cast<int>(Status::kNotOpen) || code == static_cast<int>(Status::kNoSheet),
                 "a call on a workbook not open gave neither kNotOpen nor kNoSheet");
    }
    return code;
  }

  int Open(const Call& call) {
    // A workbook still open refuses a second Open (kAlreadyOpen, a unit test's
    // case): the harness drops it first, and its file goes.
    if (phase_ != Phase::kNone && phase_ != Phase::kClosed) {
      front_->Drop();
      CheckNoFileLeft();
    }
    path_ = PathOf(call.path);
    files_.Expect(path_);
    deletes_failed_ = observation_.failures_given[static_cast<unsigned>(LayerCall::kDelete)];
    names_.clear();
    sticky_ = 0;
    const int code = front_->Open(path_);
    CheckCode(code);
    file_opened_ = files_.Created() != nullptr;
    const std::int16_t failure = files_.CreationFailure();
    if (code == static_cast<int>(Status::kOk)) {
      FUZZ_CHECK(failure == 0, "Open gave kOk after a failure of the file layer");
      phase_ = Phase::kOpen;
      return code;
    }
    phase_ = Phase::kOpenFailed;
    FUZZ_CHECK(code == static_cast<int>(Status::kFileError) || code == static_cast<int>(Status::kOutOfMemory),
               "a failed Open gave neither kFileError nor kOutOfMemory");
    if (failure != 0) {
      if (front_->FileError() != (code == static_cast<int>(Status::kFileError) ? failure : 0)) {
        std::fprintf(stderr, "workbook_fuzz: %s: Open gave %d after a layer failure %d, file_error() %d\n",
                     front_->is_c() ? "C" : "C++", code, failure, front_->FileError());
      }
      FUZZ_CHECK(front_->FileError() == (code == static_cast<int>(Status::kFileError) ? failure : 0),
                 "a failed Open's file_error() is not the layer's number");
    }
    if (!front_->is_c()) CheckNoFileLeftAfterFailedOpen();
    return code;
  }

  // The Open that made the file and then failed removes it at once.
  void CheckNoFileLeftAfterFailedOpen() const {
    if (MustLeaveNoFile()) FUZZ_CHECK(!Exists(path_), "an Open that failed left its file");
  }

  int Close() {
    const Phase before = phase_;
    const int code = front_->Close();
    CheckCode(code);
    if (before == Phase::kOpen || before == Phase::kCloseFailed) {
      CheckSticks(code);
      if (code == static_cast<int>(Status::kOk)) {
        FUZZ_CHECK(before == Phase::kOpen, "a Close after a failed one gave kOk");
        CheckClosedFile();
        phase_ = Phase::kClosed;
      } else {
        FUZZ_CHECK(code == static_cast<int>(Status::kFileError) || code == static_cast<int>(Status::kOutOfMemory) ||
                       code == static_cast<int>(Status::kWorkbookTooLarge),
                   "a failed Close gave a status of a refused argument");
        phase_ = Phase::kCloseFailed;  // before Part: the file holds all it will
        Part();
        // C frees the handle whatever the result: the file goes with it.
        if (front_->is_c()) {
          CheckNoFileLeft();
          phase_ = Phase::kNone;
        }
      }
      return code;
    }
    if (code != kNotMade) FUZZ_CHECK(code == static_cast<int>(Status::kNotOpen), "a Close of a workbook not open");
    return code;
  }

  void ManyCells(const Call& call) {
    const std::uint32_t rows = call.indexes[0], columns = call.indexes[1], flags = call.indexes[2];
    const bool by_column = (flags & kColumnByColumn) != 0;
    // From A1, or from the far corner's side so that the run crosses the last row and column.
    const std::uint32_t first_row = (flags & kFromFarCorner) != 0 ? 65536 - rows / 2 : 0;
    const std::uint32_t first_column = (flags & kFromFarCorner) != 0 ? 256 - columns / 2 : 0;
    const std::string* text = (flags & kTexts) != 0 ? &call.text : nullptr;
    std::string numbered;
    for (std::uint32_t k = 0; k < call.count; ++k) {
      const std::uint32_t row = first_row + (by_column ? k % rows : k / columns);
      const std::uint32_t column = first_column + (by_column ? k / rows : k % columns);
      const std::string* value = text;
      if (text != nullptr && (flags & kDistinctValues) != 0) {
        numbered = *text + std::to_string(k);
        value = &numbered;
      }
      const int code = front_->RunCell(call.sheet, call.style, row, column, value, static_cast<double>(k));
      if (code == static_cast<int>(Status::kOk)) {
        FUZZ_CHECK(row < 65536 && column < 256, "a cell outside the sheet accepted");
      }
      After(code);
    }
  }

  Observation& observation_;
  RecordingFileSystem files_;
  std::unique_ptr<Front> front_;
  Phase phase_ = Phase::kNone;
  std::string path_;
  bool file_opened_ = false;      // the layer's Open gave the current workbook a file
  std::uint32_t deletes_failed_ = 0;  // Delete failures the layer had given before the current Open
  std::vector<std::string> names_;  // of the sheets added since the Open
  int sticky_ = 0;                  // the status of the failure, once a call gave it
};

Observation RunSequence(const std::vector<Call>& calls, bool c_front) {
  std::error_code ignored;  // a file that is not there is no fault
  std::filesystem::remove(TempPaths().file, ignored);
  Observation observation;
  {
    Harness harness(observation, c_front);
    observation.results.reserve(calls.size());
    for (const Call& call : calls) observation.results.push_back(harness.Run(call));
  }
  for (const auto& file : observation.files) {
    FUZZ_CHECK(file->closed || file->released, "a file still open after its workbook was dropped");
  }
  return observation;
}

// The files both runs opened before they parted hold the same bytes.
void CheckSameFiles(const Observation& a, const Observation& b, const char* what) {
  FUZZ_CHECK(a.parted == b.parted, what);
  const std::size_t count = a.parted ? a.files_before_parting : a.files.size();
  FUZZ_CHECK((b.parted ? b.files_before_parting : b.files.size()) == count, what);
  for (std::size_t i = 0; i < count; ++i) FUZZ_CHECK(a.files[i]->bytes == b.files[i]->bytes, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Call> calls = Decode(std::span(data, size));
  const Observation cpp = RunSequence(calls, false);
  const Observation c = RunSequence(calls, true);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (cpp.results[i] == kNotMade || c.results[i] == kNotMade || cpp.results[i] == c.results[i]) continue;
    // An error code no cell holds: C++ says so with kInvalidArgument, C with FOLHARO_OUT_OF_RANGE.
    if ((calls[i].op == Op::kError || calls[i].op == Op::kFormula) && cpp.results[i] == static_cast<int>(Status::kInvalidArgument) &&
        c.results[i] == FOLHARO_OUT_OF_RANGE) {
      continue;
    }
    std::fprintf(stderr, "workbook_fuzz: call %zu (op %u): C++ gave %d, C %d\n", i,
                 static_cast<unsigned>(calls[i].op), cpp.results[i], c.results[i]);
    FUZZ_CHECK(false, "the C and C++ fronts gave different statuses");
  }
  CheckSameFiles(cpp, c, "the C and C++ fronts wrote different bytes");

  // The same sequence without its refused calls.
  const bool faults_armed =
      std::any_of(calls.begin(), calls.end(), [](const Call& call) { return call.op == Op::kFailFileLayer; });
  std::vector<Call> kept;
  std::vector<int> kept_results;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (cpp.results[i] != kNotMade && IsRefusal(cpp.results[i])) {
      // Without this call a countdown of layer calls would end elsewhere.
      if (faults_armed && cpp.layer_calls[i] != 0) return 0;
      continue;
    }
    kept.push_back(calls[i]);
    kept_results.push_back(cpp.results[i]);
  }
  if (kept.size() == calls.size()) return 0;
  const Observation without_refused = RunSequence(kept, false);
  FUZZ_CHECK(without_refused.results == kept_results, "leaving out refused calls changed other results");
  CheckSameFiles(without_refused, cpp, "a refused call changed the bytes of a file");
  return 0;
}
