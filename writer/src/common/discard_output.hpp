#pragma once
// Removing the output of a write that failed or was abandoned.

#include <string>

#include "folharo/FileSystem.hpp"

namespace folharo {

// Only an ordinary file goes: a character device or a FIFO that the caller
// named as the output (/dev/full, a pipe) was not made by the writer, and
// unlinking it, as root, would take the node away from everyone.
inline void DiscardOutput(FileSystem& files, const std::string& path) {
  if (files.IsOrdinaryFile(path)) files.Delete(path);
}

}  // namespace folharo
