#!/usr/bin/env bash
# Installs what Folharo needs on Debian 12: "run" for building and running the
# program, "test" (the default) for every test as well.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-test}
sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(g++ cmake make pkg-config qt6-base-dev libgl-dev)
if [ "$what" = test ]; then
  packages+=(
    googletest libgtest-dev libgmock-dev          # unit tests, and GoogleTest sources for the cross build
    clang-14 libclang-rt-14-dev                   # fuzzing
    locales                                       # regional-rule tests
    xvfb xauth xdotool x11-apps imagemagick openbox  # the window on a virtual display, screenshots
    mingw-w64 g++-mingw-w64-x86-64-posix wine64 wine   # the Windows build and its tests
    libreoffice-calc python3-uno python3-xlrd gnumeric # real readers of the files
    nodejs                                        # SheetJS, and its command line for the conversion benchmark
    hyperfine time                                # bench/convert-compare.sh: timings and peak memory
  )
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

export DEBIAN_FRONTEND=noninteractive
sudo_if_needed apt-get update
sudo_if_needed apt-get install -y --no-install-recommends "${packages[@]}"

if [ "$what" = test ]; then
  npm ci --no-audit --no-fund
fi
