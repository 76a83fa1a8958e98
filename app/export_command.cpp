#include "export_command.hpp"

#include <cstdint>
#include <memory>
#include <new>

#include "folharo/FileSystem.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "program_location.hpp"
#include "sample_worksheet.hpp"

namespace folharo::app {
namespace {

constexpr std::string_view kTitle = "Excel Class";
constexpr std::string_view kLineBreak = "\r\n";

using FolderLookup = std::function<std::optional<std::string>()>;

ExportMessage Created(const std::string& path) {
  ExportMessage message;
  message.icon = ExportMessage::Icon::Information;
  message.title = kTitle;
  message.text = "Excel BIFF Spreadsheet created.";
  message.text.append(kLineBreak).append("Filename: ").append(path);
  message.created = true;
  message.path = path;
  return message;
}

// `path` is empty when the folder was never found; the text then names the
// file alone.
ExportMessage NotCreated(const std::string& path, std::int16_t error_number) {
  ExportMessage message;
  message.icon = ExportMessage::Icon::Warning;
  message.title = kTitle;
  message.text = "Excel BIFF Spreadsheet not created.";
  message.text.append(kLineBreak).append("Filename: ").append(path.empty() ? std::string(kOutputFileName) : path);
  message.text.append(kLineBreak).append("Error ").append(std::to_string(error_number)).append(": ");
  message.text.append(error::Description(error_number));
  message.created = false;
  message.path = path;
  return message;
}

void KeepFirst(std::int16_t& first_error, std::int16_t code) {
  if (first_error == 0) first_error = code;
}

// Ends a press that failed half-way: the writer's destructor releases the
// handle of the unfinished file, which is then removed through the same file
// layer (paths are UTF-8 on every platform). Only a file this press created is
// removed; after a failed CreateFile whatever stands there is not ours.
void Abandon(std::unique_ptr<clsExcelFile>& writer, const std::string& path, bool created) {
  writer.reset();
  if (!created) return;
  const std::shared_ptr<FileSystem> files = PlatformFileSystem();
  if (files->IsOrdinaryFile(path)) files->Delete(path);
}

void Run(const ShowMessage& show, const FolderLookup& program_folder,
         const std::array<std::string_view, 4>& date_texts, FileFormat format) {
  std::unique_ptr<clsExcelFile> writer;
  std::string path;
  bool created = false;
  std::int16_t first_error = 0;    // of a writer call
  std::int16_t command_error = 0;  // of the command itself
  try {
    writer = std::make_unique<clsExcelFile>(format);
    const std::optional<std::string> folder = program_folder();
    if (!folder) {
      command_error = error::kPathNotFound;
    } else {
      // The folder is taken as it is: a trailing separator stays.
      path = *folder + std::string(PathSeparator()) + std::string(kOutputFileName);
      const std::int16_t opened = writer->CreateFile(path);
      created = opened == 0;
      KeepFirst(first_error, opened);
      const SampleOutcome outcome = WriteSampleWorksheet(*writer, date_texts);
      KeepFirst(first_error, outcome.first_error);
      if (outcome.date_unreadable) {
        command_error = error::kTypeMismatch;
      } else {
        KeepFirst(first_error, writer->CloseFile());
      }
    }
  } catch (const std::bad_alloc&) {
    command_error = error::kOutOfMemory;
  }

  if (command_error != 0) {
    Abandon(writer, path, created);
    show(NotCreated(path, first_error != 0 ? first_error : command_error));
    return;
  }
  // The writer lives until the message has been dismissed.
  show(first_error == 0 ? Created(path) : NotCreated(path, first_error));
}

}  // namespace

void RunExportCommand(const ShowMessage& show, FileFormat format) {
  Run(show, ProgramFolder, kSampleDateTexts, format);
}

void RunExportCommand(const ShowMessage& show, const std::optional<std::string>& program_folder,
                      const std::array<std::string_view, 4>& date_texts, FileFormat format) {
  Run(show, [&program_folder] { return program_folder; }, date_texts, format);
}

}  // namespace folharo::app
