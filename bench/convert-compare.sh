#!/usr/bin/env bash
# Times folharo-convert against the other CSV-to-.xls converters of this
# machine on the same CSV (a header and ROWS x COLUMNS cells of mixed
# integers, decimals, ISO dates and texts), prints each one's time and how
# many times slower than folharo-convert it is, then folharo-convert's peak
# memory at two input sizes.
#
# Usage: bench/convert-compare.sh BUILD_DIR [ROWS [COLUMNS]]
#   ROWS x COLUMNS defaults to 10000 x 100 (1,000,000 cells); the memory check
#   also converts ten times as many rows (with --split when they exceed a sheet).
# Environment: FORMAT=biff8|biff2 (default: biff8 when this build's writer
#   writes it, else biff2), RUNS (timed runs per converter, default 5; the
#   slow peers get 3).
#
# Peers: Gnumeric's ssconvert, LibreOffice (soffice --headless --convert-to
# xls, with a warmed-up private profile) and SheetJS (npm xlsx after `npm ci`,
# reading the CSV and writing BIFF8 through bench/sheetjs_convert.mjs under
# node). A missing peer is reported and skipped. Needs hyperfine and GNU time (/usr/bin/time).
set -euo pipefail

if [[ $# -lt 1 || $# -gt 3 ]]; then
  sed -n '2,20p' "$0" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
rows=${2:-10000}
columns=${3:-100}
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
convert=$build_dir/bin/folharo-convert
runs=${RUNS:-5}
peer_runs=3

[[ -x $convert ]] || { echo "$convert not found: build it first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-convert-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$repo/bench/converter-timing.sh"

csv=$work/mixed.csv
big_csv=$work/mixed-big.csv
/usr/bin/python3 "$repo/bench/make-mixed-csv.py" "$rows" "$columns" >"$csv"
/usr/bin/python3 "$repo/bench/make-mixed-csv.py" $((rows * 10)) "$columns" >"$big_csv"

format=${FORMAT:-}
if [[ -z $format ]]; then
  printf 'a\n1\n' >"$work/probe.csv"  # the default format, biff8, unless this writer refuses it
  if "$convert" -q "$work/probe.csv" "$work/probe.xls" 2>/dev/null; then format=biff8; else format=biff2; fi
fi

cells=$((rows * columns))
echo "input: $rows rows x $columns columns = $cells cells (+ header), $(stat -c %s "$csv") bytes"
echo "folharo-convert --format=$format; peers write Excel 97-2003 (BIFF8)"
echo

time_converter folharo-convert "$runs" "rm -f $work/folharo.xls" "$convert -q --format=$format $csv $work/folharo.xls"

if command -v ssconvert >/dev/null; then
  time_converter ssconvert "$peer_runs" "rm -f $work/gnumeric.xls" \
    "ssconvert --export-type=Gnumeric_Excel:excel_biff8 $csv $work/gnumeric.xls"
else
  echo "ssconvert: not installed (Debian package gnumeric), skipped"
fi

if command -v soffice >/dev/null; then
  profile=file://$work/lo-profile
  printf 'a\n1\n' >"$work/warm-up.csv"
  warm_libreoffice "$profile" "$work/warm-up.csv"
  time_converter soffice "$peer_runs" "rm -f $work/lo/mixed.xls" \
    "soffice --headless -env:UserInstallation=$profile --convert-to xls --outdir $work/lo $csv"
else
  echo "soffice: not installed (Debian package libreoffice-calc), skipped"
fi

if [[ -d $repo/node_modules/xlsx ]] && command -v node >/dev/null; then
  time_converter sheetjs "$peer_runs" "rm -f $work/sheetjs.xls" "node $repo/bench/sheetjs_convert.mjs $csv $work/sheetjs.xls"
else
  echo "sheetjs: not installed (Debian package nodejs, and \`npm ci\` in $repo), skipped"
fi

print_comparison

echo
echo "folharo-convert peak memory (GNU time, maximum resident set size):"
for input in "$csv" "$big_csv"; do
  lines=$(($(wc -l <"$input") - 1))
  rss=$( { /usr/bin/time -f '%M' "$convert" -q --split --format="$format" "$input" "$work/memory.xls" >/dev/null; } 2>&1 | tail -n 1)
  printf '  %9d rows (%d cells, %d bytes): %6d KB\n' "$lines" $((lines * columns)) "$(stat -c %s "$input")" "$rss"
  rm -f "$work"/memory*.xls
done
