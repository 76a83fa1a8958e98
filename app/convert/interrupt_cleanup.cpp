#include "interrupt_cleanup.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace folharo::convert {
namespace {

// A signal handler may not allocate or lock: the names live in fixed slots,
// each published by an atomic flag once its bytes are in place.
constexpr std::size_t kSlots = 256;
constexpr std::size_t kPathBytes = 4096;

struct Slot {
  std::atomic<bool> used{false};
  std::array<char, kPathBytes> path{};
};

std::array<Slot, kSlots> slots;

extern "C" void RemoveTemporaries(int signal_number) {
  for (Slot& slot : slots) {
    if (slot.used.load()) std::remove(slot.path.data());
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void Handle(int signal_number) {
  // A shell starts background jobs with SIGINT ignored, nohup SIGHUP: that is kept.
  if (std::signal(signal_number, RemoveTemporaries) == SIG_IGN) std::signal(signal_number, SIG_IGN);
}

void InstallHandlers() {
  static const bool installed = [] {
    Handle(SIGINT);
    Handle(SIGTERM);
#ifdef SIGHUP
    Handle(SIGHUP);
#endif
#ifdef SIGPIPE
    Handle(SIGPIPE);
#endif
    return true;
  }();
  (void)installed;
}

std::string Native(const std::filesystem::path& path) {
  // The C library's remove() takes the narrow form of the name, which on
  // Windows cannot hold every name: such a file is then not removed.
  try {
    return path.string();
  } catch (...) {
    return {};
  }
}

}  // namespace

void RemoveOnInterrupt(const std::filesystem::path& path) {
  InstallHandlers();
  const std::string name = Native(path);
  if (name.empty() || name.size() >= kPathBytes) return;
  for (Slot& slot : slots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path.data(), name.c_str(), name.size() + 1);
    slot.used.store(true);
    return;
  }
}

void ForgetOnInterrupt(const std::filesystem::path& path) {
  const std::string name = Native(path);
  for (Slot& slot : slots) {
    if (slot.used.load() && name == slot.path.data()) {
      slot.used.store(false);
      return;
    }
  }
}

}  // namespace folharo::convert
