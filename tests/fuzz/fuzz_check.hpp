#pragma once
// The fuzz harnesses' check: a failed one names itself and stops the process
// the way libFuzzer records as a crash, with the input kept.

#include <cstdio>

#define FUZZ_CHECK(condition, message)                                                   \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "fuzz: check failed: %s (%s)\n", message, #condition);        \
      __builtin_trap();                                                                  \
    }                                                                                    \
  } while (false)
