#!/usr/bin/env bash
# Follows README.md's "Using the writer from your own code" to the letter: its
# example program and its commands, taken from the README itself, run with HOME
# in a temporary folder and BUILD_DIR as the build/ folder that the install
# command names. Both routes (pkg-config and CMake) must build the program, and
# it must write the same report.xls both times.
#
# Usage: check_install.sh BUILD_DIR README CXX_COMPILER [EXTRA_FLAGS]
#
# EXTRA_FLAGS are the sanitizer flags BUILD_DIR was built with; a program that
# links its library needs them too. They reach the compiler from outside the
# README's text: CXXFLAGS and LDFLAGS for CMake, and a g++ first in PATH that
# adds them for the pkg-config route.
set -euo pipefail

build_dir=$(cd "$1" && pwd)
readme=$2
cxx=$3
extra_flags=${4:-}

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

for name in app.cpp install pkg-config CMakeLists.txt cmake; do
  [[ -n $(example "$name") ]] || fail "README.md has no example \"$name\""
done

export HOME=$work/home
mkdir "$HOME"
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH  # what the commands need, they must say
if [[ -n $extra_flags ]]; then
  mkdir "$work/compiler"
  printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$cxx" "$extra_flags" >"$work/compiler/g++"
  chmod +x "$work/compiler/g++"
  export PATH=$work/compiler:$PATH CXXFLAGS=$extra_flags LDFLAGS=$extra_flags
fi

# The Folharo folder, as far as the install command looks: its build/.
mkdir "$work/folharo"
ln -s "$build_dir" "$work/folharo/build"
run_example install "$work/folharo"
prefix=$HOME/.local
[[ -f $prefix/include/folharo/clsExcelFile.hpp ]] || fail "headers not installed"
for file in libfolharo.a folharoConfig.cmake folharo.pc; do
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
echo "install check passed: both routes of the README wrote the same $expected_size-byte report.xls"
