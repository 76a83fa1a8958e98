#!/usr/bin/env bash
# Follows the README's set-up the way a newcomer meets it: on a fresh Debian 12
# (bookworm, main only) root file system made with debootstrap, with nothing
# added but git, it clones this repository at its current commit and runs the
# README's two commands, `bash scripts/run.sh` then `bash scripts/test.sh`, in a
# chroot without a display: once as root, and once as a user with passwordless
# sudo (for whom the machine also gets the sudo package). It prints each step's
# exit code and time, and exits 1 when a step failed.
#
# Too slow for every CI run (about 20 minutes for both users on 15 cores, with
# the base system and the packages already in the cache): run it after changing
# how the project installs.
#
# Usage: scripts/test-fresh-machine.sh [LOG_DIR]
#   LOG_DIR (default: a new folder in /var/tmp) gets each step's whole output.
# Environment:
#   FOLHARO_FRESH_USERS    which runs: "root user" (the default), "root" or "user"
#   FOLHARO_FRESH_CACHE    kept between runs (default /var/cache/folharo-fresh-machine):
#                          the base system, debootstrap's result as a tarball that is
#                          unpacked afresh for each run (remove it for a newer base),
#                          and the packages apt downloads, shared by the runs
#   FOLHARO_DEBIAN_MIRROR  the mirror for debootstrap (default: debootstrap's own)
# Needs root (it asks sudo otherwise), debootstrap (installed with apt-get when
# missing) and about 10 GB free in /var/tmp. Only the commit is tested: changes
# not committed are not in the clone.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=FOLHARO_FRESH_USERS,FOLHARO_FRESH_CACHE,FOLHARO_DEBIAN_MIRROR -- bash "$(realpath "$0")" "$@"
fi

repo=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
users=${FOLHARO_FRESH_USERS:-root user}
cache=${FOLHARO_FRESH_CACHE:-/var/cache/folharo-fresh-machine}
base=$cache/bookworm-git.tar
logs=${1:-$(mktemp -d /var/tmp/folharo-fresh-logs.XXXXXX)}
mkdir -p "$logs" "$cache/archives"
newcomer=newcomer  # the user with sudo

log() { printf '%s  %s\n' "$(date +%H:%M:%S)" "$*"; }

work=$(mktemp -d /var/tmp/folharo-fresh.XXXXXX)
chroot_dir=  # the root file system of the run under way

source "$repo/scripts/chroot-release.sh"
# Ends what runs inside the chroot of the run under way and unmounts everything below it.
release_chroot() { [ -z "$chroot_dir" ] || release_root "$chroot_dir"; }
mounted_below() { awk -v root="$1/" 'index($2, root) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; }
clean_up() {
  set +e
  release_chroot
  if mounted_below "$work"; then
    echo "test-fresh-machine: something is still mounted below $work; left it there" >&2
  else
    rm -rf --one-file-system -- "$work"
  fi
}
trap clean_up EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too

# The mounts a system needs to run in: /proc, /sys, /dev with its terminals
# and shared memory, /run; the downloaded packages come from the cache.
mount_chroot() {
  mount -t proc proc "$chroot_dir/proc"
  mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$chroot_dir/sys"
  mount --bind /dev "$chroot_dir/dev"
  mount --bind /dev/pts "$chroot_dir/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$chroot_dir/dev/shm"
  mount -t tmpfs -o mode=755,nosuid,nodev run "$chroot_dir/run"
  mkdir -p "$chroot_dir/run/lock"
  chmod 1777 "$chroot_dir/run/lock"
  mount --bind "$cache/archives" "$chroot_dir/var/cache/apt/archives"
}

# in_chroot USER COMMAND: COMMAND in a login shell of USER, with a login's own
# environment and no display.
in_chroot() {
  chroot "$chroot_dir" /usr/bin/env -i TERM=dumb /bin/su --login "$1" --command "$2"
}

results=()
failed=0
# timed NAME LOG COMMAND...: runs COMMAND with its output in LOG, and notes its exit code and time.
timed() {
  local name=$1 output=$2 start status=0 seconds
  shift 2
  start=$(date +%s)
  # In the background, so that set -e stops COMMAND at its first failure (a
  # function called before || would carry on past it).
  "$@" >"$output" 2>&1 &
  wait $! || status=$?
  seconds=$(($(date +%s) - start))
  results+=("$(printf '%-40s exit %3d  %6d s' "$name" "$status" "$seconds")")
  log "$name: exit $status in $seconds s (log: $output)"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 30 "$output" | sed 's/^/    /'
  fi
  return "$status"
}

if ! command -v debootstrap >/dev/null; then
  log "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends debootstrap
fi

make_base() {
  local target=$work/base
  debootstrap --include=git --components=main bookworm "$target" ${FOLHARO_DEBIAN_MIRROR:+"$FOLHARO_DEBIAN_MIRROR"}
  tar --create --file "$base.part" --numeric-owner --xattrs --directory "$target" . && mv "$base.part" "$base"
  rm -rf --one-file-system -- "$target"
}
if [ ! -f "$base" ]; then
  log "making the Debian 12 base system with debootstrap into $base"
  timed "base system (debootstrap)" "$logs/debootstrap.log" make_base || exit 1
else
  log "reusing the Debian 12 base system $base (made $(date -r "$base" '+%Y-%m-%d %H:%M'))"
fi

log "testing commit $commit of $repo; logs in $logs"
[ -z "$(git -C "$repo" status --porcelain)" ] || log "note: $repo has changes that are not committed; the clone has none of them"

# prepare_machine USER: the fresh machine for USER, with the project cloned into USER's home.
prepare_machine() {
  local user=$1
  tar --extract --file "$base" --numeric-owner --xattrs --directory "$chroot_dir"
  # The network as this machine's owner set it up: its name servers, and the
  # certificate authorities it trusts besides Debian's (a proxy's, say), which
  # the ca-certificates package adds to the machine's list when it is installed.
  cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
  local site_cas=/usr/local/share/ca-certificates
  mkdir -p "$chroot_dir$site_cas"
  [ ! -d "$site_cas" ] || find "$site_cas" -maxdepth 1 -name '*.crt' -exec cp -t "$chroot_dir$site_cas" {} +
  mount_chroot
  if [ "$user" != root ]; then
    chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
      sh -c "apt-get update && apt-get install -y sudo && useradd --create-home --shell /bin/bash $user"
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$chroot_dir/etc/sudoers.d/$user"
    chmod 440 "$chroot_dir/etc/sudoers.d/$user"
  fi
  # Copies, not links: the clone shares no file with this repository.
  git clone --quiet --no-hardlinks "$repo" "$chroot_dir$home/folharo"
  git -C "$chroot_dir$home/folharo" checkout --quiet --detach "$commit"
  chown -R --reference="$chroot_dir$home" "$chroot_dir$home/folharo"
}

for who in $users; do
  case $who in
    root) user=root ;;
    user) user=$newcomer ;;
    *) echo "test-fresh-machine: FOLHARO_FRESH_USERS names \"$who\"; expected root or user" >&2; exit 2 ;;
  esac
  home=/home/$user
  [ "$user" != root ] || home=/root
  chroot_dir=$work/$who
  mkdir "$chroot_dir"
  log "--- as $user"
  if timed "$who: fresh machine, clone" "$logs/$who-prepare.log" prepare_machine "$user"; then
    timed "$who: bash scripts/run.sh" "$logs/$who-run.log" in_chroot "$user" 'cd ~/folharo && bash scripts/run.sh' || true
    timed "$who: bash scripts/test.sh" "$logs/$who-test.log" in_chroot "$user" 'cd ~/folharo && bash scripts/test.sh' || true
    # What the steps left in the home, besides the clone: what a user would find there afterwards.
    find "$chroot_dir$home" -mindepth 1 -path "$chroot_dir$home/folharo" -prune -o -print >"$logs/$who-home-after.txt" || true
    log "in $home besides the clone, two levels deep: $(find "$chroot_dir$home" -mindepth 1 -maxdepth 2 \
      -path "$chroot_dir$home/folharo" -prune -o -printf '%P ' | tr -s ' ') (all: $logs/$who-home-after.txt)"
  fi
  release_chroot
  mounted_below "$chroot_dir" || rm -rf --one-file-system -- "$chroot_dir"
  chroot_dir=
done

echo
echo "commit $commit on Debian 12 (debootstrap bookworm, main), in a chroot without a display:"
printf '  %s\n' "${results[@]}"
exit "$failed"
