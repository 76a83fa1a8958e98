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
# right and with wrong passwords.
# Then the same for Excel 97-2003 workbooks (BIFF8): the sample (folharo-export
# --format biff8), the feature file and the password-protected sample, with
# Apache POI HSSF, olefile and pandas as well; and BIFF8 files of 65,536 rows and
# of Unicode texts (BUILD_DIR/bin/write-reader-workbook), read whole; the 65,536
# rows also column by column, which the writer writes in another sector order
# (olefile checks that the Workbook stream is the same).
# Then edge cases of the string and cell tables in both formats (no cells, numbers only, one
# text, empty texts, rewritten cells) and in BIFF8 (strings that end at record boundaries, a first
# string larger than the SST record, 4,259,840 distinct strings), with every reader.
# Each BIFF8 check of POI, olefile, pandas and readxl must then notice a fault put into a
# copy of the BIFF8 sample, feature file or 65,536-row file (tests/readers/break_workbook.py).
# Then a styled workbook of several sheets (BUILD_DIR/bin/write-styled-workbook) in LibreOffice,
# POI, xlrd, Gnumeric, SheetJS and pandas against tests/readers/expected_workbook.py, each
# check also on copies with faults it must notice.
# Then the formula encoder's tokens for tests/readers/formula_table.txt
# (BUILD_DIR/bin/print-formula-tokens) against Apache POI's parser's
# (PoiFormulaTokens.java), every difference noted in the table with its reason,
# Folharo's tokens read back by POI as the formula and evaluated by POI to the
# value of POI's own tokens.
# Last it checks BIFF8 compound files around synthetic streams, written by
# BUILD_DIR/bin/compound-file-sample, with olefile and msoffcrypto-tool.
# After the conversions of CSV, .xlsx workbooks of openpyxl, XlsxWriter and LibreOffice, and the .ods
# that LibreOffice makes of the first two, converted by folharo-convert are read back in xlrd,
# LibreOffice and POI against openpyxl's reading of each .xlsx, and a hostile .xlsx is converted under
# strace.
# Then it converts tests/readers/convert_mixed.csv with BUILD_DIR/bin/folharo-convert
# in each format and checks every cell's value and type in the four readers, real
# CSV files of Debian packages (tests/readers/convert_real_files.json) cell by cell
# in xlrd and LibreOffice, and a sheet of the most rows each format holds in xlrd.
# Prints one line per reader and file, below it what that reader cannot report,
# and exits 1 if any check fails.
#
# Needs the Debian packages libreoffice-calc, python3-uno, python3-xlrd, gnumeric,
# libapache-poi-java, default-jdk-headless, python3-olefile, python3-pandas,
# python3-msoffcrypto-tool, r-base-core, r-cran-readxl and nodejs/npm, and `npm ci` run at the
# repository root (SheetJS); and for the real CSV files python3-statsmodels,
# distro-info-data and tzdata.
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
# The readers' settings, caches and logs (LibreOffice, Gnumeric, Java) too, in a home of their own.
source "$repo/scripts/private-home.sh"
use_private_home "$scratch"

passed=0
failed=0

# fail NAME MESSAGE [DETAILS]: the line of a failed step, its details indented below it.
fail() {
  printf 'FAIL  %-32s %s\n' "$1" "$2"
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
    printf 'PASS  %-32s %s\n' "$name" "$(tail -n 1 <<<"$output")"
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
  run_reader "readxl $label" "$python" "$readers/readxl_check.py" "$file" "$manifest" "$format"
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

# ---- Excel 97-2003 workbooks (BIFF8) ----
biff8=$scratch/biff8
mkdir -p "$biff8/export"

# Apache POI: PoiCheck.java compiled here against Debian's poi.jar and the
# dependencies its Maven POM names (commons-codec, commons-collections4,
# commons-math3). -XX:-UsePerfData: the JVM would leave /tmp/hsperfdata_USER.
poi_classpath=/usr/share/java/poi.jar:/usr/share/java/commons-codec.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar
poi_missing=
if ! command -v javac >/dev/null; then
  poi_missing="reader missing: no javac (Debian package default-jdk-headless)"
elif ! ls ${poi_classpath//:/ } >/dev/null 2>&1; then
  poi_missing="reader missing: $poi_classpath (Debian package libapache-poi-java)"
elif ! javac_output=$(javac -J-XX:-UsePerfData -nowarn -cp "$poi_classpath" -d "$biff8/poi" "$readers/PoiCheck.java" \
                    "$readers/PoiWorkbookCheck.java" "$readers/Json.java" "$readers/HssfFile.java" \
                    "$readers/PoiFormulaTokens.java" "$readers/PoiFormulaCells.java" 2>&1); then
  poi_missing="the POI checks do not compile: $javac_output"
fi

# poi LABEL FILE MANIFEST [--password PASSWORD]: POI against every attribute the calls set.
poi() {
  local label=$1 file=$2 manifest=$3
  shift 3
  local expected=$biff8/$label.expected.json
  if [[ -n $poi_missing ]]; then
    fail "POI $label" "$poi_missing"
  elif ! derive_output=$("$python" "$readers/expected_sheet.py" "$manifest" biff8 2>&1 >"$expected"); then
    fail "POI $label" "cannot derive the expectations from $manifest" "$derive_output"
  else
    run_reader "POI $label" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiCheck "$file" "$expected" "$@"
  fi
}

# check_biff8_file LABEL FILE MANIFEST: every reader on one workbook.
check_biff8_file() {
  local label=$1 file=$2 manifest=$3
  run_reader "olefile $label" "$python" "$readers/workbook_container_check.py" "$file"
  poi "$label" "$file" "$manifest"
  run_reader "pandas $label" "$python" "$readers/pandas_check.py" "$file" "$manifest" biff8
  check_file "$label" "$file" "$manifest" biff8
}

sample8=$biff8/export/exemp_excel.xls
if ! cp "$build_dir/bin/folharo-export" "$biff8/export/" 2>/dev/null; then
  fail "folharo-export biff8" "$build_dir/bin/folharo-export not found (build it first)"
elif ! export_output=$("$biff8/export/folharo-export" --format biff8 2>&1) || [[ ! -f $sample8 ]]; then
  fail "folharo-export biff8" "wrote no $sample8" "$export_output"
else
  echo "      folharo-export --format biff8 wrote $sample8 ($(stat -c %s "$sample8") bytes)"
  check_biff8_file biff8-sample "$sample8" "$readers/sample_calls.json"
fi

features8=$biff8/features.xls
if ! feature_output=$("$build_dir/bin/write-feature-file" "$features8" biff8 2>&1); then
  fail "write-feature-file biff8" "wrote no feature file" "$feature_output"
else
  echo "      write-feature-file wrote $features8 ($(stat -c %s "$features8") bytes) and ${features8%.xls}.json"
  check_biff8_file biff8-features "$features8" "${features8%.xls}.json"
fi

# Greek, Chinese, emoji and texts of 32,767 UTF-16 code units, exactly, with every attribute.
unicode8=$biff8/unicode.xls
if ! unicode_output=$("$build_dir/bin/write-reader-workbook" unicode "$unicode8" 2>&1); then
  fail "write-reader-workbook unicode" "wrote no Unicode file" "$unicode_output"
else
  run_reader "olefile biff8-unicode" "$python" "$readers/workbook_container_check.py" "$unicode8"
  poi biff8-unicode "$unicode8" "${unicode8%.xls}.json"
  check_file biff8-unicode "$unicode8" "${unicode8%.xls}.json" biff8
fi

# 65,536 rows of six cells (a compound file with a DIFAT sector), read whole: every value and, in pandas, each column's dtype
# (formatting is the feature file's).
rows8=$biff8/rows.xls
if ! rows_output=$("$build_dir/bin/write-reader-workbook" rows "$rows8" 2>&1); then
  fail "write-reader-workbook rows" "wrote no 65,536-row file" "$rows_output"
else
  rows_manifest=${rows8%.xls}.json
  run_reader "olefile biff8-rows" "$python" "$readers/workbook_container_check.py" "$rows8"
  if [[ -n $poi_missing ]]; then
    fail "POI biff8-rows" "$poi_missing"
  elif "$python" "$readers/expected_cells.py" "$rows_manifest" "$biff8/rows.expected.json"; then
    run_reader "POI biff8-rows" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiCheck "$rows8" "$biff8/rows.expected.json"
  else
    fail "POI biff8-rows" "cannot derive the expectations from $rows_manifest"
  fi
  run_reader "pandas biff8-rows" "$python" "$readers/pandas_check.py" "$rows8" "$rows_manifest" biff8
  run_reader "readxl biff8-rows" "$python" "$readers/readxl_check.py" "$rows8" "$rows_manifest" biff8
  run_reader "xlrd biff8-rows" "$python" "$readers/xlrd_cells_check.py" "$rows8" "$rows_manifest" biff8
  run_reader "LibreOffice biff8-rows" "$python" "$readers/libreoffice_cells_check.py" "$rows8" "$rows_manifest" biff8
  run_reader "Gnumeric biff8-rows" "$python" "$readers/gnumeric_cells_check.py" "$rows8" "$rows_manifest" biff8
fi

# The same cells column by column: the writer sorts its cell table at close, so every reader reads
# it as the file above, and olefile finds the same Workbook stream in both.
columns8=$biff8/rows-by-columns.xls
if ! columns_output=$("$build_dir/bin/write-reader-workbook" rows-by-columns "$columns8" 2>&1); then
  fail "write-reader-workbook by-columns" "wrote no column-by-column file" "$columns_output"
elif [[ -f $rows8 ]]; then
  run_reader "olefile biff8-by-columns" "$python" "$readers/workbook_container_check.py" "$columns8"
  run_reader "olefile biff8-same-stream" "$python" "$readers/same_stream_check.py" "$rows8" "$columns8"
  if [[ -z $poi_missing && -f $biff8/rows.expected.json ]]; then
    run_reader "POI biff8-by-columns" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiCheck "$columns8" "$biff8/rows.expected.json"
  fi
  run_reader "pandas biff8-by-columns" "$python" "$readers/pandas_check.py" "$columns8" "$rows_manifest" biff8
  run_reader "xlrd biff8-by-columns" "$python" "$readers/xlrd_cells_check.py" "$columns8" "$rows_manifest" biff8
  run_reader "LibreOffice biff8-by-columns" "$python" "$readers/libreoffice_cells_check.py" "$columns8" "$rows_manifest" biff8
  run_reader "Gnumeric biff8-by-columns" "$python" "$readers/gnumeric_cells_check.py" "$columns8" "$rows_manifest" biff8
fi

# Edge cases of the string and cell tables (write-reader-workbook KIND), in each format that holds
# them: values and types in every reader and, in BIFF8, the container and the shared strings.
# edge_file KIND FORMAT
edge_file() {
  local kind=$1 format=$2 file=$scratch/edge-$1-$2.xls label="$2-$1" output
  if ! output=$("$build_dir/bin/write-reader-workbook" "$kind" "$file" "$format" 2>&1); then
    fail "write-reader-workbook $label" "wrote no file" "$output"
    return
  fi
  local manifest=${file%.xls}.json
  if [[ $format == biff8 ]]; then
    run_reader "olefile $label" "$python" "$readers/workbook_container_check.py" "$file"
    if [[ -n $poi_missing ]]; then
      fail "POI $label" "$poi_missing"
    elif "$python" "$readers/expected_cells.py" "$manifest" "${file%.xls}.expected.json"; then
      run_reader "POI $label" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiCheck "$file" "${file%.xls}.expected.json"
    else
      fail "POI $label" "cannot derive the expectations from $manifest"
    fi
  fi
  run_reader "pandas $label" "$python" "$readers/pandas_check.py" "$file" "$manifest" "$format"
  run_reader "xlrd $label" "$python" "$readers/xlrd_cells_check.py" "$file" "$manifest" "$format"
  run_reader "LibreOffice $label" "$python" "$readers/libreoffice_cells_check.py" "$file" "$manifest" "$format"
  run_reader "Gnumeric $label" "$python" "$readers/gnumeric_cells_check.py" "$file" "$manifest" "$format"
  if [[ -d $repo/node_modules/xlsx ]]; then
    run_reader "SheetJS $label" node "$readers/sheetjs_check.mjs" "$file" "$manifest" "$format"
  else
    fail "SheetJS $label" "reader missing: no node_modules/xlsx (run \`npm ci\` in $repo)"
  fi
  run_reader "readxl $label" "$python" "$readers/readxl_check.py" "$file" "$manifest" "$format"
  rm -f "$file"
}
for kind in empty numbers one-text empty-texts rewritten; do
  edge_file "$kind" biff8
  edge_file "$kind" biff2
done
edge_file sst-boundaries biff8
edge_file long-first-string biff8
# 4,259,840 distinct texts (108 MB): SheetJS alone takes over three minutes to read them.
reader_timeout=900 edge_file many-strings biff8

# The sample under the password "secret" (RC4): opens with it, refused without it or with a wrong one.
protected8=$biff8/protected.xls
if ! protect_output=$("$build_dir/bin/write-protected-sample" "$protected8" biff8 2>&1); then
  fail "write-protected-sample biff8" "wrote no password file" "$protect_output"
else
  run_reader "olefile biff8-password" "$python" "$readers/workbook_container_check.py" "$protected8"
  run_reader "LibreOffice biff8-password" "$python" "$readers/libreoffice_password_check.py" "$protected8" \
    "$readers/sample_calls.json" biff8 secret
  poi biff8-password "$protected8" "$readers/sample_calls.json" --password secret
fi

# The checks themselves: each must notice a fault put into a copy of the BIFF8
# sample or of the 65,536-row file (tests/readers/break_workbook.py), by exiting 1
# with a complaint ("READER: FAIL: ..."); a crash exits 1 too, but says no such thing.

# what_it_saw COMPLAINT: a check's complaint about a broken copy, told as what the
# reader saw: "A1 font name is "Arial", expected "Courier"" becomes
# "it reports A1 font name as "Arial", not "Courier"".
what_it_saw() {
  local complaint=$1
  if [[ $complaint =~ ^(.+)\ is\ (.+),\ expected\ (.+)$ ]]; then
    printf 'it reports %s as %s, not %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"
  elif [[ $complaint =~ ^cannot\ (open|read)\ [^:]+:\ *(.*)$ ]]; then
    printf 'it cannot %s the file%s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]:+ (${BASH_REMATCH[2]})}"
  else
    printf 'it finds that %s' "$complaint"
  fi
}

# fault_check READER FAULT SOURCE COMMAND...: one line; COMMAND runs on a copy of SOURCE with
# the fault, named @BROKEN@ in its arguments, and must complain and exit 1. The line says what
# the check saw, from its first complaint.
fault_check() {
  local name="$1 notices $2" fault=$2 source=$3 broken=$biff8/broken-$2.xls output status complaint
  shift 3
  if ! output=$("$python" "$readers/break_workbook.py" "$source" "$broken" "$fault" 2>&1); then
    fail "$name" "break_workbook.py $fault failed" "$output"
    return
  fi
  output=$(timeout "$reader_timeout" "${@//@BROKEN@/$broken}" 2>&1)
  status=$?
  complaint=$(grep -m 1 -F ': FAIL: ' <<<"$output")
  complaint=${complaint#*: FAIL: }
  if [[ $status -eq 1 && -n $complaint ]]; then
    printf 'PASS  %s: %s\n' "$name" "$(what_it_saw "$complaint" | cut -c 1-140)"
    passed=$((passed + 1))
  elif [[ $status -eq 1 ]]; then
    fail "$name" "the check stopped on the copy with $fault without saying what it found" "$output"
  else
    fail "$name" "the check missed it: exit $status on a copy with $fault, where it must exit 1" "$output"
  fi
}

if [[ -f $sample8 && -z $poi_missing && -f $biff8/biff8-sample.expected.json ]]; then
  for fault in xf-font-swap xf-protection-swap font-height-swap row-flag page-break-row header-char gridlines-on \
               number-byte sst-char fat-entry; do
    fault_check POI "$fault" "$sample8" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiCheck @BROKEN@ "$biff8/biff8-sample.expected.json"
  done
fi
if [[ -f $sample8 ]]; then
  for fault in fat-entry trailing-byte stream-size; do
    fault_check olefile "$fault" "$sample8" "$python" "$readers/workbook_container_check.py" @BROKEN@
  done
  for fault in number-byte sst-char fat-entry; do
    fault_check pandas "$fault" "$sample8" "$python" "$readers/pandas_check.py" @BROKEN@ "$readers/sample_calls.json" biff8
  done

fi
if [[ -f $features8 ]]; then  # the feature file: many references to few strings
  for fault in sst-char sst-references; do
    fault_check readxl "$fault" "$features8" "$python" "$readers/readxl_check.py" @BROKEN@ "${features8%.xls}.json" biff8
  done
  fault_check olefile sst-references "$features8" "$python" "$readers/workbook_container_check.py" @BROKEN@
fi
if [[ -f $rows8 ]]; then  # past 109 FAT sectors, the rest of the FAT is found through the DIFAT
  fault_check olefile difat-entry "$rows8" "$python" "$readers/workbook_container_check.py" @BROKEN@
  if [[ -z $poi_missing && -f $biff8/rows.expected.json ]]; then
    fault_check POI difat-entry "$rows8" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiCheck @BROKEN@ "$biff8/rows.expected.json"
  fi
fi

# A workbook of several sheets through folharo::Workbook: every style element and sheet feature,
# in every reader against tests/readers/expected_workbook.py; then each check must notice faults put
# into a copy (a font no longer bold, an XF's left and right lines exchanged, a merged range moved,
# a sheet renamed, the frozen panes moved, a column widened, a shared string changed, a page break
# moved, a landscape page turned portrait, a header changed, a protected sheet unprotected) that it
# can see.
styled=$biff8/styled.xls
if ! styled_output=$("$build_dir/bin/write-styled-workbook" "$styled" 2>&1); then
  fail write-styled-workbook "wrote no styled workbook" "$styled_output"
else
  style_faults=(font-bold-off xf-border-swap merge-moved sheet-name pane-moved column-width)
  print_faults=(page-break-row setup-portrait header-char protect-off)  # xlrd sees the page breaks alone
  run_reader "xlrd workbook" "$python" "$readers/workbook_check.py" "$styled" xlrd
  run_reader "pandas workbook" "$python" "$readers/workbook_check.py" "$styled" pandas
  run_reader "LibreOffice workbook" "$python" "$readers/libreoffice_workbook_check.py" "$styled"
  run_reader "Gnumeric workbook" "$python" "$readers/gnumeric_workbook_check.py" "$styled"
  for fault in "${style_faults[@]}" page-break-row; do
    fault_check xlrd "$fault" "$styled" "$python" "$readers/workbook_check.py" @BROKEN@ xlrd
  done
  for fault in "${style_faults[@]}" "${print_faults[@]}"; do
    fault_check LibreOffice "$fault" "$styled" "$python" "$readers/libreoffice_workbook_check.py" @BROKEN@
  done
  for fault in "${style_faults[@]}"; do
    fault_check Gnumeric "$fault" "$styled" "$python" "$readers/gnumeric_workbook_check.py" @BROKEN@
  done
  for fault in sheet-name sst-char; do  # pandas sees names, values and types only
    fault_check pandas "$fault" "$styled" "$python" "$readers/workbook_check.py" @BROKEN@ pandas
  done
  if [[ -n $poi_missing ]]; then
    fail "POI workbook" "$poi_missing"
  elif ! derive_output=$("$python" "$readers/expected_workbook.py" 2>&1 >"$biff8/workbook.expected.json"); then
    fail "POI workbook" "cannot derive the expectations from expected_workbook.py" "$derive_output"
  else
    run_reader "POI workbook" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiWorkbookCheck "$styled" "$biff8/workbook.expected.json"
    for fault in "${style_faults[@]}" "${print_faults[@]}"; do
      fault_check POI "$fault" "$styled" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiWorkbookCheck @BROKEN@ "$biff8/workbook.expected.json"
    done
  fi
  # The same workbook under a file password: LibreOffice and POI open it with the password alone.
  styled_secret=$biff8/styled-secret.xls
  if ! secret_output=$("$build_dir/bin/write-styled-workbook" "$styled_secret" "s3gredo!" 2>&1); then
    fail "write-styled-workbook password" "wrote no enciphered workbook" "$secret_output"
  else
    run_reader "LibreOffice workbook password" "$python" "$readers/libreoffice_workbook_check.py" "$styled_secret" "s3gredo!"
    if [[ -z $poi_missing && -s $biff8/workbook.expected.json ]]; then
      run_reader "POI workbook password" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiWorkbookCheck "$styled_secret" \
        "$biff8/workbook.expected.json" --password "s3gredo!"
    fi
  fi
  if [[ -d $repo/node_modules/xlsx ]]; then
    run_reader "SheetJS workbook" node "$readers/sheetjs_workbook_check.mjs" "$styled"
    for fault in merge-moved sheet-name column-width sst-char; do  # SheetJS sees no fonts, borders or panes
      fault_check SheetJS "$fault" "$styled" node "$readers/sheetjs_workbook_check.mjs" @BROKEN@
    done
  else
    fail "SheetJS workbook" "reader missing: no node_modules/xlsx (run \`npm ci\` in $repo)"
  fi
fi

# The formula encoder against POI's formula parser, formula by formula.
formulas=$readers/formula_table.txt
if [[ -n $poi_missing ]]; then
  fail "POI formula tokens" "$poi_missing"
elif ! "$build_dir/bin/print-formula-tokens" "$formulas" >"$biff8/formulas.folharo.txt" 2>"$biff8/formulas.err"; then
  fail "POI formula tokens" "print-formula-tokens failed" "$(cat "$biff8/formulas.err")"
elif ! java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiFormulaTokens "$formulas" \
       "$biff8/formulas.folharo.txt" >"$biff8/formulas.poi.txt" 2>"$biff8/formulas.err"; then
  fail "POI formula tokens" "PoiFormulaTokens failed" "$(cat "$biff8/formulas.err")"
else
  run_reader "POI formula tokens" "$python" "$readers/formula_poi_compare.py" "$formulas" \
    "$biff8/formulas.poi.txt" "$biff8/formulas.folharo.txt"
fi

# Formula cells through folharo::Workbook (write-formula-workbook, the table
# formula_cells.txt), each written with its result cached and without: POI reads
# every formula back as the table's text and the cached results, xlrd the cached
# results (and an empty text where none was cached), LibreOffice calculates both.
formula_cells=$biff8/formula-cells.xls
if ! output=$("$build_dir/bin/write-formula-workbook" "$readers/formula_cells.txt" "$formula_cells" 2>&1); then
  fail "formula cells" "write-formula-workbook failed" "$output"
else
  if [[ -n $poi_missing ]]; then
    fail "POI formula cells" "$poi_missing"
  else
    run_reader "POI formula cells" java -XX:-UsePerfData -cp "$poi_classpath:$biff8/poi" PoiFormulaCells \
      "$formula_cells" "$readers/formula_cells.txt"
  fi
  run_reader "xlrd formula cells" "$python" "$readers/formula_cells_check.py" xlrd "$formula_cells" "$readers/formula_cells.txt"
  run_reader "LibreOffice formula cells" "$python" "$readers/formula_cells_check.py" libreoffice "$formula_cells" \
    "$readers/formula_cells.txt"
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

for format in biff8 biff2; do
  converted=$scratch/converted-$format.xls
  if ! convert_output=$("$build_dir/bin/folharo-convert" -q --format=$format "$readers/convert_mixed.csv" "$converted" 2>&1); then
    fail "convert $format" "folharo-convert failed" "$convert_output"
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

# Real CSV and TSV files of Debian packages (tests/readers/convert_real_files.json), cell by cell.
while read -r name format csv; do
  real=$scratch/real-$name-$format.xls
  if [[ ! -f $csv ]]; then
    fail "convert $format $name" "$csv not found: install the Debian package named for it in convert_real_files.json"
  elif ! convert_output=$("$build_dir/bin/folharo-convert" -q --format=$format "$csv" "$real" 2>&1) ; then
    fail "convert $format $name" "folharo-convert failed" "$convert_output"
  else
    run_reader "convert $format $name xlrd" "$python" "$readers/convert_real_check.py" xlrd "$real" "$name" $format
    run_reader "convert $format $name LibreOffice" "$python" "$readers/convert_real_check.py" libreoffice "$real" \
      "$name" $format
  fi
done < <("$python" "$readers/convert_real_check.py" list)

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

# A CSV longer than a sheet, continued on further sheets of one workbook: the names, the header on each,
# every row once; with the header frozen and filtered on each sheet.
rows=$((65536 + 10 + 1))
{ echo n; seq 1 $((rows - 1)); } >"$scratch/long.csv"
for variant in "Sheet1:Sheet2" "Dados:Dados (2):--sheet-name=Dados --freeze-header --autofilter"; do
  IFS=: read -r first second options <<<"$variant"
  book=$scratch/sheets-$first.xls
  checks=()
  [[ $options == *--freeze-header* ]] && checks+=(--frozen)
  [[ $options == *--autofilter* ]] && checks+=(--filtered)
  # shellcheck disable=SC2086 # the options are separate words
  if ! convert_output=$("$build_dir/bin/folharo-convert" -q --sheets $options "$scratch/long.csv" "$book" 2>&1); then
    fail "convert --sheets $first" "folharo-convert failed" "$convert_output"
    continue
  fi
  for reader in xlrd libreoffice; do
    run_reader "convert --sheets $first $reader" "$python" "$readers/convert_sheets_check.py" $reader "$book" "$rows" \
      "${checks[@]}" "$first" "$second"
  done
done
# The cells of the mixed CSV, through the workbook writer: the same values and types as through the one-sheet writer.
named=$scratch/converted-named.xls
if ! convert_output=$("$build_dir/bin/folharo-convert" -q --sheet-name=Mixed --freeze-header --autofilter \
    "$readers/convert_mixed.csv" "$named" 2>&1); then
  fail "convert --sheet-name" "folharo-convert failed" "$convert_output"
else
  run_reader "convert --sheet-name xlrd" "$python" "$readers/convert_check.py" xlrd "$named" biff8
  run_reader "convert --sheet-name LibreOffice" "$python" "$readers/convert_check.py" libreoffice "$named" biff8
fi

# .xlsx workbooks of three independent writers (openpyxl, XlsxWriter, and LibreOffice saving the openpyxl
# one as an .xlsx of its own), converted and read back cell by cell and style by style in xlrd,
# LibreOffice and POI against what openpyxl reads in each .xlsx (tests/readers/xlsx_convert_check.py).
xlsx=$scratch/xlsx
mkdir -p "$xlsx/libreoffice" "$xlsx/poi"
xlsx_poi=
if [[ -n $poi_missing ]]; then
  xlsx_poi=$poi_missing
elif ! javac_output=$(javac -J-XX:-UsePerfData -nowarn -cp "$poi_classpath" -d "$xlsx/poi" "$readers/XlsPoiDump.java" 2>&1); then
  xlsx_poi="XlsPoiDump does not compile: $javac_output"
fi
for writer in openpyxl xlsxwriter; do
  "$python" "$readers/xlsx_sources.py" $writer "$xlsx/$writer.xlsx" || fail "xlsx $writer" "cannot write the .xlsx"
done
if soffice --headless "-env:UserInstallation=file://$xlsx/lo-profile" --convert-to xlsx --outdir "$xlsx/libreoffice" \
    "$xlsx/openpyxl.xlsx" >/dev/null 2>&1 && mv "$xlsx/libreoffice/openpyxl.xlsx" "$xlsx/libreoffice.xlsx"; then :; else
  fail "xlsx libreoffice" "soffice --convert-to xlsx failed"
fi
for writer in openpyxl xlsxwriter libreoffice; do
  [[ -f $xlsx/$writer.xlsx ]] || continue
  if ! convert_output=$("$build_dir/bin/folharo-convert" -q "$xlsx/$writer.xlsx" "$xlsx/$writer.xls" 2>&1); then
    fail "xlsx $writer" "folharo-convert failed" "$convert_output"
    continue
  fi
  run_reader "xlsx $writer xlrd" "$python" "$readers/xlsx_convert_check.py" xlrd "$xlsx/$writer.xlsx" "$xlsx/$writer.xls"
  run_reader "xlsx $writer LibreOffice" "$python" "$readers/xlsx_convert_check.py" libreoffice "$xlsx/$writer.xlsx" \
    "$xlsx/$writer.xls"
  if [[ -n $xlsx_poi ]]; then
    fail "xlsx $writer POI" "$xlsx_poi"
  else
    run_reader "xlsx $writer POI" "$python" "$readers/xlsx_convert_check.py" poi "$xlsx/$writer.xlsx" "$xlsx/$writer.xls" \
      "$xlsx/poi:$poi_classpath"
  fi
done
# The same workbooks saved by LibreOffice as .ods, converted and checked against the same .xlsx.
for writer in openpyxl xlsxwriter; do
  if ! soffice --headless "-env:UserInstallation=file://$xlsx/lo-profile" --convert-to ods --outdir "$xlsx/libreoffice" \
      "$xlsx/$writer.xlsx" >/dev/null 2>&1; then
    fail "ods $writer" "soffice --convert-to ods failed"
    continue
  fi
  if ! convert_output=$("$build_dir/bin/folharo-convert" -q "$xlsx/libreoffice/$writer.ods" "$xlsx/$writer-ods.xls" 2>&1); then
    fail "ods $writer" "folharo-convert failed" "$convert_output"
    continue
  fi
  run_reader "ods $writer xlrd" "$python" "$readers/xlsx_convert_check.py" --through-ods xlrd "$xlsx/$writer.xlsx" \
    "$xlsx/$writer-ods.xls"
  run_reader "ods $writer LibreOffice" "$python" "$readers/xlsx_convert_check.py" --through-ods libreoffice \
    "$xlsx/$writer.xlsx" "$xlsx/$writer-ods.xls"
  if [[ -n $xlsx_poi ]]; then
    fail "ods $writer POI" "$xlsx_poi"
  else
    run_reader "ods $writer POI" "$python" "$readers/xlsx_convert_check.py" --through-ods poi "$xlsx/$writer.xlsx" \
      "$xlsx/$writer-ods.xls" "$xlsx/poi:$poi_classpath"
  fi
done
# A workbook whose sheet defines external entities (a file, a URL) and a billion laughs, under strace:
# refused with exit status 1, no file left, and no file opened but the input, the output's pending
# file (nameless, or a hidden name where the file system refuses that) and the writer's nameless
# scratch files, and no socket.
"$python" "$readers/xlsx_sources.py" hostile "$xlsx/hostile.xlsx"
if ! command -v strace >/dev/null; then
  fail "xlsx hostile" "strace is not installed (Debian package strace)"
else
  (cd "$xlsx" && strace -f -qq -e trace=%file,%network -o hostile.trace "$build_dir/bin/folharo-convert" hostile.xlsx \
    hostile.xls >hostile.out 2>&1)
  status=$?
  opened=$(grep -E 'open(at)?\(|socket\(|connect\(' "$xlsx/hostile.trace" |
    grep -v -E '"hostile\.xlsx"|"\.hostile\.xls\.[0-9-]+\.tmp"|"\.", O_(RDWR|WRONLY)\|O_CLOEXEC\|O_TMPFILE|"/etc/ld\.so|"/(usr/)?lib' || true)
  if [[ $status -ne 1 ]]; then
    fail "xlsx hostile" "exit $status, not 1" "$(cat "$xlsx/hostile.out")"
  elif ! grep -q "declares a document type" "$xlsx/hostile.out"; then
    fail "xlsx hostile" "not refused for its document type" "$(cat "$xlsx/hostile.out")"
  elif [[ -e $xlsx/hostile.xls ]] || ls "$xlsx"/.hostile.xls.* >/dev/null 2>&1; then
    fail "xlsx hostile" "a file was left"
  elif [[ -n $opened ]]; then
    fail "xlsx hostile" "opened or connected beyond the input and the output" "$opened"
  else
    printf 'PASS  %-32s %s\n' "xlsx hostile" "refused, nothing left, no other file or socket touched"
    passed=$((passed + 1))
  fi
fi

echo "readers: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
