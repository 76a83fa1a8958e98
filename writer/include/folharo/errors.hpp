#pragma once
// Result codes of the writer's operations: 0 for success, otherwise one of
// these error numbers.

#include <cstdint>
#include <string_view>

namespace folharo::error {

inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kInvalidCall = 5;       // a second password on one file
inline constexpr std::int16_t kOverflow = 6;          // a value that its field cannot hold
inline constexpr std::int16_t kOutOfMemory = 7;
inline constexpr std::int16_t kTypeMismatch = 13;     // a cell value with no conversion
inline constexpr std::int16_t kInternal = 51;          // an unexpected failure inside the writer
inline constexpr std::int16_t kBadFileNumber = 52;    // no file open under the writer's number
inline constexpr std::int16_t kFileNotFound = 53;
inline constexpr std::int16_t kDeviceIo = 57;
inline constexpr std::int16_t kDiskFull = 61;
inline constexpr std::int16_t kTooManyFiles = 67;
inline constexpr std::int16_t kPermissionDenied = 70;
inline constexpr std::int16_t kPathFileAccess = 75;
inline constexpr std::int16_t kPathNotFound = 76;

// A short English description, e.g. "Path/File access error" for 75.
std::string_view Description(std::int16_t code);

}  // namespace folharo::error
