#pragma once
// Where the running program lives; each platform supplies its own.

#include <optional>
#include <string>
#include <string_view>

namespace folharo::app {

// The folder that holds the running program's file, as UTF-8, exactly as the
// platform gives it; nullopt when the platform cannot tell.
std::optional<std::string> ProgramFolder();

// The platform's path separator: "/" on Linux, "\" on Windows.
std::string_view PathSeparator();

}  // namespace folharo::app
