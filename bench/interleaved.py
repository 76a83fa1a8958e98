"""Interleaved timing rounds for the compare scripts of this folder.

Each command writes a file; its previous output is removed, untimed, before
every run, so every run writes a new file (on ext4, writing over a file
emptied by O_TRUNC starts its writeback at close, which would slow whichever
command happens to overwrite).
"""
import os
import statistics
import sys
import time


def run(argv, out):
    """Wall seconds of one run of argv, which writes `out`; its output to /dev/null."""
    if os.path.exists(out):
        os.unlink(out)
    null = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status, _ = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(null)
    if status != 0:
        sys.exit("failed: " + " ".join(argv))
    return wall


def rounds(commands, count):
    """Times {name: (argv, out)}: one warm-up round, then `count` rounds with the
    order rotating from round to round (and, for more than two, reversed every
    other round). Returns {name: [wall of round 1, ...]}; the outputs are removed."""
    names = list(commands)
    for name in names:
        run(*commands[name])
    walls = {name: [] for name in names}
    for i in range(count):
        order = names[i % len(names):] + names[:i % len(names)]
        if i % 2 and len(names) > 2:
            order.reverse()
        for name in order:
            walls[name].append(run(*commands[name]))
    for _, out in commands.values():
        if os.path.exists(out):
            os.unlink(out)
    return walls


def ratios(walls, a, b):
    """The per-round ratios a/b."""
    return [x / y for x, y in zip(walls[a], walls[b])]


def print_walls(walls, cells):
    med = statistics.median
    for name, w in walls.items():
        print("  %-7s median wall %8.1f ms (%.1f-%.1f)  %6.1f ns/cell" %
              (name, med(w) * 1e3, min(w) * 1e3, max(w) * 1e3, med(w) / cells * 1e9))


def print_ratio(label, r):
    print("  %-12s median %5.2f  (min %.2f, max %.2f)" % (label, statistics.median(r), min(r), max(r)))
