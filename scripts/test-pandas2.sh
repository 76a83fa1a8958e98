#!/usr/bin/env bash
# The Python package on pandas 2: builds it and runs its tests
# (scripts/test-python.sh, pandas' own Excel writer tests included) in a Debian
# 13 (trixie) root file system, with Debian's pandas 2.2, numpy 2 and xlrd 2.
#
# The root file system is made once with debootstrap and kept in a cache
# folder outside the repository; each run copies the package's sources into a
# fresh folder of it, and leaves nothing behind. Needs root (it asks sudo
# otherwise) and debootstrap (installed with apt-get when missing).
#
# Usage: scripts/test-pandas2.sh
# Environment:
#   FOLHARO_TRIXIE_CACHE   the cache (default /var/cache/folharo-trixie): the root
#                          file system, made anew when the package list below
#                          changes (remove the folder for a newer one)
#   FOLHARO_DEBIAN_MIRROR  the mirror for debootstrap (default: debootstrap's own)
#   FOLHARO_JOBS           parallel compile jobs (default: the number of cores)
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=FOLHARO_TRIXIE_CACHE,FOLHARO_DEBIAN_MIRROR,FOLHARO_JOBS -- bash "$(realpath "$0")" "$@"
fi

repo=$(cd "$(dirname "$(realpath "$0")")/.." && pwd)
cache=$(realpath -m "${FOLHARO_TRIXIE_CACHE:-/var/cache/folharo-trixie}")  # absolute, as /proc shows roots
root=$cache/root
jobs=${FOLHARO_JOBS:-$(nproc)}
# What the package's build and tests need on Debian 13, as scripts/install-deps.sh
# gives them on Debian 12 (less xlwt, which pandas 2 has no engine for).
packages=(
  g++ python3-dev python3-pybind11 python3-venv python3-pip python3-setuptools python3-wheel
  python3-numpy python3-pandas python3-xlrd python3-pytest python3-jinja2
  python3-hypothesis tzdata-legacy     # pandas' own test fixtures (pandas/conftest.py names US/Pacific)
  libreoffice-calc-nogui python3-uno   # LibreOffice, the round trips' second reader
)

log() { printf '%s  test-pandas2: %s\n' "$(date +%H:%M:%S)" "$*"; }

if ! command -v debootstrap >/dev/null; then
  log "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends debootstrap
fi

source "$repo/scripts/chroot-release.sh"
work=  # the run's folder inside the root, as the root sees it
clean_up() {
  set +e
  release_root "$root"
  [ -z "$work" ] || rm -rf --one-file-system -- "${root:?}$work"
}

mkdir -p "$cache"
# One run at a time uses the root: a second waits for the first (and, until it
# has the lock, touches nothing of it).
exec 9>"$cache/lock"
flock 9
trap clean_up EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too
release_root "$root"  # whatever a run that was killed left mounted
# A root made for another package list is made anew, so that it holds what the
# list names and nothing that an earlier list added.
stamp=$root/var/lib/folharo-packages
if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "${packages[*]}" ]; then
  log "the package list changed: removing the old root"
  rm -rf --one-file-system -- "$root"
fi
if [ ! -x "$root/usr/bin/apt-get" ]; then
  log "making the Debian 13 root file system with debootstrap into $root"
  rm -rf --one-file-system -- "$root.part"
  debootstrap --variant=minbase --components=main trixie "$root.part" ${FOLHARO_DEBIAN_MIRROR:+"$FOLHARO_DEBIAN_MIRROR"}
  mv "$root.part" "$root"
fi

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# HOME in the run's /tmp: what the tests keep in a home (LibreOffice's) goes with it.
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8 "$@"; }

# Installs what the list names, when the root does not have it yet (first
# finishing whatever an interrupted installation left half done).
if [ "$(cat "$stamp" 2>/dev/null)" != "${packages[*]}" ]; then
  log "installing into the root: ${packages[*]}"
  in_root sh -c 'export DEBIAN_FRONTEND=noninteractive; dpkg --configure -a && apt-get update &&
    apt-get install -y --no-install-recommends "$@"' install "${packages[@]}"
  in_root apt-get clean
  printf '%s' "${packages[*]}" >"$stamp"
fi
in_root python3 -c 'import sys, numpy, pandas, xlrd
print("Python", sys.version.split()[0], "pandas", pandas.__version__, "numpy", numpy.__version__,
      "xlrd", xlrd.__version__)'

# The sources the package builds from, and its tests, into a folder of the run.
work=/tmp/folharo
mkdir "$root$work"
sources() {
  tar --create --directory "$repo" --exclude=build --exclude='*.egg-info' --exclude=__pycache__ \
    python writer tests/python tests/readers scripts/test-python.sh
}
sources | tar --extract --directory "$root$work"

# The files pandas' xlwt engine writes for the tests' comparisons, written here
# with Debian 12's pandas 1.5 and xlwt (pandas 2 has no xlwt engine), by the
# package built from a copy of the same sources.
host=$(mktemp -d "${TMPDIR:-/tmp}/folharo-xlwt.XXXXXX")
trap 'rm -rf "$host"; clean_up' EXIT
sources | tar --extract --directory "$host"
log "writing xlwt's files with Debian 12's pandas 1.5"
/usr/bin/python3 -m venv --system-site-packages "$host/venv"
FOLHARO_JOBS=$jobs "$host/venv/bin/pip" install --quiet --no-cache-dir --no-build-isolation "$host/python"
"$host/venv/bin/python" "$host/tests/python/xlwt_reference.py" "$root$work/xlwt-files"

log "the package's tests on pandas 2"
# No pip cache: nothing of a run stays in the cached root.
in_root env FOLHARO_JOBS="$jobs" FOLHARO_XLWT_FILES="$work/xlwt-files" PIP_NO_CACHE_DIR=1 \
  sh -c "cd $work && scripts/test-python.sh /usr/bin/python3"
