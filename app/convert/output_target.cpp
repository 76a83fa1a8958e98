/*
 * Sorts an output name into a kind or a refusal by asking the file system about it, without
 * opening or writing anything there. The input test comes first, then the name's own type, and for
 * a symbolic link the type of what it leads to. A refused target still has the default kind kFile,
 * so `refusal` must be read before `kind`.
 */
#include "output_target.hpp"

#include "console.hpp"

namespace folharo::convert {
namespace {

namespace fs = std::filesystem;

bool IsStream(fs::file_type type) { return type == fs::file_type::fifo || type == fs::file_type::character; }

std::string Refusal(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "is a folder: name a file to write";
    case fs::file_type::block: return "is a block device: refusing to write a spreadsheet onto it";
    case fs::file_type::socket: return "is a socket: name a file, a FIFO or '-' to write";
    default: return "is not a file that can be written";
  }
}

}  // namespace

bool InputIdentity::Is(const fs::path& other) const {
  if (path) {
    // The error_code overload does not throw: an output that does not exist yet is simply not the
    // input.
    std::error_code failure;
    return fs::equivalent(*path, other, failure) && !failure;
  }
  return stream != nullptr && IsOpenOn(stream, other);
}

OutputTarget ExamineOutput(const fs::path& output, const InputIdentity& input, std::FILE* standard_output) {
  OutputTarget target;
  if (input.Is(output)) {
    target.refusal = "is the input: refusing to write over it (name another OUTPUT)";
    return target;
  }
  std::error_code failure;
  // symlink_status does not follow a link, so a link arrives below as a link and not as its
  // target.
  const fs::file_status own = fs::symlink_status(output, failure);
  // Unknown (a folder that cannot be searched): creating the file tells why in the system's words.
  if (own.type() == fs::file_type::not_found || own.type() == fs::file_type::regular ||
      own.type() == fs::file_type::none) {
    return target;
  }
  if (own.type() == fs::file_type::symlink) {
    const fs::file_status led_to = fs::status(output, failure);
    // Asked before the target's type: standard output may be redirected to a regular file, which
    // would otherwise pass as kFile and be replaced instead of written through.
    if (standard_output != nullptr && IsOpenOn(standard_output, output)) {
      target.kind = OutputTarget::Kind::kStandardOutput;
    } else if (IsStream(led_to.type())) {
      target.kind = OutputTarget::Kind::kStream;
    } else if (led_to.type() != fs::file_type::regular && led_to.type() != fs::file_type::not_found &&
               led_to.type() != fs::file_type::none) {
      target.refusal = Refusal(led_to.type());
    }
    return target;  // the file it leads to is replaced, or created when it dangles
  }
  if (IsStream(own.type())) {
    target.kind = OutputTarget::Kind::kStream;
    return target;
  }
  target.refusal = Refusal(own.type());
  return target;
}

}  // namespace folharo::convert
