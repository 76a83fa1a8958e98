# shellcheck shell=bash
# Sourced by convert-compare.sh and xlsx-compare.sh once they have a work folder
# ($work): timing one converter with hyperfine (time_converter), LibreOffice's
# private profile made before the timed runs (warm_libreoffice) and the table of
# times against folharo-convert's (print_comparison).

command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian package hyperfine)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "GNU time is needed (Debian package time)" >&2; exit 2; }

timings=$work/timings
: >"$timings"

# time_converter NAME RUNS PREPARE COMMAND: hyperfine's mean and fastest run, in
# seconds, as a line of $timings; a converter that fails is reported and left out.
time_converter() {
  local name=$1 count=$2 prepare=$3 command=$4
  local json=$work/$name.json
  if ! hyperfine --style none --runs "$count" --warmup 1 --prepare "$prepare" --export-json "$json" "$command" \
    >/dev/null 2>"$work/$name.err"; then
    echo "$name: failed ($(tail -n 3 "$work/$name.err" | tr '\n' ' '))"
    return
  fi
  /usr/bin/python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print(sys.argv[2], r["mean"], r["min"])' \
    "$json" "$name" >>"$timings"
}

# warm_libreoffice PROFILE INPUT: LibreOffice's first start creates its profile,
# which is not part of a conversion; this start converts INPUT into $work/lo.
warm_libreoffice() {
  mkdir -p "$work/lo"
  soffice --headless "-env:UserInstallation=$1" --convert-to xls --outdir "$work/lo" "$2" >/dev/null 2>&1 || true
}

# print_comparison: each converter's times and how many times folharo-convert's
# mean it takes, fastest first, and whether the fastest peer takes 20 times as long.
print_comparison() {
  /usr/bin/python3 - "$timings" <<'PY'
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
}
