#!/usr/bin/env bash
# Follows README.md's "Using the writer from your own code" and "Using the
# writer from C and other languages" to the letter: their example programs and
# their commands, taken from the README itself, run with HOME in a temporary
# folder and BUILD_DIR as the build/ folder that the install command names.
# Both C++ routes (pkg-config and CMake) must build app.cpp and write the same
# report.xls; the three C routes (pkg-config with the static and with the
# shared library, CMake with the shared one) must build app.c as C11 and write
# the same compound file.
#
# Usage: check_install.sh BUILD_DIR README CXX_COMPILER C_COMPILER [EXTRA_FLAGS]
#
# EXTRA_FLAGS are the sanitizer flags BUILD_DIR was built with; a program that
# links its library needs them too. They reach the compiler from outside the
# README's text: CXXFLAGS, CFLAGS and LDFLAGS for CMake, and a g++ and a gcc
# first in PATH that add them for the pkg-config routes.
set -euo pipefail

build_dir=$(cd "$1" && pwd)
readme=$2
cxx=$3
cc=$4
extra_flags=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too

fail() {
  echo "install check: $*" >&2
  exit 1
}

# example NAME: the code block after the line "<!-- example: NAME -->".
example() {
  awk -v marker="<!-- example: $1 -->" '
    $0 == marker { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```/ { exit }
    state == 2 { print }
  ' "$readme"
}

# run_example NAME FOLDER: runs that block of commands in FOLDER, as a reader
# pasting it into a shell would, but stopping at the first failing command.
run_example() {
  local commands
  commands=$(example "$1")
  echo "== $1 (in $2)"
  printf '%s\n' "$commands" | sed 's/^/   $ /'
  (cd "$2" && bash -euo pipefail -c "$commands") || fail "the README's \"$1\" commands failed"
}

for name in app.cpp install pkg-config CMakeLists.txt cmake app.c c-pkg-config c-shared c-CMakeLists.txt c-cmake; do
  [[ -n $(example "$name") ]] || fail "README.md has no example \"$name\""
done

export HOME=$work/home
mkdir "$HOME"
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH  # what the commands need, they must say
if [[ -n $extra_flags ]]; then
  mkdir "$work/compiler"
  printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$cxx" "$extra_flags" >"$work/compiler/g++"
  printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$cc" "$extra_flags" >"$work/compiler/gcc"
  chmod +x "$work/compiler/g++" "$work/compiler/gcc"
  export PATH=$work/compiler:$PATH CXXFLAGS=$extra_flags CFLAGS=$extra_flags LDFLAGS=$extra_flags
fi

# The Folharo folder, as far as the install command looks: its build/.
mkdir "$work/folharo"
ln -s "$build_dir" "$work/folharo/build"
run_example install "$work/folharo"
prefix=$HOME/.local
for header in clsExcelFile.hpp Workbook.hpp folharo.h; do
  [[ -f $prefix/include/folharo/$header ]] || fail "header not installed: $header"
done
for file in libfolharo.a libfolharo.so folharoConfig.cmake folharo.pc folharo-shared.pc; do
  [[ -n $(find "$prefix" -name "$file") ]] || fail "not installed: $file"
done

for route in pkg-config cmake; do
  mkdir "$work/$route"
  example app.cpp >"$work/$route/app.cpp"
done
example CMakeLists.txt >"$work/cmake/CMakeLists.txt"
run_example pkg-config "$work/pkg-config"
run_example cmake "$work/cmake"

# BOF 8, CODEPAGE 6, format table 363, FONT 14, COLWIDTH 8, LABEL 17, two
# NUMBERs 19 each, INTEGER 13, an XF 8 before each of the four cells (four
# attribute sets), HORIZONTALPAGEBREAKS 8, EOF 4.
expected_size=511
for route in pkg-config cmake; do
  report=$work/$route/report.xls
  [[ -f $report ]] || fail "the $route build wrote no report.xls"
  size=$(stat -c %s "$report")
  [[ $size -eq $expected_size ]] || fail "the $route build wrote $size bytes, not $expected_size"
done
cmp "$work/pkg-config/report.xls" "$work/cmake/report.xls" || fail "the two builds wrote different files"

# The Workbook example, built and run as app.cpp is through pkg-config.
compound_signature=d0cf11e0a1b11ae1
mkdir "$work/workbook"
example sales.cpp >"$work/workbook/sales.cpp"
(cd "$work/workbook" && export PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig" &&
  g++ -std=c++20 -Wall -Wextra -Werror sales.cpp $(pkg-config --cflags --libs folharo) -o sales && ./sales) ||
  fail "the README's Workbook example did not build or run"
[[ $(od -An -tx1 -N8 "$work/workbook/sales.xls" | tr -d ' \n') == "$compound_signature" ]] ||
  fail "the README's Workbook example wrote no compound file"

# The C program, as C11, through the static and the shared library.
c_routes=(c-pkg-config c-shared c-cmake)
for route in "${c_routes[@]}"; do
  mkdir "$work/$route"
  example app.c >"$work/$route/app.c"
done
example c-CMakeLists.txt >"$work/c-cmake/CMakeLists.txt"
for route in "${c_routes[@]}"; do
  run_example "$route" "$work/$route"
done
[[ $(readelf -d "$work/c-shared/app-shared" | grep -c 'NEEDED.*libfolharo\.so') -eq 1 ]] ||
  fail "app-shared does not load libfolharo.so"
! readelf -d "$work/c-pkg-config/app" | grep -q 'NEEDED.*libfolharo' || fail "folharo.pc gave app the shared library"
for route in "${c_routes[@]}"; do
  report=$work/$route/report.xls
  [[ -f $report ]] || fail "the $route build wrote no report.xls"
  [[ $(od -An -tx1 -N8 "$report" | tr -d ' \n') == "$compound_signature" ]] ||
    fail "the $route build's report.xls is not a compound file"
  cmp "$work/c-pkg-config/report.xls" "$report" || fail "the $route build wrote another file than c-pkg-config"
done
c_size=$(stat -c %s "$work/c-pkg-config/report.xls")
echo "install check passed: both C++ routes of the README wrote the same $expected_size-byte report.xls," \
  "the Workbook example a compound file, the three C routes the same $c_size-byte compound file"
