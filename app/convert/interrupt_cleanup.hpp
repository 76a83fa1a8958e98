#pragma once
// Removes the temporary files of a conversion when an interrupt (Ctrl+C,
// SIGTERM) ends the program, so that not even a half temporary file stays.

#include <filesystem>

namespace folharo::convert {

// Installs the handlers (once) and remembers `path` until Forget.
void RemoveOnInterrupt(const std::filesystem::path& path);
void ForgetOnInterrupt(const std::filesystem::path& path);

}  // namespace folharo::convert
