#pragma once
// The file layer the writer is given. Its only output is the one the
// conversion opened (a staged file, or a stream: standard output, a FIFO, a
// device), which the writer opens under kOutputName and never deletes; its
// scratch files are the platform's. It keeps the system's own error of a
// failed call, so that a message can say "No space left on device" rather
// than a writer error number.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "folharo/FileSystem.hpp"

namespace folharo::convert {

class WriterFiles final : public FileSystem {
 public:
  // The name under which the writer opens the output.
  static constexpr std::string_view kOutputName = "folharo-convert output";

  // The output is `output`, which must outlive the writer; scratch files go
  // to the folder of `scratch_near`.
  WriterFiles(OutputFile& output, std::string scratch_near);
  // The output is `stream`, flushed at the writer's close; scratch files go
  // to the temporary folder.
  explicit WriterFiles(std::FILE* stream);
  ~WriterFiles() override;

  // The output is the conversion's: nothing to delete before opening it.
  bool IsOrdinaryFile(const std::string& path) override;
  std::int16_t Delete(const std::string& path) override;
  OpenResult Open(const std::string& path) override;
  OpenResult OpenReplacing(const std::string& path) override;
  ScratchResult OpenScratch(const std::string& near_path) override;

  // The system's error behind the latest failure, if a system call failed.
  std::error_code failure() const { return *failure_; }

 private:
  std::shared_ptr<std::error_code> failure_;  // shared with the files opened
  std::shared_ptr<FileSystem> platform_;
  std::unique_ptr<OutputFile> stream_file_;  // the stream's, when the output is a stream
  OutputFile& output_;
  std::string scratch_near_;
};

}  // namespace folharo::convert
