#!/usr/bin/env bash
# Times `folharo-bench ROWS COLS OUT` in BIFF2 against the same call with `--format biff8`:
# the same cells through the same calls, in the two formats. One warm-up round, then ROUNDS
# rounds run the two in turn, the order alternating from round to round; each round gives the
# ratio biff8/biff2, printed as the median with its smallest and largest values, beside each
# format's median wall time. Every run writes a new file: its previous output is removed,
# untimed, before it starts (on ext4, writing over a file emptied by O_TRUNC starts its
# writeback at close, which would slow whichever command happens to overwrite). The peak RSS
# of each comes from one more run under /usr/bin/time.
# usage, from the project's root: bench/compare-formats.sh [ROWS COLS [ROUNDS]]
#   (default 16384 256 21); FOLHARO_BENCH names another bench program, FOLHARO_BENCH_ARGS
#   adds arguments to both (e.g. --direct).
# Last line: perf-formats: biff8/biff2 X.XX
set -euo pipefail
rows=${1:-16384}
cols=${2:-256}
rounds=${3:-21}
bench=$(realpath "${FOLHARO_BENCH:-build/bin/folharo-bench}")
[ -x "$bench" ] || { echo "no $bench: build the project first" >&2; exit 1; }
extra=${FOLHARO_BENCH_ARGS:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too

read -ra extra_args <<<"$extra"
biff2_cmd=("$bench" "$rows" "$cols" "$work/2.xls" "${extra_args[@]}")
biff8_cmd=("$bench" "$rows" "$cols" "$work/8.xls" --format biff8 "${extra_args[@]}")

# Peak RSS as the OS counted it for the finished process.
peak() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
    tail -1 "$work/rss"
  else
    "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
    echo "?"
  fi
}
rss2=$(peak "${biff2_cmd[@]}") || exit 1
rss8=$(peak "${biff8_cmd[@]}") || exit 1
rm -f "$work/2.xls" "$work/8.xls"

python3 - "$rounds" "$rows" "$cols" "$rss2" "$rss8" "${biff2_cmd[@]}" -- "${biff8_cmd[@]}" <<'PY'
import os, statistics, sys, time
rounds, rows, cols, rss2, rss8 = sys.argv[1:6]
argv = sys.argv[6:]
split = argv.index("--")
cmds = {"biff2": argv[:split], "biff8": argv[split + 1:]}
names, rounds, cells = list(cmds), int(rounds), int(rows) * int(cols)

def run(name):
    args = cmds[name]
    out = args[3]
    if os.path.exists(out):
        os.unlink(out)  # untimed: every run writes a new file
    null = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.posix_spawnp(args[0], args, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status, _ = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(null)
    if status != 0:
        sys.exit("failed: " + " ".join(args))
    return wall

for name in names:  # warm-up round
    run(name)
walls = {n: [] for n in names}
ratios = []
for i in range(rounds):
    order = names if i % 2 == 0 else names[::-1]
    w = {n: run(n) for n in order}
    for n in names:
        walls[n].append(w[n])
    ratios.append(w["biff8"] / w["biff2"])
for args in cmds.values():
    os.path.exists(args[3]) and os.unlink(args[3])

med = statistics.median
print("%d cells (%s x %s), %d rounds, the formats in turn, fresh files; extra arguments: %s" %
      (cells, rows, cols, rounds, " ".join(cmds["biff2"][4:]) or "none"))
for n in names:
    print("  %-6s median wall %8.1f ms (%.1f-%.1f)  %6.1f ns/cell" %
          (n, med(walls[n]) * 1e3, min(walls[n]) * 1e3, max(walls[n]) * 1e3, med(walls[n]) / cells * 1e9))
print("  biff8/biff2  median %5.2f  (min %.2f, max %.2f)" % (med(ratios), min(ratios), max(ratios)))
print("  peak RSS: biff2 %s KB, biff8 %s KB" % (rss2, rss8))
print("perf-formats: biff8/biff2 %.2f" % med(ratios))
PY
