#!/usr/bin/env bash
# Runs the real window program on a virtual display, presses Exportar and saves
# pictures of the window and of the message box as docs/folharo-window.png and
# docs/folharo-message.png. Fails unless the press wrote the 982-byte
# exemp_excel.xls next to the program and a box titled "Excel Class" opened.
# Usage: scripts/screenshots.sh [BUILD_DIR [PICTURE_DIR]]   (defaults: build, docs)
# Needs xvfb-run, xdotool and ImageMagick's import; draws window frames when
# openbox is installed.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
build_dir=${1:-build}
shots=${2:-docs}
program=$build_dir/bin/folharo
output=$build_dir/bin/exemp_excel.xls

fail() { echo "screenshots: $*" >&2; exit 1; }
[ -x "$program" ] || fail "$program not found (build it first)"

if [ -z "${FOLHARO_SCREENSHOT_DISPLAY:-}" ]; then
  exec env FOLHARO_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$script" "$build_dir" "$shots"
fi

pids=()
stop_all() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true  # before xvfb-run takes the display away
}
trap stop_all EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
# Waits for the one visible window with exactly this title and prints its id.
wait_for_window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }

if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable 2>/dev/null & pids+=($!)
  sleep 1
fi
rm -f "$output"
"$program" & pids+=($!)

window=$(wait_for_window Folharo) || fail "the window Folharo did not appear"
sleep 1  # let it paint
mkdir -p "$shots"
import -window "$window" -frame "$shots/folharo-window.png"

# The centre of Exportar, in the window's client coordinates.
xdotool mousemove --window "$window" 156 106 click 1
box=$(wait_for_window "Excel Class") || fail "no message box after pressing Exportar"
sleep 1
import -window "$box" -frame "$shots/folharo-message.png"

[ -f "$output" ] || fail "the press wrote no $output"
size=$(stat -c %s "$output")
[ "$size" -eq 982 ] || fail "$output has $size bytes, not 982"
[ "$(od -An -tx1 -N8 "$output" | tr -d ' \n')" = 0900040002001000 ] || fail "$output does not start with BOF"

echo "wrote $shots/folharo-window.png and $shots/folharo-message.png; $output has $size bytes"
