#!/usr/bin/env bash
# Installs what the tests need, builds every configuration and runs every test:
# unit and GUI tests, the same under ASan+UBSan and ThreadSanitizer, the real
# readers, the Python package (on Debian 12's pandas 1.5 and, in a Debian 13
# root, pandas 2.2), the R package, the fuzzer, and the Windows build under
# Wine. Exits non-zero on any failure.
#
# Every build folder is configured with all of the options this script relies
# on, so that nothing an earlier configuration left in a folder's cache decides
# what is built (scripts/run.sh configures build/ without the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FOLHARO_JOBS:-$(nproc)}  # parallel build and test jobs

step() { printf '\n=== %s\n' "$*"; }
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

if [ "${FOLHARO_SKIP_INSTALL:-0}" != 1 ]; then
  step "install"
  scripts/install-deps.sh test
fi
source scripts/sanitizer-env.sh

# One folder for everything this run puts in the temporary directory: the
# folders it hands to the steps, and (through TMPDIR) whatever the steps, the
# tests and the programs they start make there themselves. It goes on every way
# out, a signal included.
work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
# And a home of its own: what the window manager, Wine, LibreOffice, Gnumeric
# and Java keep in a home stays in $work too, not in the user's.
source scripts/private-home.sh
use_private_home "$work"

# configure DIR OPTION...: the options not given here are those of a plain test
# build: tests on, no fuzzer.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DFOLHARO_BUILD_TESTS=ON -DFOLHARO_FUZZ=OFF "$@"
}

# run_ctest DIR TEST_REGEX...: ctest in DIR. Fails when it finds no tests at all
# or none matching one of the given patterns, so a test that was not built
# cannot pass by its absence.
run_ctest() {
  local dir=$1
  shift
  local listed
  listed=$(ctest --test-dir "$dir" -N)
  for pattern; do
    grep -qE "Test +#[0-9]+: ($pattern)\$" <<<"$listed" || fail "ctest in $dir lists no test matching $pattern"
  done
  ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$jobs"
}
expected_tests=('Lifecycle\..+' 'RunExportCommand\..+' 'frmFolharo_test' 'install_package' 'Convert\..+' 'CsvReader\..+'
                'XlsxInput\..+' 'OdsInput\..+' 'XmlReader\..+' '.+/FormulaTokens\..+' '.+/RefusedFormula\..+' 'WorkbookFormula\..+' 'CFormula\..+')

step "build and test (Release)"
configure build -DCMAKE_BUILD_TYPE=Release -DFOLHARO_BUILD_QT=ON -DFOLHARO_SANITIZE=OFF -DFOLHARO_TSAN=OFF
cmake --build build -j "$jobs"
run_ctest build "${expected_tests[@]}"

step "the real window on a virtual display"
scripts/screenshots.sh build "$work/screenshots"

step "build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DFOLHARO_BUILD_QT=ON -DFOLHARO_SANITIZE=ON -DFOLHARO_TSAN=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 run_ctest build-asan "${expected_tests[@]}"

step "writers on two threads under ThreadSanitizer"
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DFOLHARO_BUILD_QT=OFF -DFOLHARO_SANITIZE=OFF -DFOLHARO_TSAN=ON
cmake --build build-tsan -j "$jobs" --target writer_tests
build-tsan/bin/writer_tests --gtest_list_tests --gtest_filter='Lifecycle.*' | grep -qx '  WritersOnTwoThreads' ||
  fail "writer_tests has no Lifecycle.WritersOnTwoThreads"
TSAN_OPTIONS=halt_on_error=1 build-tsan/bin/writer_tests --gtest_filter='Lifecycle.*'

step "real readers"
scripts/test-readers.sh build

step "Python package"
scripts/test-python.sh

step "Python package on pandas 2 (Debian 13)"
scripts/test-pandas2.sh

step "R package"
scripts/test-r.sh

step "fuzzing"
scripts/fuzz.sh

step "Windows build under Wine"
scripts/test-windows.sh build-win build "$work/win32-screenshots"

step "all tests passed"
