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
here=$(cd "$(dirname "$0")" && pwd)
rows=${1:-16384}
cols=${2:-256}
rounds=${3:-21}
source "$here/compare-setup.sh"
biff2_cmd=("$bench" "$rows" "$cols" "$work/2.xls" "${extra_args[@]}")
biff8_cmd=("$bench" "$rows" "$cols" "$work/8.xls" --format biff8 "${extra_args[@]}")

rss2=$(peak biff2 "${biff2_cmd[@]}") || exit 1
rss8=$(peak biff8 "${biff8_cmd[@]}") || exit 1
rm -f "$work/2.xls" "$work/8.xls"

python3 - "$here" "$rounds" "$rows" "$cols" "$rss2" "$rss8" "${biff2_cmd[@]}" -- "${biff8_cmd[@]}" <<'PY'
import statistics, sys
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, sys.argv[1])
import interleaved
rounds, rows, cols, rss2, rss8 = sys.argv[2:7]
argv = sys.argv[7:]
split = argv.index("--")
cmds = {"biff2": (argv[:split], argv[3]), "biff8": (argv[split + 1:], argv[split + 4])}
cells = int(rows) * int(cols)
walls = interleaved.rounds(cmds, int(rounds))
ratios = interleaved.ratios(walls, "biff8", "biff2")

print("%d cells (%s x %s), %s rounds, the formats in turn, fresh files; extra arguments: %s" %
      (cells, rows, cols, rounds, " ".join(cmds["biff2"][0][4:]) or "none"))
interleaved.print_walls(walls, cells)
interleaved.print_ratio("biff8/biff2", ratios)
print("  peak RSS: biff2 %s KB, biff8 %s KB" % (rss2, rss8))
print("perf-formats: biff8/biff2 %.2f" % statistics.median(ratios))
PY
