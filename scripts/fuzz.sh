#!/usr/bin/env bash
# Builds the writer's libFuzzer harness with clang++ under ASan and UBSan and
# runs it for a bounded time on a copy of the seed corpus, so the repository is
# not modified. Exits non-zero on any crash, failed check or sanitizer report;
# the input that caused it is kept in the build folder's fuzz-artifacts/.
#
# Usage: scripts/fuzz.sh [SECONDS]   (default 60)
# FOLHARO_FUZZ_BUILD_DIR picks the build folder (default build-fuzz).
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FOLHARO_FUZZ_BUILD_DIR:-$root/build-fuzz}
compiler=$(command -v clang++-14 || command -v clang++)
source "$root/scripts/sanitizer-env.sh"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFOLHARO_FUZZ=ON -DFOLHARO_SANITIZE=ON -DFOLHARO_TSAN=OFF -DFOLHARO_BUILD_TESTS=OFF -DFOLHARO_BUILD_QT=OFF >/dev/null
cmake --build "$build" --target folharo_writer_fuzz -j "${FOLHARO_JOBS:-$(nproc)}"

work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
cp -r "$root/tests/fuzz/corpus" "$work/corpus"
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

echo "fuzzing clsExcelFile for ${seconds} s"
# The harness's own scratch folder goes inside $work: at its time limit
# libFuzzer ends the process without running its exit handlers.
TMPDIR=$work "$build/bin/folharo_writer_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$work/corpus"
echo "fuzz run passed: no crash, no failed check, no sanitizer report"
