#!/usr/bin/env bash
# Opens Folharo's files in real, independent spreadsheet readers.
#
# Usage: scripts/test-readers.sh BUILD_DIR
#
# Runs BUILD_DIR/bin/folharo-export from a copy in a folder of its own, so that
# exemp_excel.xls lands there, and writes a file with every feature of the
# writer with BUILD_DIR/bin/write-feature-file, which also writes the manifest
# of its calls. Each file goes to LibreOffice Calc, xlrd, Gnumeric and SheetJS,
# which compare what they read (values and formatting) with what the calls
# wrote: tests/readers/sample_calls.json for the sample, the manifest for the
# feature file. Then it writes the sample protected with a password with
# BUILD_DIR/bin/write-protected-sample and opens it in LibreOffice with the
# right and with wrong passwords; then checks BIFF8 compound files around
# synthetic streams, written by BUILD_DIR/bin/compound-file-sample, with olefile
# and msoffcrypto-tool; then converts tests/readers/convert_mixed.csv with
# BUILD_DIR/bin/folharo-convert in each format and checks every cell's value and
# type in the four readers (a format the writer cannot write yet is skipped,
# with a SKIP line), and a sheet of the most rows each format holds in xlrd.
# Prints one line per reader and file, below it what that reader cannot report,
# and exits 1 if any check fails.
#
# Needs the Debian packages libreoffice-calc, python3-uno, python3-xlrd, gnumeric,
# python3-olefile, python3-msoffcrypto-tool and nodejs/npm, and `npm ci` run at
# the repository root (SheetJS).
set -uo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readers=$repo/tests/readers
python=/usr/bin/python3  # Debian's interpreter: the one with the uno module
reader_timeout=300

scratch=$(mktemp -d "${TMPDIR:-/tmp}/folharo-readers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
# What the readers leave in the temporary directory (a reader killed at its
# time limit cleans up nothing) goes with the scratch folder.
export TMPDIR=$scratch

passed=0
failed=0

# fail NAME MESSAGE [DETAILS]: the line of a failed step, its details indented below it.
fail() {
  printf 'FAIL  %-28s %s\n' "$1" "$2"
  [[ -n ${3:-} ]] && sed 's/^/      /' <<<"$3"
  failed=$((failed + 1))
}

# run_reader NAME COMMAND...: one line per reader; the reader's own report when it fails.
run_reader() {
  local name=$1
  shift
  local output status
  output=$(timeout "$reader_timeout" "$@" 2>&1)
  status=$?
  if [[ $status -eq 0 ]]; then
    printf 'PASS  %-28s %s\n' "$name" "$(tail -n 1 <<<"$output")"
    grep -F ': note: ' <<<"$output" | sed 's/^/      /'  # what the reader cannot report
    passed=$((passed + 1))
  else
    [[ $status -eq 124 ]] && output+=$'\n'"timed out after ${reader_timeout} s"
    fail "$name" "exit $status" "$output"
  fi
}

# check_file LABEL FILE MANIFEST FORMAT: every reader on one file.
check_file() {
  local label=$1 file=$2 manifest=$3 format=$4
  run_reader "LibreOffice $label" "$python" "$readers/libreoffice_check.py" "$file" "$manifest" "$format"
  run_reader "xlrd $label" "$python" "$readers/xlrd_check.py" "$file" "$manifest" "$format"
  run_reader "Gnumeric $label" "$python" "$readers/gnumeric_check.py" "$file" "$manifest" "$format"
  if [[ -d $repo/node_modules/xlsx ]]; then
    run_reader "SheetJS $label" node "$readers/sheetjs_check.mjs" "$file" "$manifest" "$format"
  else
    fail "SheetJS $label" "reader missing: no node_modules/xlsx (run \`npm ci\` in $repo)"
  fi
}

export_dir=$scratch/export
mkdir -p "$export_dir"
sample=$export_dir/exemp_excel.xls
if ! cp "$build_dir/bin/folharo-export" "$export_dir/" 2>/dev/null; then
  fail folharo-export "$build_dir/bin/folharo-export not found (build it first)"
elif ! export_output=$("$export_dir/folharo-export" 2>&1) || [[ ! -f $sample ]]; then
  fail folharo-export "wrote no $sample" "$export_output"
else
  echo "      folharo-export wrote $sample ($(stat -c %s "$sample") bytes)"
  check_file sample "$sample" "$readers/sample_calls.json" biff2
fi

features=$scratch/features.xls
if ! feature_output=$("$build_dir/bin/write-feature-file" "$features" biff2 2>&1); then
  fail write-feature-file "wrote no feature file" "$feature_output"
else
  echo "      write-feature-file wrote $features ($(stat -c %s "$features") bytes) and ${features%.xls}.json"
  check_file features "$features" "${features%.xls}.json" biff2
fi

protected=$scratch/protected.xls
if ! protect_output=$("$build_dir/bin/write-protected-sample" "$protected" 2>&1); then
  fail "LibreOffice password" "write-protected-sample failed" "$protect_output"
else
  run_reader "LibreOffice password" "$python" "$readers/libreoffice_password_check.py" "$protected" \
    "$readers/sample_calls.json" biff2 secret
fi

# The BIFF8 container around synthetic streams: olefile reads each back byte
# for byte (the smallest stream, one with a part-filled last sector, the first
# DIFAT sector, about 10 MB, two DIFAT sectors), and msoffcrypto deciphers RC4
# ones (an ASCII password; one with non-Latin-1 and non-BMP characters).
container_check() {
  local name=$1 length=$2 file=$scratch/container-$2.xls output
  shift 2
  if ! output=$("$build_dir/bin/compound-file-sample" "$file" "$length" "$@" 2>&1); then
    fail "$name" "compound-file-sample failed" "$output"
  elif [[ $# -eq 0 ]]; then
    run_reader "$name" "$python" "$readers/olefile_check.py" "$file" "$file.stream"
  else
    run_reader "$name" "$python" "$readers/msoffcrypto_check.py" "$file" "$file.stream" "$1"
  fi
  rm -f "$file" "$file.stream"
}
for length in 4096 5000 7087616 10000000 15345000; do
  container_check "olefile $length B" "$length"
done
container_check "msoffcrypto RC4" 20000 secret
container_check "msoffcrypto RC4 UTF-16" 9000000 "$(printf 'P\xc3\xa4ss\xe2\x82\xac\xf0\x9d\x84\x9e')"

skipped=0
for format in biff8 biff2; do
  converted=$scratch/converted-$format.xls
  if ! convert_output=$("$build_dir/bin/folharo-convert" -q --format=$format "$readers/convert_mixed.csv" "$converted" 2>&1); then
    if [[ $format == biff8 && $convert_output == *"(error 5)"* ]]; then
      printf 'SKIP  %-28s %s\n' "convert $format" "the writer does not write BIFF8 yet"
      skipped=$((skipped + 1))
    else
      fail "convert $format" "folharo-convert failed" "$convert_output"
    fi
    continue
  fi
  run_reader "convert $format LibreOffice" "$python" "$readers/convert_check.py" libreoffice "$converted" $format
  run_reader "convert $format xlrd" "$python" "$readers/convert_check.py" xlrd "$converted" $format
  run_reader "convert $format Gnumeric" "$python" "$readers/convert_check.py" gnumeric "$converted" $format
  if [[ -d $repo/node_modules/xlsx ]]; then
    run_reader "convert $format SheetJS" node "$readers/convert_sheetjs_check.mjs" "$converted"
  else
    fail "convert $format SheetJS" "reader missing: no node_modules/xlsx (run \`npm ci\` in $repo)"
  fi
done

# The most rows a sheet holds: 65,536 in BIFF8 and 16,384 in BIFF2, the header included.
for limit in biff8:65536 biff2:16384; do
  format=${limit%:*}
  rows=${limit#*:}
  full=$scratch/full-$format.xls
  { echo n; seq 1 $((rows - 1)); } >"$scratch/full.csv"
  if ! convert_output=$("$build_dir/bin/folharo-convert" -q --format=$format "$scratch/full.csv" "$full" 2>&1); then
    fail "convert $format $rows rows" "folharo-convert failed" "$convert_output"
  else
    run_reader "convert $format $rows rows" "$python" "$readers/convert_check.py" rows "$full" "$rows"
  fi
done

echo "readers: $passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
