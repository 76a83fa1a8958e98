/*
 * Turns an error number into a fixed English phrase through a single switch.
 */
#include "folharo/errors.hpp"

namespace folharo::error {

// The returned view points at a string literal, so it stays valid for the whole run and nobody
// frees it. A number without a case, negative ones included, gives "Unknown error".
std::string_view Description(std::int16_t code) {
  switch (code) {
    case kNone: return "No error";
    case kInvalidCall: return "Invalid procedure call or argument";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kTypeMismatch: return "Type mismatch";
    case kInternal: return "Internal error";
    case kBadFileNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kDeviceIo: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kTooManyFiles: return "Too many files";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccess: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unknown error";
  }
}

}  // namespace folharo::error
