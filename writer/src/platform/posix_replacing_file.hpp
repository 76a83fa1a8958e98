#pragma once
// The POSIX file layer's OpenReplacing (FileSystem.hpp says what it does).

#include <string>

#include "folharo/FileSystem.hpp"

namespace folharo::posix {

OpenResult OpenReplacing(const std::string& path);

}  // namespace folharo::posix
