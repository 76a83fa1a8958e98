#pragma once
// The export command: one press of the button. Toolkit-free; the window (Qt,
// Win32) or the headless program shows the message it hands over.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "folharo/FileFormat.hpp"

namespace folharo::app {

inline constexpr std::string_view kOutputFileName = "exemp_excel.xls";

struct ExportMessage {
  enum class Icon { Information, Warning };
  Icon icon = Icon::Information;
  std::string title;  // UTF-8
  std::string text;   // UTF-8, lines separated by CR LF
  bool created = false;
  std::string path;   // the output path, as built
};

using ShowMessage = std::function<void(const ExportMessage&)>;

// Makes a new writer, writes the sample worksheet to the program's folder +
// separator + "exemp_excel.xls", and calls show with the confirmation, or with
// the error when anything failed, while the writer is still alive.
// `format` chooses the file format; the window always writes BIFF2.
void RunExportCommand(const ShowMessage& show, FileFormat format = FileFormat::kBiff2);

// The same command with the program's folder and the four date texts given by
// the caller, so tests can place the file and make the command fail. A folder
// of nullopt is one the platform could not tell.
void RunExportCommand(const ShowMessage& show, const std::optional<std::string>& program_folder,
                      const std::array<std::string_view, 4>& date_texts, FileFormat format = FileFormat::kBiff2);

}  // namespace folharo::app
