#!/usr/bin/env bash
# Times `folharo-bench ROWS COLS OUT --format biff8` against three references, side by side:
#   limit - limit_biff8.cpp beside this script, built here with c++ -O2 (no library, one
#           thread): the same stream formatted with plain stores into one buffer and written
#           in 1 MiB chunks;
#   scratch - the same limit with --through-scratch: every byte through a scratch file and
#           copied into the output at the end, the I/O of holding the file until close;
#   dd    - dd if=/dev/zero bs=1M of exactly as many bytes (pure I/O).
# The Workbook streams of the bench and the limit are compared first (same_stream.py: the
# same bytes, the sectors in another order); nothing is timed when they differ. Then one
# warm-up round and ROUNDS rounds run the four in turn, the order rotating and reversing
# from round to round; each round gives the ratios bench/limit, bench/scratch, bench/dd
# and limit/dd, printed as medians with their smallest and largest values. Every
# run writes a new file: its previous output is removed, untimed, before it starts (on
# ext4, writing over a file emptied by O_TRUNC starts its writeback at close, which would
# slow whichever command happens to overwrite).
# usage, from the project's root: bench/compare-biff8.sh [ROWS COLS [ROUNDS]]
#   (default 16384 256 21); FOLHARO_BENCH names another bench program, FOLHARO_BENCH_ARGS
#   adds arguments after `--format biff8` (with --by-columns the limit writes its strings in
#   column order too).
# Last line: perf-biff8: bench/limit X.XX bench/scratch S.SS bench/dd Y.YY limit/dd Z.ZZ rss B KB limit-rss L KB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rows=${1:-16384}
cols=${2:-256}
rounds=${3:-21}
source "$here/compare-setup.sh"
c++ -O2 -std=c++20 -Wall -Wextra -Wpedantic -Werror -o "$work/limit" "$here/limit_biff8.cpp"
bench_cmd=("$bench" "$rows" "$cols" "$work/f.xls" --format biff8 "${extra_args[@]}")
limit_cmd=("$work/limit")
for a in "${extra_args[@]}"; do
  if [ "$a" = --by-columns ]; then limit_cmd+=(--by-columns); fi  # the strings then come in column order
done
scratch_cmd=("${limit_cmd[@]}" --through-scratch "$rows" "$cols" "$work/s.xls")
limit_cmd+=("$rows" "$cols" "$work/l.xls")

rss=$(peak bench "${bench_cmd[@]}") || exit 1
limit_rss=$(peak limit "${limit_cmd[@]}") || exit 1
python3 "$here/same_stream.py" "$work/f.xls" "$work/l.xls" ||
  { echo "limit_biff8's stream differs from folharo-bench --format biff8's" >&2; exit 1; }
bytes=$(stat -c %s "$work/f.xls")
rm -f "$work/f.xls" "$work/l.xls"

python3 - "$here" "$rounds" "$rows" "$cols" "$bytes" "$rss" "$limit_rss" "$work" "${bench_cmd[@]}" -- "${limit_cmd[@]}" -- "${scratch_cmd[@]}" <<'EOF'
import os, statistics, sys
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, sys.argv[1])
import interleaved
rounds, rows, cols, size, rss, limit_rss, work = sys.argv[2:9]
argv = sys.argv[9:]
split = argv.index("--")
split2 = argv.index("--", split + 1)
cmds = {
    "bench": (argv[:split], os.path.join(work, "f.xls")),
    "limit": (argv[split + 1:split2], os.path.join(work, "l.xls")),
    "scratch": (argv[split2 + 1:], os.path.join(work, "s.xls")),
    "dd": (["dd", "if=/dev/zero", "bs=1M", "count=" + size, "iflag=count_bytes", "status=none",
            "of=" + os.path.join(work, "d.bin")], os.path.join(work, "d.bin")),
}
cells = int(rows) * int(cols)
walls = interleaved.rounds(cmds, int(rounds))
pairs = [("bench", "limit"), ("bench", "scratch"), ("bench", "dd"), ("limit", "dd")]
ratios = {p: interleaved.ratios(walls, *p) for p in pairs}

med = statistics.median
print("BIFF8: %d cells (%s x %s), %s bytes, %s rounds, each command in turn, fresh files" % (cells, rows, cols, size, rounds))
interleaved.print_walls(walls, cells)
for (a, b), r in ratios.items():
    interleaved.print_ratio(a + "/" + b, r)
print("  peak RSS: bench %s KB, limit %s KB" % (rss, limit_rss))
print("perf-biff8: bench/limit %.2f bench/scratch %.2f bench/dd %.2f limit/dd %.2f rss %s KB limit-rss %s KB" %
      (med(ratios[pairs[0]]), med(ratios[pairs[1]]), med(ratios[pairs[2]]), med(ratios[pairs[3]]), rss, limit_rss))
EOF
