#!/usr/bin/env bash
# Times `folharo-bench ROWS COLS OUT --format biff2` against two references, side by side:
#   limit - limit-biff2 (limit_biff2.cpp beside this script, built with the project: no
#           library, one thread): the very same bytes formatted with plain stores into one
#           buffer and written in 1 MiB chunks;
#   dd    - dd if=/dev/zero bs=1M of exactly as many bytes (pure I/O).
# The files of the bench and the limit are compared first with cmp; nothing is timed when
# they differ. Then one warm-up round and ROUNDS rounds run the three in turn, the order
# rotating and reversing from round to round; each round gives the ratios bench/limit,
# bench/dd and limit/dd, printed as medians with their smallest and largest values. Every
# run writes a new file: its previous output is removed, untimed, before it starts
# (interleaved.py says why).
# usage, from the project's root: bench/compare-biff2.sh [ROWS COLS [ROUNDS]]
#   (default 16384 256 21); FOLHARO_BENCH names another bench program and FOLHARO_LIMIT
#   another limit program (default: build/bin/folharo-bench and build/bin/limit-biff2);
#   FOLHARO_BENCH_ARGS adds arguments after `--format biff2` (with --by-columns the limit
#   writes the cells column by column too).
# Last line: perf-biff2: bench/limit X.XX bench/dd Y.YY limit/dd Z.ZZ rss B KB limit-rss L KB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rows=${1:-16384}
cols=${2:-256}
rounds=${3:-21}
source "$here/compare-setup.sh"
limit=$(realpath "${FOLHARO_LIMIT:-build/bin/limit-biff2}")
[ -x "$limit" ] || { echo "no $limit: build the project first" >&2; exit 1; }
bench_cmd=("$bench" "$rows" "$cols" "$work/f.xls" --format biff2 "${extra_args[@]}")
limit_cmd=("$limit")
for a in "${extra_args[@]}"; do
  if [ "$a" = --by-columns ]; then limit_cmd+=(--by-columns); fi
done
limit_cmd+=("$rows" "$cols" "$work/l.xls")

rss=$(peak bench "${bench_cmd[@]}") || exit 1
limit_rss=$(peak limit "${limit_cmd[@]}") || exit 1
cmp "$work/f.xls" "$work/l.xls" || { echo "limit-biff2's file differs from folharo-bench --format biff2's" >&2; exit 1; }
bytes=$(stat -c %s "$work/f.xls")
rm -f "$work/f.xls" "$work/l.xls"

python3 - "$here" "$rounds" "$rows" "$cols" "$bytes" "$rss" "$limit_rss" "$work" "${bench_cmd[@]}" -- "${limit_cmd[@]}" <<'PY'
import os, statistics, sys
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, sys.argv[1])
import interleaved
rounds, rows, cols, size, rss, limit_rss, work = sys.argv[2:9]
argv = sys.argv[9:]
split = argv.index("--")
cmds = {
    "bench": (argv[:split], os.path.join(work, "f.xls")),
    "limit": (argv[split + 1:], os.path.join(work, "l.xls")),
    "dd": (["dd", "if=/dev/zero", "bs=1M", "count=" + size, "iflag=count_bytes", "status=none",
            "of=" + os.path.join(work, "d.bin")], os.path.join(work, "d.bin")),
}
cells = int(rows) * int(cols)
walls = interleaved.rounds(cmds, int(rounds))
pairs = [("bench", "limit"), ("bench", "dd"), ("limit", "dd")]
ratios = {p: interleaved.ratios(walls, *p) for p in pairs}

med = statistics.median
print("BIFF2: %d cells (%s x %s), %s bytes, %s rounds, each command in turn, fresh files" % (cells, rows, cols, size, rounds))
interleaved.print_walls(walls, cells)
for (a, b), r in ratios.items():
    interleaved.print_ratio(a + "/" + b, r)
print("  peak RSS: bench %s KB, limit %s KB" % (rss, limit_rss))
print("perf-biff2: bench/limit %.2f bench/dd %.2f limit/dd %.2f rss %s KB limit-rss %s KB" %
      (med(ratios[pairs[0]]), med(ratios[pairs[1]]), med(ratios[pairs[2]]), rss, limit_rss))
PY
