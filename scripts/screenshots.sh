#!/usr/bin/env bash
# Runs the real window program on a virtual display, presses Exportar and saves
# pictures of the window and of the message box as docs/folharo-window.png and
# docs/folharo-message.png. Fails unless a box titled "Excel Class" opened and
# the press wrote next to the program exactly the file that folharo-export of
# the same build writes: a record sequence from BOF to EOF.
#
# The box shows the folder of the program. For the pictures of docs/ the
# program runs from /home/ana/folharo, a folder that looks like a user's own and
# names nothing of the build machine; the script makes what it needs of it
# (with sudo when it is not root and /home is not writable) and removes that on
# every way out. For pictures anywhere else (a test run), it runs from a folder
# inside this run's temporary folder, which needs no rights. Either way the
# programs get a HOME and XDG folders of their own in that temporary folder.
# Usage: scripts/screenshots.sh [BUILD_DIR [PICTURE_DIR]]   (defaults: build, docs)
# Needs Xvfb, xdotool, ImageMagick's import and python3; draws window frames
# when openbox is installed.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
source scripts/private-home.sh
build_dir=${1:-build}
shots=${2:-docs}
program=$build_dir/bin/folharo
exporter=$build_dir/bin/folharo-export

fail() { echo "screenshots: $*" >&2; exit 1; }
[ -x "$program" ] || fail "$program not found (build it first)"
[ -x "$exporter" ] || fail "$exporter not found (build it first)"

private=$(mktemp -d "${TMPDIR:-/tmp}/folharo-screenshots.XXXXXX")
pids=()      # the programs on the display
xvfb_pid=
created=()  # folders this run made outside $private, removed on the way out, last made first
clean_up() {
  set +e  # every step, whatever the one before gave
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null
    wait "${pids[@]}" 2>/dev/null  # before the display and the folders go
  fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  local i
  for ((i = ${#created[@]} - 1; i >= 0; i--)); do as_owner_of_parent "${created[i]}" rm -rf -- "${created[i]}"; done
  rm -rf -- "$private"
}
trap clean_up EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
use_private_home "$private"
export TMPDIR=$private

# as_owner_of_parent PATH COMMAND...: COMMAND as this user where PATH's folder
# is writable, else through sudo (/home is root's).
as_owner_of_parent() {
  local path=$1
  shift
  if [ -w "$(dirname -- "$path")" ]; then "$@"; else sudo "$@"; fi
}
# make_folder DIR: creates DIR, owned by this user, remembering it for
# clean_up; a folder that is already there belongs to someone else and is left alone.
make_folder() {
  [ ! -e "$1" ] || fail "$1 already exists; not using someone else's folder"
  as_owner_of_parent "$1" install -d -o "$(id -u)" -g "$(id -g)" -- "$1" 2>/dev/null ||
    fail "cannot create $1 (the pictures of docs/ need a neutral folder there: run as root, or with sudo)"
  created+=("$1")
}

if [ "$(realpath -m -- "$shots")" = "$PWD/docs" ]; then
  user_home=/home/ana
  if [ -d "$user_home" ]; then
    [ -w "$user_home" ] || fail "$user_home is someone else's; not using it"
  else
    make_folder "$user_home"
  fi
  make_folder "$user_home/folharo"
  make_folder "$user_home/folharo-export"
else
  user_home=$private/ana
  mkdir -p "$user_home/folharo" "$user_home/folharo-export"
fi
program_dir=$user_home/folharo
cp "$program" "$program_dir/folharo"
output=$program_dir/exemp_excel.xls

# The file the headless export of the same build writes, from a folder of its own.
cp "$exporter" "$user_home/folharo-export/"
"$user_home/folharo-export/folharo-export" >/dev/null || fail "folharo-export failed"
reference=$user_home/folharo-export/exemp_excel.xls

# A display number that no other X server of this machine holds: Xvfb picks it.
exec {display_fd}>"$private/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp >"$private/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 60); do [ -s "$private/display" ] && break; sleep 0.5; done
[ -s "$private/display" ] || fail "Xvfb did not start: $(cat "$private/xvfb.log")"
export DISPLAY=:$(head -n 1 "$private/display")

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
python3 - "$output" <<'PY' || fail "$output is not a record sequence from BOF to EOF"
import struct, sys
data = open(sys.argv[1], "rb").read()
numbers, offset = [], 0
while offset + 4 <= len(data):
    number, length = struct.unpack_from("<HH", data, offset)
    numbers.append(number)
    offset += 4 + length
sys.exit(0 if offset == len(data) and numbers[0] == 0x0009 and numbers[-1] == 0x000A else 1)
PY
size=$(stat -c %s "$output")

echo "wrote $shots/folharo-window.png and $shots/folharo-message.png; $output had $size bytes"
