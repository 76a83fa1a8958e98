// folharo-export: one press of Exportar without a window. Prints the message
// box's title and text instead of showing them.

#include <cstdio>
#include <string>
#include <string_view>

#include "export_command.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: folharo-export [--help | --version | --format biff2|biff8]\n"
    "Writes the sample worksheet exemp_excel.xls into the folder that holds this\n"
    "program, replacing a file of that name, and prints where it went.\n"
    "--format biff8 writes it as an Excel 97-2003 workbook; biff2 (Excel 2.x) is\n"
    "the default.\n";

// The message as the box would show it: the title, then the text with each
// CR LF as a line break.
std::string AsLines(const folharo::app::ExportMessage& message) {
  std::string lines = message.title + "\n";
  std::string_view text = message.text;
  // Each pass moves one line over and drops its CR LF: "a\r\nb" appends "a\n" and leaves "b" for
  // the append after the loop.
  for (std::size_t cut = text.find("\r\n"); cut != std::string_view::npos; cut = text.find("\r\n")) {
    lines.append(text.substr(0, cut)).append("\n");
    text.remove_prefix(cut + 2);
  }
  lines.append(text).append("\n");
  return lines;
}

// Writes by length, because a string_view need not end in a null character.
void Print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

// Exit codes: 0 for a created file, the help or the version, 1 for an export that failed, 2 for a
// command line that was not understood.
int main(int argc, char** argv) {
  folharo::FileFormat format = folharo::FileFormat::kBiff2;
  if (argc == 3 && std::string_view(argv[1]) == "--format") {
    const std::string_view name = argv[2];
    if (name == "biff8") {
      format = folharo::FileFormat::kBiff8;
    } else if (name != "biff2") {
      Print(stderr, "folharo-export: unknown format: ");
      Print(stderr, name);
      Print(stderr, "\n");
      Print(stderr, kUsage);
      return 2;
    }
    // The format has been taken, so an argc of 1 skips the argument checks below and goes straight
    // to the export.
    argc = 1;
  }
  if (argc >= 2) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      Print(stdout, kUsage);
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      Print(stdout, "folharo-export " FOLHARO_VERSION "\n");
      return 0;
    }
    Print(stderr, "folharo-export: unexpected argument: ");
    // A lone argument is named itself, such as "--format" without a value; with more, the second
    // is named, so "--help x" reports x.
    Print(stderr, argc == 2 ? argument : std::string_view(argv[2]));
    Print(stderr, "\n");
    Print(stderr, kUsage);
    return 2;
  }

  bool created = false;
  // The callback runs before this call returns, so created is already set when the exit code is
  // chosen.
  folharo::app::RunExportCommand(
      [&created](const folharo::app::ExportMessage& message) {
        created = message.created;
        Print(created ? stdout : stderr, AsLines(message));
      },
      format);
  return created ? 0 : 1;
}
