# shellcheck shell=bash
# Sourced by the scripts that run tests in a chroot (test-fresh-machine.sh,
# test-pandas2.sh). release_root ROOT ends whatever still runs inside ROOT (what
# a test left) and unmounts everything below it, deepest first, so that ROOT can
# be removed or used again.

# The ids of the processes whose root is ROOT.
processes_in_root() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$1" ] && echo "${proc#/proc/}"
  done
  return 0
}

release_root() {
  local root=$1 pids target
  pids=$(processes_in_root "$root")
  if [ -n "$pids" ]; then
    kill $pids 2>/dev/null || true
    sleep 2
    pids=$(processes_in_root "$root")
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  fi
  awk -v root="$root/" 'index($2, root) == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r target; do umount "$target" || umount --lazy "$target"; done
}
