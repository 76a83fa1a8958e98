#pragma once
// Removes the temporary files of a conversion when a signal ends the program
// (Ctrl+C, SIGTERM, SIGHUP of a closed terminal, SIGPIPE of a reader that
// went away), so that not even a half temporary file stays. A signal the
// program was started with ignored stays ignored.

#include <filesystem>

namespace folharo::convert {

// Installs the handlers (once) and remembers `path` until Forget.
void RemoveOnInterrupt(const std::filesystem::path& path);
void ForgetOnInterrupt(const std::filesystem::path& path);

}  // namespace folharo::convert
