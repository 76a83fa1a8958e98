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

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian package hyperfine)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }
[[ -x $convert ]] || { echo "$convert not found: build it first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-xlsx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
book=$work/mixed.xlsx
/usr/bin/python3 "$repo/bench/make-mixed-xlsx.py" "$rows" "$columns" "$book"
echo "input: $rows rows x $columns columns = $((rows * columns)) cells (+ header), $(stat -c %s "$book") bytes of .xlsx"
echo "every converter writes Excel 97-2003 (BIFF8)"
echo

results=$work/results
: >"$results"
time_mean() {
  local name=$1 count=$2 prepare=$3 command=$4
  local json=$work/$name.json
  if ! hyperfine --style none --runs "$count" --warmup 1 --prepare "$prepare" --export-json "$json" "$command" \
    >/dev/null 2>"$work/$name.err"; then
    echo "$name: failed ($(tail -n 3 "$work/$name.err" | tr '\n' ' '))"
    return
  fi
  /usr/bin/python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print(sys.argv[2], r["mean"], r["min"])' \
    "$json" "$name" >>"$results"
}

time_mean folharo-convert "$runs" "rm -f $work/folharo.xls" "$convert -q $book $work/folharo.xls"
if command -v soffice >/dev/null; then
  profile=file://$work/lo-profile
  mkdir -p "$work/lo"
  soffice --headless "-env:UserInstallation=$profile" --convert-to xls --outdir "$work/lo" "$book" >/dev/null 2>&1 || true
  time_mean soffice "$peer_runs" "rm -f $work/lo/mixed.xls" \
    "soffice --headless -env:UserInstallation=$profile --convert-to xls --outdir $work/lo $book"
else
  echo "soffice: not installed (Debian package libreoffice-calc), skipped"
fi
if command -v ssconvert >/dev/null; then
  time_mean ssconvert "$peer_runs" "rm -f $work/gnumeric.xls" \
    "ssconvert --export-type=Gnumeric_Excel:excel_biff8 $book $work/gnumeric.xls"
else
  echo "ssconvert: not installed (Debian package gnumeric), skipped"
fi

/usr/bin/python3 - "$results" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
times = {name: (float(mean), float(low)) for name, mean, low in rows}
ours = times.pop("folharo-convert", None)
if ours is None:
    sys.exit("folharo-convert did not run")
print(f"{'converter':<18}{'mean time':>12}{'fastest run':>13}{'x folharo-convert':>20}")
print(f"{'folharo-convert':<18}{ours[0]:>11.3f}s{ours[1]:>12.3f}s{1:>19.1f}x")
for name, (mean, low) in sorted(times.items(), key=lambda item: item[1][0]):
    print(f"{name:<18}{mean:>11.3f}s{low:>12.3f}s{mean / ours[0]:>19.1f}x")
if times:
    fastest = min(times, key=lambda name: times[name][0])
    ratio = times[fastest][0] / ours[0]
    verdict = "meets" if ratio >= 20 else "MISSES"
    print(f"\nfolharo-convert is {ratio:.1f}x faster than the fastest peer ({fastest}): {verdict} the 20x target")
PY

echo
rss=$( { /usr/bin/time -f '%M' "$convert" -q "$book" "$work/memory.xls" >/dev/null; } 2>&1 | tail -n 1)
echo "folharo-convert peak memory (GNU time, maximum resident set size): $rss KB"
