#pragma once
// folharo-convert run as a program of its own (POSIX): for what only a real
// process shows, signals and pipes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folharo::convert::testing {

// folharo-convert is built into the same folder as the test program.
inline std::filesystem::path ConverterProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "folharo-convert";
}

struct ChildOptions {
  bool pipe_in = false;         // else standard input is /dev/null
  bool pipe_out = false;        // else standard output is /dev/null
  bool ignore_sigpipe = false;  // started with SIGPIPE ignored, as some shells and services start programs
  std::string tmpdir;           // TMPDIR, when set
  bool close_err = false;       // standard error is a pipe nobody reads: its first message meets SIGPIPE
};

class Child {
 public:
  Child(const std::vector<std::string>& arguments, const ChildOptions& options) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if ((options.pipe_in && ::pipe(in) != 0) || (options.pipe_out && ::pipe(out) != 0) || ::pipe(err) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(options.pipe_in ? in[0] : null, 0);
      ::dup2(options.pipe_out ? out[1] : null, 1);
      ::dup2(err[1], 2);
      for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1], null}) {
        if (fd > 2) ::close(fd);
      }
      if (options.ignore_sigpipe) ::signal(SIGPIPE, SIG_IGN);
      if (!options.tmpdir.empty()) ::setenv("TMPDIR", options.tmpdir.c_str(), 1);
      const std::string program = ConverterProgram().string();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    for (const int fd : {in[0], out[1], err[1]}) {
      if (fd >= 0) ::close(fd);
    }
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (options.close_err) {
      ::close(err_);
      err_ = -1;
    }
  }
  ~Child() {
    CloseIn();
    CloseOut();
    if (err_ >= 0) ::close(err_);
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int in() const { return in_; }
  int out() const { return out_; }
  void CloseIn() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  void CloseOut() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }
  // Writes all of `bytes` to the child's standard input; false once it is closed.
  bool Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // True when the child's standard output has bytes to read within `milliseconds`.
  bool OutputReady(int milliseconds) const {
    pollfd ready{out_, POLLIN, 0};
    return ::poll(&ready, 1, milliseconds) == 1 && (ready.revents & POLLIN) != 0;
  }
  // Reads up to `limit` bytes of standard output, or all of it to its end.
  std::string ReadOut(std::size_t limit = std::string::npos) { return ReadAll(out_, limit); }
  // Waits for the end; its standard error.
  int Wait() {
    if (err_ >= 0) err_text_ = ReadAll(err_, std::string::npos);
    ::waitpid(pid_, &status_, 0);
    return status_;
  }
  const std::string& err() const { return err_text_; }

 private:
  static std::string ReadAll(int fd, std::size_t limit) {
    std::string text;
    char buffer[65536];
    while (text.size() < limit) {
      const std::size_t wanted = std::min(sizeof buffer, limit - text.size());
      const ssize_t n = ::read(fd, buffer, wanted);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  int status_ = -1;
  std::string err_text_;
};

}  // namespace folharo::convert::testing
