# shellcheck shell=bash
# Sourced by the scripts that run programs built with sanitizers. Points
# AddressSanitizer, UndefinedBehaviorSanitizer and ThreadSanitizer at LLVM's
# symbolizer (Debian package llvm-14), so that the stack trace of a report names
# functions, files and lines instead of bare addresses.
folharo_symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [ ! -x "$folharo_symbolizer" ]; then
  echo "$folharo_symbolizer not found: install the Debian package llvm-14 (scripts/install-deps.sh test)" >&2
  exit 1
fi
export ASAN_SYMBOLIZER_PATH=$folharo_symbolizer
export UBSAN_SYMBOLIZER_PATH=$folharo_symbolizer
export TSAN_SYMBOLIZER_PATH=$folharo_symbolizer
