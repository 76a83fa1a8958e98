#!/usr/bin/env bash
# The R package (bindings/r): R CMD build, then R CMD check of the tarball,
# which installs it and runs its testthat tests (round trips through readxl,
# bad input, the lower-level interface), then the round-trip files read back
# by xlrd and LibreOffice, and the tests again with the package built under
# AddressSanitizer and UndefinedBehaviorSanitizer. The package's own C files
# are compiled with -Wall -Wextra -Wpedantic -Werror throughout. Fails on any
# check ERROR or WARNING; prints the NOTEs. Everything goes into build-r/.
set -euo pipefail
cd "$(dirname "$0")/.."
# A UTF-8 locale that every Debian system has: R reads the tests' non-ASCII texts (sheet names
# among them) in the session's encoding, and a fresh machine may have no locale set at all.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
jobs=${FOLHARO_JOBS:-$(nproc)}
out=build-r

rm -rf "$out"
mkdir "$out"
# R's own flags (Debian's: -g -O2 and hardening), and for the package's C strict warnings too.
printf 'CFLAGS += -Wall -Wextra -Wpedantic -Werror\n' > "$out/Makevars-strict"
export R_MAKEVARS_USER=$PWD/$out/Makevars-strict
# configure copies the writer's sources into the package, so that the tarball holds them.
bindings/r/configure
(cd "$out" && R CMD build --no-manual ../bindings/r)
tarball=$(ls "$out"/folharo_*.tar.gz)

# No network here: R CMD check would otherwise note that it cannot check the clock against a time server.
(cd "$out" && MAKEFLAGS=-j$jobs _R_CHECK_SYSTEM_CLOCK_=0 R CMD check --no-manual "$(basename "$tarball")") || {
  cat "$out"/folharo.Rcheck/00check.log
  [ -f "$out"/folharo.Rcheck/tests/testthat.Rout.fail ] && cat "$out"/folharo.Rcheck/tests/testthat.Rout.fail
  exit 1
}
log=$out/folharo.Rcheck/00check.log
if grep -qE '\.\.\. (WARNING|ERROR)' "$log"; then
  echo "FAIL: R CMD check reported a warning or an error" >&2
  cat "$log" >&2
  exit 1
fi
grep -A6 -E '\.\.\. NOTE' "$log" || echo "R CMD check: no notes"
grep -E '^\[ FAIL|^\[ OK|FAIL [0-9]+ \| WARN' "$out"/folharo.Rcheck/tests/testthat.Rout || true

# The package as R CMD check installed it, writing the round-trip cases for xlrd and LibreOffice.
mkdir "$out/roundtrip"
R_LIBS="$out/folharo.Rcheck" Rscript tests/r/write_roundtrip_files.R "$out/roundtrip"
/usr/bin/python3 tests/r/check_roundtrip.py "$out/roundtrip"

# The tests once more, over the package built with the sanitizers (R itself is not instrumented: it leaks at exit,
# hence no leak check). The package's sources come from the tarball, as above.
sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -g -O1"
printf 'CFLAGS = %s -Wall -Wextra -Wpedantic -Werror\nCXX20FLAGS = %s\nLDFLAGS = -fsanitize=address,undefined\n' \
  "$sanitize" "$sanitize" > "$out/Makevars-sanitize"
mkdir "$out/sanitize-lib"
MAKEFLAGS=-j$jobs R_MAKEVARS_USER=$PWD/$out/Makevars-sanitize \
  R CMD INSTALL --no-test-load --library="$out/sanitize-lib" "$tarball" > "$out/sanitize-install.log" 2>&1 ||
  { cat "$out/sanitize-install.log"; exit 1; }
sanitize_lib=$PWD/$out/sanitize-lib
(cd bindings/r/tests &&
  LD_PRELOAD="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)" \
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  R_LIBS="$sanitize_lib" Rscript -e 'testthat::test_dir("testthat", package = "folharo",
    load_package = "installed", reporter = "summary", stop_on_failure = TRUE)')
