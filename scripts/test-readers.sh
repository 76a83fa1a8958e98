#!/usr/bin/env bash
# Opens Folharo's files in real, independent spreadsheet readers.
#
# Usage: scripts/test-readers.sh BUILD_DIR
#
# BIFF2: runs BUILD_DIR/bin/folharo-export from a copy in a folder of its own, so
# that exemp_excel.xls lands there, and hands the file to LibreOffice Calc, xlrd,
# Gnumeric and SheetJS; then writes the sample protected with a password with
# BUILD_DIR/bin/write-protected-sample and opens it in LibreOffice with the right
# and with wrong passwords.
# Excel 97-2003 (BIFF8): the sample (folharo-export --format biff8), the feature
# file (write-feature-file), 65,536 rows and Unicode texts (write-reader-workbook)
# and the password-protected sample, each checked against what its calls make, by
# Apache POI HSSF, olefile, pandas, LibreOffice, xlrd, Gnumeric and SheetJS.
# Prints one line per reader and file, and exits 1 if any fails.
#
# Needs the Debian packages libreoffice-calc, python3-uno, python3-xlrd, gnumeric,
# libapache-poi-java, default-jdk-headless, python3-olefile, python3-pandas and
# nodejs/npm, and `npm ci` run at the repository root (SheetJS).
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
    passed=$((passed + 1))
  else
    [[ $status -eq 124 ]] && output+=$'\n'"timed out after ${reader_timeout} s"
    fail "$name" "exit $status" "$output"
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
fi

if [[ -f $sample ]]; then
  run_reader "LibreOffice Calc" "$python" "$readers/libreoffice_check.py" "$sample"
  run_reader "xlrd" "$python" "$readers/xlrd_check.py" "$sample"
  run_reader "Gnumeric ssconvert" "$python" "$readers/gnumeric_check.py" "$sample"
  if [[ -d $repo/node_modules/xlsx ]]; then
    run_reader "SheetJS" node "$readers/sheetjs_check.mjs" "$sample"
  else
    fail SheetJS "reader missing: no node_modules/xlsx (run \`npm ci\` in $repo)"
  fi
fi

protected=$scratch/protected.xls
if ! protect_output=$("$build_dir/bin/write-protected-sample" "$protected" 2>&1); then
  fail "LibreOffice password" "write-protected-sample failed" "$protect_output"
else
  run_reader "LibreOffice password" "$python" "$readers/libreoffice_password_check.py" "$protected" secret
fi

# ---- Excel 97-2003 workbooks (BIFF8) ----
biff8=$scratch/biff8
mkdir -p "$biff8"
have_node_xlsx() { [[ -d $repo/node_modules/xlsx ]] || { fail "$1" "reader missing: no node_modules/xlsx (run \`npm ci\` in $repo)"; return 1; }; }

# POI: compiled here, against Debian's poi.jar and the dependencies its Maven POM
# names (commons-codec, commons-collections4, commons-math3).
poi_classpath=/usr/share/java/poi.jar:/usr/share/java/commons-codec.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar
poi_ready=0
if ! command -v javac >/dev/null; then
  fail "POI" "reader missing: no javac (Debian package default-jdk-headless)"
elif ! ls ${poi_classpath//:/ } >/dev/null 2>&1; then
  fail "POI" "reader missing: $poi_classpath (Debian package libapache-poi-java)"
elif ! javac_output=$(javac -nowarn -cp "$poi_classpath" -d "$biff8/poi" "$readers/PoiCheck.java" 2>&1); then
  fail "POI" "PoiCheck.java does not compile" "$javac_output"
else
  poi_ready=1
fi
poi() {  # poi NAME EXPECTED FILE [--password PASSWORD]
  local name=$1
  shift
  if [[ $poi_ready -eq 1 ]]; then run_reader "$name" java -cp "$poi_classpath:$biff8/poi" PoiCheck "$@"; fi
}

# The sample, and every reader on it.
mkdir -p "$biff8/export"
sample8=$biff8/export/exemp_excel.xls
if ! cp "$build_dir/bin/folharo-export" "$biff8/export/" 2>/dev/null; then
  fail "biff8-sample" "$build_dir/bin/folharo-export not found (build it first)"
elif ! export_output=$("$biff8/export/folharo-export" --format biff8 2>&1) || [[ ! -f $sample8 ]]; then
  fail "biff8-sample" "folharo-export --format biff8 wrote no $sample8" "$export_output"
else
  echo "      folharo-export --format biff8 wrote $sample8 ($(stat -c %s "$sample8") bytes)"
  "$python" "$readers/workbook_model.py" sample "$biff8/sample.json"
  poi "POI biff8-sample" "$biff8/sample.json" "$sample8"
  run_reader "olefile biff8-sample" "$python" "$readers/olefile_check.py" "$sample8"
  run_reader "pandas biff8-sample" "$python" "$readers/pandas_check.py" "$biff8/sample.json" "$sample8"
  run_reader "LibreOffice biff8-sample" "$python" "$readers/libreoffice_check.py" "$sample8"
  run_reader "xlrd biff8-sample" "$python" "$readers/xlrd_cells_check.py" "$biff8/sample.json" "$sample8"
  run_reader "Gnumeric biff8-sample" "$python" "$readers/gnumeric_cells_check.py" "$biff8/sample.json" "$sample8"
  have_node_xlsx "SheetJS biff8-sample" && run_reader "SheetJS biff8-sample" node "$readers/sheetjs_check.mjs" "$sample8"
fi

# The feature file: every attribute the writer can express, and the manifest of its calls.
features8=$biff8/features.xls
if [[ ! -x $build_dir/bin/write-feature-file ]]; then
  fail "biff8-features" "$build_dir/bin/write-feature-file not found"
elif ! feature_output=$("$build_dir/bin/write-feature-file" "$features8" biff8 2>&1); then
  fail "biff8-features" "write-feature-file $features8 biff8 failed" "$feature_output"
else
  "$python" "$readers/workbook_model.py" calls "${features8%.xls}.json" "$biff8/features-expected.json"
  poi "POI biff8-features" "$biff8/features-expected.json" "$features8"
  run_reader "olefile biff8-features" "$python" "$readers/olefile_check.py" "$features8"
  run_reader "pandas biff8-features" "$python" "$readers/pandas_check.py" "$biff8/features-expected.json" "$features8"
fi

# 65,536 rows, read whole; Unicode texts, read back exactly.
for kind in rows unicode; do
  book=$biff8/$kind.xls
  if ! book_output=$("$build_dir/bin/write-reader-workbook" "$kind" "$book" 2>&1); then
    fail "biff8-$kind" "write-reader-workbook $kind failed" "$book_output"
    continue
  fi
  run_reader "olefile biff8-$kind" "$python" "$readers/olefile_check.py" "$book"
  poi "POI biff8-$kind" "$book.json" "$book"
  run_reader "xlrd biff8-$kind" "$python" "$readers/xlrd_cells_check.py" "$book.json" "$book"
  run_reader "LibreOffice biff8-$kind" "$python" "$readers/libreoffice_cells_check.py" "$book.json" "$book"
  run_reader "Gnumeric biff8-$kind" "$python" "$readers/gnumeric_cells_check.py" "$book.json" "$book"
  if [[ $kind == unicode ]] && have_node_xlsx "SheetJS biff8-$kind"; then
    run_reader "SheetJS biff8-$kind" node "$readers/sheetjs_cells_check.mjs" "$book.json" "$book"
  fi
done

# The sample with the password "secret" (RC4): opens with it, refused without it.
protected8=$biff8/protected.xls
if ! protect_output=$("$build_dir/bin/write-protected-sample" "$protected8" biff8 2>&1); then
  fail "biff8-password" "write-protected-sample $protected8 biff8 failed" "$protect_output"
else
  [[ -f $biff8/sample.json ]] || "$python" "$readers/workbook_model.py" sample "$biff8/sample.json"
  run_reader "olefile biff8-password" "$python" "$readers/olefile_check.py" "$protected8"
  run_reader "LibreOffice biff8-password" "$python" "$readers/libreoffice_password_check.py" "$protected8" secret
  poi "POI biff8-password" "$biff8/sample.json" "$protected8" --password secret
fi

echo "readers: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
