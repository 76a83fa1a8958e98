#pragma once
// The POSIX file layer's OpenReplacing and OpenPendingFile (FileSystem.hpp says what they do).

#include <string>

#include "folharo/FileSystem.hpp"

namespace folharo::posix {

OpenResult OpenReplacing(const std::string& path);
PendingResult OpenPending(const std::string& near_path);

}  // namespace folharo::posix
