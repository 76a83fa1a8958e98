#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 and tests them under Wine:
# the unit tests, folharo.exe on a virtual display (click "Exportar", the box
# "Excel Class", the file byte for byte, a screenshot, by default to docs/folharo-win32.png),
# folharo-export.exe, BIFF8 containers written through the Win32 file layer, and
# folharo-convert.exe (its unit tests, a CSV in a folder with a non-ASCII name
# a CSV of 65,536 rows to BIFF8 and an .xlsx workbook, each converted to the same file as on Linux).
# Exits non-zero on any failure.
#
#   scripts/test-windows.sh [WIN_BUILD_DIR [LINUX_BUILD_DIR [PICTURE_DIR]]]
#
# WIN_BUILD_DIR defaults to build-win. The reference file is what the Linux
# folharo-export writes: LINUX_BUILD_DIR/bin/folharo-export when given, else
# one built here in WIN_BUILD_DIR-linux-ref.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win_build=${1:-build-win}
linux_build=${2:-}
shots=${3:-docs}
jobs=${FOLHARO_JOBS:-$(nproc)}  # parallel build and test jobs

step() { printf '\n--- %s\n' "$*"; }
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  if [ -s "${work:-}/folharo.log" ]; then
    echo "folharo.exe said:" >&2
    cat "$work/folharo.log" >&2
  fi
  exit 1
}
# Polls `condition` (a command) every half second for at most `seconds`.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 2))
  while ((tries-- > 0)); do
    if "$@"; then return 0; fi
    sleep 0.5
  done
  return 1
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineboot wineserver Xvfb xdotool import convert cmp; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh test)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/folharo-win.XXXXXX")
export WINEPREFIX=$work/prefix
# Wine keeps its server's socket folder in TMPDIR: inside $work, it goes too.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
# Wine puts menu entries and file types in the home's XDG folders: a home of its own in $work.
source scripts/private-home.sh
use_private_home "$work"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
export LC_ALL=C.UTF-8                      # Wine's user locale: en-US
xvfb_pid=
cleanup() {
  set +e
  [ -d "$WINEPREFIX" ] && timeout 30 wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too

step "cross build in $win_build"
cmake -S . -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DFOLHARO_BUILD_TESTS=ON -DFOLHARO_SANITIZE=OFF -DFOLHARO_TSAN=OFF -DFOLHARO_FUZZ=OFF
cmake --build "$win_build" -j "$jobs" --target folharo folharo-export folharo-convert writer_tests app_tests convert_tests compound-file-sample
bin=$root/$win_build/bin
[[ $win_build = /* ]] && bin=$win_build/bin

step "the programs need no DLL beside them"
# Subsystem 2 is the GUI, 3 the console.
for exe in folharo.exe:2 folharo-export.exe:3 folharo-convert.exe:3; do
  name=${exe%:*}
  dump=$(x86_64-w64-mingw32-objdump -p "$bin/$name")
  subsystem=$(awk '/^Subsystem/ {print $2 + 0}' <<<"$dump")
  [ "$subsystem" = "${exe#*:}" ] || fail "$name has subsystem $subsystem"
  dlls=$(awk '/DLL Name:/ {print toupper($3)}' <<<"$dump" | sort -u | tr '\n' ' ')
  echo "$name: subsystem $subsystem, imports $dlls"
  for dll in $dlls; do
    case $dll in
      KERNEL32.DLL | USER32.DLL | GDI32.DLL | MSVCRT.DLL | ADVAPI32.DLL | SHELL32.DLL | API-MS-WIN-*) ;;
      *) fail "$name imports $dll, which Windows does not ship" ;;
    esac
  done
done

step "reference file from the Linux build"
if [ -z "$linux_build" ]; then
  linux_build=$win_build-linux-ref
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DFOLHARO_BUILD_TESTS=OFF -DFOLHARO_BUILD_QT=OFF \
    -DFOLHARO_SANITIZE=OFF -DFOLHARO_TSAN=OFF -DFOLHARO_FUZZ=OFF
  cmake --build "$linux_build" -j "$jobs" --target folharo-export folharo-convert
fi
mkdir -p "$work/linux"
cp "$linux_build/bin/folharo-export" "$work/linux/"
"$work/linux/folharo-export" >/dev/null
reference=$work/linux/exemp_excel.xls
[ "$(stat -c %s "$reference")" = 982 ] || fail "the Linux export is $(stat -c %s "$reference") bytes, not 982"

step "virtual display and Wine prefix"
# Every Wine process of the prefix shares the display that its first one saw,
# so Xvfb comes first.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
# One server for the whole run, until cleanup ends it: a program that starts while
# a server is shutting down after its idle time loses its connection (and sees no
# files). It has to start first: with a server running, `wineserver -p` fails.
mkdir -p "$WINEPREFIX"
wineserver -p || fail "wineserver did not start"
timeout 300 wineboot -i >/dev/null 2>&1 || fail "wineboot did not finish in 300 s"
# Wine draws the window frames itself (no window manager on Xvfb), so the
# screenshot shows the caption as Windows would.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
wine --version

step "unit tests under Wine"
timeout 600 wine "$bin/writer_tests.exe" --gtest_brief=1 || fail "writer_tests.exe"
timeout 600 wine "$bin/app_tests.exe" --gtest_brief=1 || fail "app_tests.exe"
timeout 600 wine "$bin/convert_tests.exe" --gtest_brief=1 || fail "convert_tests.exe"
# The defaults of other user locales: Wine takes the locale from LC_ALL.
for locale in de_DE.UTF-8 pt_BR.UTF-8 ja_JP.UTF-8; do
  LC_ALL=$locale timeout 300 wine "$bin/writer_tests.exe" --gtest_brief=1 --gtest_filter='Win32LocaleRules.*' ||
    fail "locale tests under $locale"
done

step "a BIFF8 container through the Win32 file layer, read by olefile and msoffcrypto"
mkdir -p "$work/container"
for length in 4096 7087616; do
  file=$work/container/c$length.xls
  timeout 120 wine "$bin/compound-file-sample.exe" "$(winepath -w "$file")" "$length" | tr -d '\r' ||
    fail "compound-file-sample.exe $length"
  /usr/bin/python3 tests/readers/olefile_check.py "$file" "$file.stream" || fail "olefile on the $length-byte stream"
done
file=$work/container/rc4.xls
timeout 120 wine "$bin/compound-file-sample.exe" "$(winepath -w "$file")" 30000 secret | tr -d '\r' ||
  fail "compound-file-sample.exe with a password"
/usr/bin/python3 tests/readers/msoffcrypto_check.py "$file" "$file.stream" secret || fail "msoffcrypto on the RC4 file"

step "folharo-export.exe"
mkdir -p "$work/export"
cp "$bin/folharo-export.exe" "$work/export/"
out=$(cd "$work/export" && timeout 120 wine ./folharo-export.exe | tr -d '\r') || fail "folharo-export.exe failed"
expected=$(printf 'Excel Class\nExcel BIFF Spreadsheet created.\nFilename: %s\\exemp_excel.xls' "$(winepath -w "$work/export")")
printf '%s\n' "$out"
[ "$out" = "$expected" ] || fail "folharo-export.exe printed something else; expected:
$expected"
cmp "$reference" "$work/export/exemp_excel.xls" || fail "folharo-export.exe wrote another file"

step "folharo-export.exe in a folder with a non-ASCII name"
unicode_dir="$work/Relatórios ação Ωμέγα"
mkdir -p "$unicode_dir"
cp "$bin/folharo-export.exe" "$unicode_dir/"
out=$(cd "$unicode_dir" && timeout 120 wine ./folharo-export.exe | tr -d '\r') || fail "folharo-export.exe failed"
printf '%s\n' "$out"
grep -qF 'Relatórios ação Ωμέγα\exemp_excel.xls' <<<"$out" || fail "the path is not the folder's UTF-8 name"
cmp "$reference" "$unicode_dir/exemp_excel.xls" || fail "the file in the non-ASCII folder differs"

step "folharo-convert.exe: a CSV in a folder with a non-ASCII name, to a file and to standard output"
mixed=$root/tests/readers/convert_mixed.csv
"$linux_build/bin/folharo-convert" -q --format=biff2 "$mixed" "$work/linux/converted.xls" ||
  fail "the Linux folharo-convert failed"
cp "$mixed" "$unicode_dir/dados ção.csv"
(cd "$unicode_dir" && timeout 120 wine "$bin/folharo-convert.exe" -q --format=biff2 'dados ção.csv' 'saída.xls') ||
  fail "folharo-convert.exe failed"
cmp "$work/linux/converted.xls" "$unicode_dir/saída.xls" || fail "folharo-convert.exe wrote another file"
(cd "$unicode_dir" && timeout 120 wine "$bin/folharo-convert.exe" -q --format=biff2 'dados ção.csv' - >"$work/stdout.xls") ||
  fail "folharo-convert.exe to standard output failed"
cmp "$work/linux/converted.xls" "$work/stdout.xls" || fail "folharo-convert.exe wrote another file to standard output"
ls -A "$unicode_dir" | grep -q '\.tmp$' && fail "folharo-convert.exe left a temporary file"
echo "same file as on Linux, by name and through standard output"

step "folharo-convert.exe: 65,536 rows to BIFF8, its cells and strings written out during the calls"
# About 2.5 MB of cells and 600 KB of strings: runs of sectors through the Win32 file layer.
{ echo "n;t"; for i in $(seq 1 65535); do echo "$i;t$i"; done; } >"$work/rows.csv"
"$linux_build/bin/folharo-convert" -q --format=biff8 "$work/rows.csv" "$work/linux/rows.xls" ||
  fail "the Linux folharo-convert failed on 65,536 rows"
(cd "$work" && timeout 300 wine "$bin/folharo-convert.exe" -q --format=biff8 rows.csv rows.xls) ||
  fail "folharo-convert.exe failed on 65,536 rows"
cmp "$work/linux/rows.xls" "$work/rows.xls" || fail "folharo-convert.exe wrote another BIFF8 file of 65,536 rows"

step "folharo-convert.exe: an .xlsx workbook of three styled sheets, read through zlib, to the same file as on Linux"
/usr/bin/python3 "$root/tests/readers/xlsx_sources.py" xlsxwriter "$work/book.xlsx" || fail "XlsxWriter did not write the .xlsx"
"$linux_build/bin/folharo-convert" -q "$work/book.xlsx" "$work/linux/book.xls" || fail "the Linux folharo-convert failed on the .xlsx"
(cd "$work" && timeout 120 wine "$bin/folharo-convert.exe" -q book.xlsx book.xls) || fail "folharo-convert.exe failed on the .xlsx"
cmp "$work/linux/book.xls" "$work/book.xls" || fail "folharo-convert.exe wrote another file of the .xlsx"
echo "the same BIFF8 file as on Linux"

step "folharo-export.exe at the root of a drive: the folder text ends in a backslash"
mkdir -p "$work/root"
cp "$bin/folharo-export.exe" "$work/root/"
ln -sfn "$work/root" "$WINEPREFIX/dosdevices/r:"
out=$(timeout 120 wine 'R:\folharo-export.exe' | tr -d '\r') || fail "folharo-export.exe at R:\\ failed"
printf '%s\n' "$out"
grep -qxF 'Filename: R:\\exemp_excel.xls' <<<"$out" || fail "expected the path R:\\\\exemp_excel.xls"
cmp "$reference" "$work/root/exemp_excel.xls" || fail "the file at R:\\ differs"

step "a hidden exemp_excel.xls"
mkdir -p "$work/hidden"
cp "$bin/folharo-export.exe" "$work/hidden/"
printf 'hidden content' >"$work/hidden/exemp_excel.xls"
hidden_win="$(winepath -w "$work/hidden")\\exemp_excel.xls"
wine cmd /c attrib +h "$hidden_win" >/dev/null
# The attribute letters that attrib shows before the name.
attributes() {
  local line
  line=$(wine cmd /c attrib "$hidden_win" | tr -d '\r')
  printf '%s' "${line%%"$hidden_win"*}"
}
echo "attributes before: $(attributes)"
[[ $(attributes) = *H* ]] || fail "attrib +h did not hide the file"
status=0
out=$(cd "$work/hidden" && timeout 120 wine ./folharo-export.exe 2>&1 | tr -d '\r') || status=$?
printf '%s\n(exit %s)\n' "$out" "$status"
[ "$status" = 1 ] || fail "folharo-export.exe should fail on a hidden file (exit $status)"
grep -qxF 'Excel BIFF Spreadsheet not created.' <<<"$out" || fail "no error message"
grep -qxF 'Error 70: Permission denied' <<<"$out" || fail "expected error 70"
[ "$(cat "$work/hidden/exemp_excel.xls")" = 'hidden content' ] || fail "the hidden file was changed"
echo "attributes after: $(attributes)"
[[ $(attributes) = *H* ]] || fail "the file is no longer hidden"

step "folharo.exe on Xvfb"
# In D:\Apps, so that the box names D:\Apps\exemp_excel.xls.
gui=$work/drive-d/Apps
mkdir -p "$gui"
cp "$bin/folharo.exe" "$gui/"
ln -sfn "$work/drive-d" "$WINEPREFIX/dosdevices/d:"
(cd "$gui" && exec wine 'D:\Apps\folharo.exe' >"$work/folharo.log" 2>&1) &
folharo_pid=$!

find_window() { xdotool search --name "^$1\$" 2>/dev/null | head -n1; }
window_shown() { [ -n "$(find_window "$1")" ]; }
window_gone() { [ -z "$(find_window "$1")" ]; }
wait_for 120 window_shown Folharo || fail "no window \"Folharo\" within 120 s"
window=$(find_window Folharo)
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y, $WIDTH x $HEIGHT with its frame"
# The client area is 312 x 213 inside equal side borders and the caption.
border=$(((WIDTH - 312) / 2))
caption=$((HEIGHT - 213 - border))
((border >= 0 && caption >= 0)) || fail "the window is smaller than its client area"
click_x=$((border + 116 + 81 / 2))
click_y=$((caption + 90 + 33 / 2))
sleep 1  # let the first paint finish
xdotool mousemove --window "$window" "$click_x" "$click_y" click 1
wait_for 60 window_shown 'Excel Class' || fail "no box \"Excel Class\" within 60 s of the click"
wait_for 10 test -s "$gui/exemp_excel.xls" || fail "no exemp_excel.xls beside folharo.exe"
cmp "$reference" "$gui/exemp_excel.xls" || fail "folharo.exe wrote another file"
# The box is modal: a click on Exportar behind it starts no second export.
xdotool mousemove --window "$window" "$click_x" "$click_y" click 1
sleep 2
boxes=$(xdotool search --name '^Excel Class$' 2>/dev/null | wc -l)
[ "$boxes" = 1 ] || fail "$boxes boxes \"Excel Class\" after a click behind the box"
import -window root "$work/screen.png"
mkdir -p "$shots"
convert "$work/screen.png" -trim +repage -bordercolor black -border 8 "$shots/folharo-win32.png"
echo "screenshot: $shots/folharo-win32.png"

# With no window manager, the X focus falls back to the root window when the
# box's window goes, and Wine may then deactivate the program: its window no
# longer receives keys, and setting the X focus does not activate it again. A
# click on the form beside the button does, as it would on Windows, and the
# form hands the focus to the button.
activate_form() {
  xdotool mousemove --window "$window" "$((border + 10))" "$((caption + 10))" click 1
  sleep 1
}

step "keyboard: Enter closes the box; Space and Enter press Exportar again"
xdotool key Return
wait_for 30 window_gone 'Excel Class' || fail "Enter did not close the box"
export_started() { [ -e "$gui/exemp_excel.xls" ] || window_shown 'Excel Class'; }
for key in space Return; do
  rm "$gui/exemp_excel.xls"
  # A key sent on a busy machine before the button has the focus is lost, so it
  # goes again (up to three times) while neither the box nor the file has come.
  for attempt in 1 2 3; do
    activate_form
    xdotool key --window "$window" "$key"
    if wait_for 15 export_started; then break; fi
    echo "no export 15 s after $key (attempt $attempt)"
  done
  wait_for 60 window_shown 'Excel Class' || fail "$key on the window did not export"
  cmp "$reference" "$gui/exemp_excel.xls" || fail "the export by $key differs"
  xdotool key Return
  wait_for 30 window_gone 'Excel Class' || fail "Enter did not close the box"
done

step "closing the window ends the program"
program_ended() { ! kill -0 "$folharo_pid" 2>/dev/null; }
for attempt in 1 2 3; do
  activate_form
  xdotool key alt+F4
  if wait_for 15 program_ended; then break; fi
  echo "folharo.exe still runs 15 s after Alt+F4 (attempt $attempt)"
done
program_ended || fail "folharo.exe still runs after Alt+F4"
wait "$folharo_pid" || fail "folharo.exe exited with $?"

step "Windows build: all tests passed"
