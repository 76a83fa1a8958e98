#!/usr/bin/env bash
# Installs what Folharo needs, builds it and runs it: the window where a display
# is available, the headless export where none is.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${FOLHARO_SKIP_INSTALL:-0}" != 1 ]; then
  scripts/install-deps.sh run
fi
# Every option named: build/ is also scripts/test.sh's folder, which turns the tests on.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DFOLHARO_BUILD_TESTS=OFF -DFOLHARO_BUILD_QT=ON \
  -DFOLHARO_SANITIZE=OFF -DFOLHARO_TSAN=OFF -DFOLHARO_FUZZ=OFF
cmake --build build -j "${FOLHARO_JOBS:-$(nproc)}"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/folharo
else
  exec build/bin/folharo-export
fi
