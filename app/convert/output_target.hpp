#pragma once
// What OUTPUT names, decided before anything is written: a file to write
// beside it and put in its place when complete; a stream (a FIFO or a character
// device, or standard output) to write from the first byte to the last and
// never remove; or something to refuse with a reason, such as the input
// itself, so that a mistyped command destroys nothing.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace folharo::convert {

// The input, to tell whether another name leads to it.
struct InputIdentity {
  std::optional<std::filesystem::path> path;  // unset for standard input
  std::FILE* stream = nullptr;                // what is read

  bool Is(const std::filesystem::path& other) const;
};

struct OutputTarget {
  enum class Kind {
    kFile,            // a new file, or one that replaces the file there (or the file a symbolic link leads to)
    kStream,          // a FIFO or character device, opened by its name
    kStandardOutput,  // the name leads to the file standard output is open on (/dev/stdout)
  };
  Kind kind = Kind::kFile;
  std::string refusal;  // set when OUTPUT must not be written; the message
};

// A symbolic link as OUTPUT stays a link, as an editor keeps it: the file it
// leads to is replaced (or created, when the link dangles), the same rule as
// the library's (FileSystem::OpenReplacing). A link to a FIFO, to a
// character device or to standard output (/dev/stdout, /dev/fd/N) is written
// through as that stream; a link to anything else (a folder) is refused.
OutputTarget ExamineOutput(const std::filesystem::path& output, const InputIdentity& input,
                           std::FILE* standard_output);

}  // namespace folharo::convert
