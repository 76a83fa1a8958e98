#!/usr/bin/env bash
# Times `folharo-bench ROWS COLS OUT --api workbook --sheets SHEETS` (folharo::Workbook, the
# cells on each of SHEETS sheets) against `folharo-bench ROWS COLS OUT --format biff8`
# (clsExcelFile, one sheet): the same cells in the same order. One warm-up round, then
# ROUNDS rounds run the two in turn, the order alternating; each round gives the ratio of
# their times per cell (workbook/clsExcelFile), printed as the median with its smallest and
# largest values. The peak RSS of each comes from one more run under /usr/bin/time.
# usage, from the project's root: bench/compare-workbook.sh [ROWS COLS [SHEETS [ROUNDS]]]
#   (default 16384 256 1 21); FOLHARO_BENCH names another bench program, FOLHARO_BENCH_ARGS
#   adds arguments to both (e.g. --by-columns).
# Last line: perf-workbook: workbook/clsExcelFile X.XX per cell
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rows=${1:-16384}
cols=${2:-256}
sheets=${3:-1}
rounds=${4:-21}
source "$here/compare-setup.sh"
book_cmd=("$bench" "$rows" "$cols" "$work/w.xls" --api workbook --sheets "$sheets" "${extra_args[@]}")
file_cmd=("$bench" "$rows" "$cols" "$work/f.xls" --format biff8 "${extra_args[@]}")

rss_book=$(peak workbook "${book_cmd[@]}") || exit 1
rss_file=$(peak biff8 "${file_cmd[@]}") || exit 1
rm -f "$work/w.xls" "$work/f.xls"

python3 - "$here" "$rounds" "$rows" "$cols" "$sheets" "$rss_book" "$rss_file" "${book_cmd[@]}" -- "${file_cmd[@]}" <<'PY'
import statistics, sys
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, sys.argv[1])
import interleaved
rounds, rows, cols, sheets, rss_book, rss_file = sys.argv[2:8]
argv = sys.argv[8:]
split = argv.index("--")
cmds = {"workbook": (argv[:split], argv[3]), "biff8": (argv[split + 1:], argv[split + 4])}
cells = int(rows) * int(cols)
walls = interleaved.rounds(cmds, int(rounds))
per_cell = {"workbook": [w / int(sheets) for w in walls["workbook"]], "biff8": walls["biff8"]}
ratios = interleaved.ratios(per_cell, "workbook", "biff8")
print("%d cells (%s x %s) a sheet, workbook %s sheet(s) against clsExcelFile BIFF8, %s rounds, in turn" %
      (cells, rows, cols, sheets, rounds))
interleaved.print_walls({"workbook": walls["workbook"]}, cells * int(sheets))
interleaved.print_walls({"biff8": walls["biff8"]}, cells)
interleaved.print_ratio("workbook/biff8 per cell", ratios)
print("  peak RSS: workbook %s KB, clsExcelFile %s KB" % (rss_book, rss_file))
print("perf-workbook: workbook/clsExcelFile %.2f per cell" % statistics.median(ratios))
PY
