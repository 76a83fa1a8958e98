#!/usr/bin/env bash
# Installs a configured and built tree into a fresh prefix, then builds a small
# consumer against the installed package twice (CMake's find_package and
# pkg-config) and runs both builds.
# Usage: check_install.sh BUILD_DIR CONSUMER_SOURCE_DIR CXX_COMPILER [EXTRA_FLAGS]
set -euo pipefail

build_dir=$1
consumer_dir=$2
cxx=$3
extra_flags=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" \
  || { cat "$work/install.log"; exit 1; }
[[ -f $prefix/include/folharo/clsExcelFile.hpp ]] || { echo "headers not installed" >&2; exit 1; }
for file in libfolharo.a folharoConfig.cmake folharo.pc; do
  [[ -n $(find "$prefix" -name "$file") ]] || { echo "not installed: $file" >&2; exit 1; }
done
pc_dir=$(dirname "$(find "$prefix" -name folharo.pc)")

echo "== find_package(folharo)"
cmake -S "$consumer_dir" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" \
  >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/cmake-build"
"$work/cmake-build/folharo_consumer" "$work/cmake.xls"

echo "== pkg-config folharo"
pc_flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs folharo)
echo "pkg-config --cflags --libs folharo: $pc_flags"
# shellcheck disable=SC2086  # the flags are a list of words
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror $extra_flags "$consumer_dir/main.cpp" $pc_flags -o "$work/pc-consumer"
"$work/pc-consumer" "$work/pkg-config.xls"

cmp "$work/cmake.xls" "$work/pkg-config.xls"
echo "install check passed"
