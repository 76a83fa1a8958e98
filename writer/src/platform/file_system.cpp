// What FileSystem gives a caller's file layer that does not replace files
// itself: the output written in place, and removed again when it is released
// without a successful Close, as a workbook never closed leaves no file.

#include "folharo/FileSystem.hpp"

#include "common/discard_output.hpp"

namespace folharo {
namespace {

class InPlaceOutput final : public OutputFile {
 public:
  InPlaceOutput(std::unique_ptr<OutputFile> file, FileSystem& files, std::string path)
      : file_(std::move(file)), files_(files), path_(std::move(path)) {}
  ~InPlaceOutput() override {
    if (closed_) return;
    file_.reset();
    // A destructor lets nothing out: a layer that throws here keeps its file.
    try {
      DiscardOutput(files_, path_);
    } catch (...) {
    }
  }
  InPlaceOutput(const InPlaceOutput&) = delete;
  InPlaceOutput& operator=(const InPlaceOutput&) = delete;

  std::int16_t Write(std::span<const std::byte> bytes) override { return file_->Write(bytes); }
  std::int16_t Close() override {
    const std::int16_t e = file_->Close();
    closed_ = e == 0;
    return e;
  }

 private:
  std::unique_ptr<OutputFile> file_;
  FileSystem& files_;
  std::string path_;
  bool closed_ = false;
};

}  // namespace

OpenResult FileSystem::OpenReplacing(const std::string& path) {
  OpenResult opened = Open(path);
  if (opened.error != 0 || !opened.file) return {nullptr, opened.error != 0 ? opened.error : error::kPathFileAccess};
  return {std::make_unique<InPlaceOutput>(std::move(opened.file), *this, path), 0};
}

}  // namespace folharo
