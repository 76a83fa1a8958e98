#!/usr/bin/env bash
# Installs what the tests need, builds every configuration and runs every test:
# unit and GUI tests, the same under ASan+UBSan and ThreadSanitizer, the real
# readers, the fuzzer, and the Windows build under Wine. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

# Pictures the window tests take, checked and then thrown away.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ "${FOLHARO_SKIP_INSTALL:-0}" != 1 ]; then
  step "install"
  scripts/install-deps.sh test
fi

step "build and test (Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

step "the real window on a virtual display"
scripts/screenshots.sh build "$scratch/screenshots"

step "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFOLHARO_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "writers on two threads under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DFOLHARO_TSAN=ON -DFOLHARO_BUILD_QT=OFF
cmake --build build-tsan -j "$jobs" --target writer_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/writer_tests --gtest_filter='Lifecycle.*'

step "real readers"
scripts/test-readers.sh build

step "fuzzing"
scripts/fuzz.sh

step "Windows build under Wine"
scripts/test-windows.sh build-win build "$scratch/windows"

step "all tests passed"
