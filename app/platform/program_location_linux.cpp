/*
 * Finds the running program's folder through the /proc/self/exe link, and answers nullopt when the
 * link cannot be read.
 */
#include <filesystem>
#include <system_error>

#include "program_location.hpp"

namespace folharo::app {

std::optional<std::string> ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return std::nullopt;
  return program.parent_path().string();
}

std::string_view PathSeparator() { return "/"; }

}  // namespace folharo::app
