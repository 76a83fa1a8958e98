#!/usr/bin/env bash
# Times folharo-convert against LibreOffice (soffice --headless --convert-to
# xls, with a warmed-up private profile) and Gnumeric's ssconvert on the same
# .xlsx (a bold header and ROWS x COLUMNS cells of integers, styled decimals,
# dates and shared-string texts, written by XlsxWriter), prints each one's
# time and how many times slower than folharo-convert it is, then
# folharo-convert's peak memory.
#
# Usage: bench/xlsx-compare.sh BUILD_DIR [ROWS [COLUMNS]]
#   ROWS x COLUMNS defaults to 10000 x 100 (1,000,000 cells).
# Environment: RUNS (timed runs of folharo-convert, default 10; the peers get 3).
# Needs hyperfine, GNU time (/usr/bin/time) and python3-xlsxwriter.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 3 ]]; then
  sed -n '2,13p' "$0" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
rows=${2:-10000}
columns=${3:-100}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
convert=$build_dir/bin/folharo-convert
runs=${RUNS:-10}
peer_runs=3

[[ -x $convert ]] || { echo "$convert not found: build it first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-xlsx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$repo/bench/converter-timing.sh"
book=$work/mixed.xlsx
/usr/bin/python3 "$repo/bench/make-mixed-xlsx.py" "$rows" "$columns" "$book"
echo "input: $rows rows x $columns columns = $((rows * columns)) cells (+ header), $(stat -c %s "$book") bytes of .xlsx"
echo "every converter writes Excel 97-2003 (BIFF8)"
echo

time_converter folharo-convert "$runs" "rm -f $work/folharo.xls" "$convert -q $book $work/folharo.xls"
if command -v soffice >/dev/null; then
  profile=file://$work/lo-profile
  warm_libreoffice "$profile" "$book"
  time_converter soffice "$peer_runs" "rm -f $work/lo/mixed.xls" \
    "soffice --headless -env:UserInstallation=$profile --convert-to xls --outdir $work/lo $book"
else
  echo "soffice: not installed (Debian package libreoffice-calc), skipped"
fi
if command -v ssconvert >/dev/null; then
  time_converter ssconvert "$peer_runs" "rm -f $work/gnumeric.xls" \
    "ssconvert --export-type=Gnumeric_Excel:excel_biff8 $book $work/gnumeric.xls"
else
  echo "ssconvert: not installed (Debian package gnumeric), skipped"
fi

print_comparison

echo
rss=$( { /usr/bin/time -f '%M' "$convert" -q "$book" "$work/memory.xls" >/dev/null; } 2>&1 | tail -n 1)
echo "folharo-convert peak memory (GNU time, maximum resident set size): $rss KB"
