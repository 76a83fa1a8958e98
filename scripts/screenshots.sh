#!/usr/bin/env bash
# Runs the real window program on a virtual display, presses Exportar and saves
# pictures of the window and of the message box as docs/folharo-window.png and
# docs/folharo-message.png. The program runs from a copy in a folder that looks
# like a user's own (/home/ana/folharo), so the message box shows that path and
# nothing of the build machine; the script creates that folder and removes it
# again on every way out. Fails unless a box titled "Excel Class" opened and
# the press wrote next to the program exactly the file that folharo-export of
# the same build writes: a record sequence from BOF to EOF.
# Usage: scripts/screenshots.sh [BUILD_DIR [PICTURE_DIR]]   (defaults: build, docs)
# Needs xvfb-run, xdotool, ImageMagick's import and python3; draws window frames
# when openbox is installed. Creating the folder needs write access to /home.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/.."
build_dir=${1:-build}
shots=${2:-docs}
program=$build_dir/bin/folharo
exporter=$build_dir/bin/folharo-export
user_home=/home/ana
program_dir=$user_home/folharo

fail() { echo "screenshots: $*" >&2; exit 1; }
[ -x "$program" ] || fail "$program not found (build it first)"
[ -x "$exporter" ] || fail "$exporter not found (build it first)"

if [ -z "${FOLHARO_SCREENSHOT_DISPLAY:-}" ]; then
  exec env FOLHARO_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$script" "$build_dir" "$shots"
fi

pids=()
created=()  # folders this run made, removed on the way out, last made first
clean_up() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true  # before xvfb-run takes the display away, and before the folders go
  local i
  for ((i = ${#created[@]} - 1; i >= 0; i--)); do rm -rf -- "${created[i]}"; done
}
trap clean_up EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too

# Qt's runtime folder, private to this run (else Qt makes one of its own and leaves it).
XDG_RUNTIME_DIR=$(mktemp -d)
created+=("$XDG_RUNTIME_DIR")
export XDG_RUNTIME_DIR

# make_folder DIR: creates DIR, remembering it for clean_up; a folder that is
# already there belongs to someone else and is left alone.
make_folder() {
  [ ! -e "$1" ] || fail "$1 already exists; not using someone else's folder"
  mkdir -- "$1" 2>/dev/null || fail "cannot create $1 (the pictures need a neutral folder there)"
  created+=("$1")
}

[ -d "$user_home" ] || make_folder "$user_home"
make_folder "$program_dir"
cp "$program" "$program_dir/folharo"
output=$program_dir/exemp_excel.xls

# The file the headless export of the same build writes, from a folder of its own.
make_folder "$user_home/folharo-export"
cp "$exporter" "$user_home/folharo-export/"
"$user_home/folharo-export/folharo-export" >/dev/null || fail "folharo-export failed"
reference=$user_home/folharo-export/exemp_excel.xls

# Waits for the one visible window with exactly this title and prints its id.
wait_for_window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }

if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  sleep 1
fi
(cd "$user_home" && exec "$program_dir/folharo") & pids+=($!)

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
cmp -s "$output" "$reference" || fail "$output differs from the file folharo-export writes"
python3 - "$output" <<'EOF' || fail "$output is not a record sequence from BOF to EOF"
import struct, sys
data = open(sys.argv[1], "rb").read()
numbers, offset = [], 0
while offset + 4 <= len(data):
    number, length = struct.unpack_from("<HH", data, offset)
    numbers.append(number)
    offset += 4 + length
sys.exit(0 if offset == len(data) and numbers[0] == 0x0009 and numbers[-1] == 0x000A else 1)
EOF
size=$(stat -c %s "$output")

echo "wrote $shots/folharo-window.png and $shots/folharo-message.png; $output had $size bytes"
