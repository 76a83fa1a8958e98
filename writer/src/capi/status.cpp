// The C interface's version and the names of its result codes.

#include "capi/handles.hpp"
#include "folharo/errors.hpp"

namespace folharo::capi {
namespace {

// The C codes of the workbook's statuses are the C++ enum's values.
static_assert(FOLHARO_NOT_OPEN == ToC(Status::kNotOpen));
static_assert(FOLHARO_OVERLAPPING_MERGE == ToC(Status::kOverlappingMerge));
static_assert(FOLHARO_FILE_ERROR == ToC(Status::kFileError));
static_assert(FOLHARO_OUT_OF_MEMORY == ToC(Status::kOutOfMemory));
static_assert(FOLHARO_WORKBOOK_TOO_LARGE == ToC(Status::kWorkbookTooLarge));
static_assert(FOLHARO_INVALID_FORMULA == ToC(Status::kInvalidFormula));

}  // namespace
}  // namespace folharo::capi

extern "C" {

const char* folharo_version(void) noexcept { return FOLHARO_VERSION_STRING; }

const char* folharo_status_message(folharo_status status) noexcept {
  // Every text below is a literal, so the views end in a NUL.
  if ((status >= FOLHARO_OK && status <= FOLHARO_OUT_OF_MEMORY) || status == FOLHARO_WORKBOOK_TOO_LARGE ||
      status == FOLHARO_INVALID_FORMULA) {
    return folharo::Message(static_cast<folharo::Status>(status)).data();
  }
  switch (status) {
    case FOLHARO_NULL_ARGUMENT: return "a null handle or pointer where a value is needed";
    case FOLHARO_UNKNOWN_STYLE: return "the style id was not given by this workbook";
    case FOLHARO_INTERNAL_ERROR: return "an unexpected failure inside the library";
    default: return "unknown result code";
  }
}

const char* folharo_error_message(int16_t code) noexcept { return folharo::error::Description(code).data(); }

}  // extern "C"
