# Sourced by the compare-*.sh scripts, from the project's root:
# the bench program ($bench, from FOLHARO_BENCH), the extra arguments (FOLHARO_BENCH_ARGS,
# in $extra_args), a work folder ($work) removed on every exit, and peak().

bench=$(realpath "${FOLHARO_BENCH:-build/bin/folharo-bench}")
[ -x "$bench" ] || { echo "no $bench: build the project first" >&2; exit 1; }
read -ra extra_args <<<"${FOLHARO_BENCH_ARGS:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM  # so that the EXIT trap runs on these too

# peak NAME COMMAND...: runs the command once and prints its peak RSS in KB as the OS counted
# it for the finished process ("?" without /usr/bin/time).
peak() {
  local name=$1
  shift
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/$name.rss" "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
    tail -1 "$work/$name.rss"
  else
    "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
    echo "?"
  fi
}
