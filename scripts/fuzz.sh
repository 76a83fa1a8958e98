#!/usr/bin/env bash
# Builds the writer's libFuzzer harnesses with clang++ under ASan and UBSan and
# runs each for a bounded time on a copy of its seed corpus, so the repository
# is not modified: clsExcelFile (tests/fuzz/writer_fuzz.cpp, corpus/), then
# folharo::Workbook with the C interface (tests/fuzz/workbook_fuzz.cpp,
# workbook-corpus/), then the BIFF8 formula encoder (tests/fuzz/formula_fuzz.cpp,
# formula-corpus/) for 10 seconds more. Exits non-zero on any crash, failed check or sanitizer
# report; the input that caused it is kept in the build folder's
# fuzz-artifacts/.
#
# Usage: scripts/fuzz.sh [SECONDS]   (default 60, split evenly between the two)
# FOLHARO_FUZZ_BUILD_DIR picks the build folder (default build-fuzz).
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FOLHARO_FUZZ_BUILD_DIR:-$root/build-fuzz}
compiler=$(command -v clang++-14 || command -v clang++)
source "$root/scripts/sanitizer-env.sh"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFOLHARO_FUZZ=ON -DFOLHARO_SANITIZE=ON -DFOLHARO_TSAN=OFF -DFOLHARO_BUILD_TESTS=OFF -DFOLHARO_BUILD_QT=OFF >/dev/null
cmake --build "$build" --target folharo_writer_fuzz folharo_workbook_fuzz folharo_formula_fuzz -j "${FOLHARO_JOBS:-$(nproc)}"

work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

# fuzz HARNESS CORPUS WHAT SECONDS
fuzz() {
  local harness=$1 corpus=$2 what=$3 time=$4
  mkdir -p "$work/$harness"
  cp -r "$root/tests/fuzz/$corpus" "$work/$harness/corpus"
  echo "fuzzing $what for ${time} s"
  # The harness's own scratch folder goes inside $work: at its time limit
  # libFuzzer ends the process without running its exit handlers.
  TMPDIR=$work/$harness "$build/bin/folharo_${harness}_fuzz" -max_total_time="$time" -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$work/$harness/corpus"
}

fuzz writer corpus clsExcelFile $((seconds / 2))
fuzz workbook workbook-corpus "folharo::Workbook and the C interface" $((seconds - seconds / 2))
fuzz formula formula-corpus "the BIFF8 formula encoder" 10
echo "fuzz run passed: no crash, no failed check, no sanitizer report"
