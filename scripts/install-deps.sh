#!/usr/bin/env bash
# Installs what Folharo needs on Debian 12: "run" for building and running the
# program, "test" (the default) for every test as well.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-test}
sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "install-deps: run as root, or install sudo, to install: ${packages[*]}" >&2
    exit 1
  fi
}

packages=(g++ cmake make pkg-config qt6-base-dev libgl-dev zlib1g-dev)  # zlib: the members of an .xlsx
if [ "$what" = test ]; then
  packages+=(
    googletest libgtest-dev libgmock-dev          # unit tests, and GoogleTest sources for the cross build
    clang-14 libclang-rt-14-dev                   # fuzzing
    llvm-14                                       # llvm-symbolizer: readable sanitizer stack traces
    locales                                       # regional-rule tests
    xvfb xauth xdotool x11-apps imagemagick openbox  # the window on a virtual display, screenshots
    poppler-utils                                 # pdftoppm: the picture of the styled workbook (render-styled-workbook.sh)
    mingw-w64 g++-mingw-w64-x86-64-posix wine64 wine   # the Windows build and its tests
    libz-mingw-w64-dev                            # zlib for the Windows folharo-convert, linked statically
    libreoffice-calc python3-uno python3-xlrd gnumeric # real readers of the files
    libapache-poi-java default-jdk-headless       # Apache POI HSSF, and javac for its check
    python3-pandas                                # pandas.read_excel
    python3-pybind11 python3-dev python3-venv python3-pip python3-setuptools python3-wheel  # the Python package's build
    python3-pytest python3-xlwt python3-jinja2    # its tests: pandas' xlwt engine to compare with, Styler
    python3-hypothesis                            # pandas' own test fixtures, for its Excel writer tests
    debootstrap                                   # the Debian 13 root for the tests on pandas 2 (test-pandas2.sh)
    nodejs                                        # SheetJS, and its command line for the conversion benchmark
    hyperfine time                                # bench/convert-compare.sh: timings and peak memory
    python3-olefile python3-msoffcrypto-tool      # the BIFF8 container and its RC4 encryption
    r-base-core r-cran-readxl                     # R's readxl (libxls), one more reader of the files
    r-base-dev r-cran-testthat                    # the R package's build (R CMD INSTALL, build, check) and its tests
    r-cran-openxlsx                               # bench/r_frame.R: R's .xlsx writer to compare with
    python3-statsmodels distro-info-data tzdata   # real CSV files for the conversion checks
    python3-openpyxl python3-xlsxwriter           # .xlsx workbooks to convert, and openpyxl reading what they hold
    strace                                        # the hostile .xlsx touches no file or socket but its own
  )
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

export DEBIAN_FRONTEND=noninteractive
# On a fresh machine the daily upgrade may hold the package lock for a while: wait for it.
apt_options=(-o DPkg::Lock::Timeout=600)
sudo_if_needed apt-get "${apt_options[@]}" update
sudo_if_needed apt-get "${apt_options[@]}" install -y --no-install-recommends "${packages[@]}"

if [ "$what" = test ]; then
  npm ci --no-audit --no-fund
fi
