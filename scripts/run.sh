#!/usr/bin/env bash
# Installs what Folharo needs, builds it and runs it: the window where a display
# is available, the headless export where none is.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${FOLHARO_SKIP_INSTALL:-0}" != 1 ]; then
  scripts/install-deps.sh run
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DFOLHARO_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/folharo
else
  exec build/bin/folharo-export
fi
