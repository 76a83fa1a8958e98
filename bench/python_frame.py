"""Writes a 1,000,000-cell mixed frame (62,500 rows x 16 columns: ints,
floats, short strings and dates, four columns of each) with
folharo.write_frame and with pandas' xlwt engine, and 1,000,000 cells with
folharo-bench, in interleaved rounds, and prints each one's seconds and the
peak memory each Python writer needs beyond the frame.

    python3 bench/python_frame.py FOLHARO_BENCH [ROUNDS]

Run it with the Python that has folharo installed (the venv of
scripts/test.sh, or your own). Each writer runs in a process of its own; the
peak is VmHWM after the write minus the resident size just before it (the
kernel's peak is reset after the frame is built, through /proc/self/clear_refs).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

ROWS, COLUMNS = 62_500, 16


def make_frame():
    import numpy as np
    import pandas as pd

    rows = np.arange(ROWS)
    columns = {}
    for group in range(COLUMNS // 4):
        columns[f"int{group}"] = (rows * 7 + group) % 100_000
        columns[f"float{group}"] = rows * 1.5 + group + 0.25
        columns[f"text{group}"] = np.array([f"r{row}c{group}" for row in range(ROWS)], dtype=object)
        columns[f"date{group}"] = pd.Timestamp("2000-01-01") + pd.to_timedelta(rows + group, unit="D")
    return pd.DataFrame(columns)


def memory_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def child(writer, out):
    """One write in this process: prints seconds and the peak KiB beyond what was resident before."""
    frame = make_frame()
    if writer == "folharo":
        import folharo

        def write():
            folharo.write_frame(frame, out, index=False)
    else:
        import pandas as pd  # noqa: F401

        def write():
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", FutureWarning)
                frame.to_excel(out, engine="xlwt", index=False)
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # resets VmHWM to the current resident size
    before = memory_kib("VmRSS")
    start = time.perf_counter()
    write()
    seconds = time.perf_counter() - start
    print(f"{seconds:.4f} {memory_kib('VmHWM') - before} {os.path.getsize(out)}")


def run_python(writer, out):
    result = subprocess.run([sys.executable, __file__, "--child", writer, out], check=True, capture_output=True,
                            text=True)
    seconds, peak, size = result.stdout.split()
    return float(seconds), int(peak), int(size)


def run_bench(bench, out):
    result = subprocess.run([bench, str(ROWS), str(COLUMNS), out, "--format", "biff8", "--by-columns"], check=True,
                            capture_output=True, text=True)
    figures = dict(line.split() for line in result.stdout.splitlines())
    return float(figures["seconds"]), int(figures["peak_memory_kib"]), int(figures["bytes"])


def main():
    if sys.argv[1:2] == ["--child"]:
        child(sys.argv[2], sys.argv[3])
        return
    bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    times = {"folharo.write_frame": [], "folharo-bench": [], "to_excel(engine='xlwt')": []}
    peaks = {name: [] for name in times}
    sizes = {}
    with tempfile.TemporaryDirectory() as folder:
        for round_number in range(rounds):
            for name in times:
                out = os.path.join(folder, f"{round_number}-{len(times[name])}.xls")
                if name == "folharo-bench":
                    seconds, peak, size = run_bench(bench, out)
                else:
                    seconds, peak, size = run_python("folharo" if name.startswith("folharo") else "xlwt", out)
                os.unlink(out)
                times[name].append(seconds)
                peaks[name].append(peak)
                sizes[name] = size
    print(f"{ROWS * COLUMNS:,} cells ({ROWS:,} rows x {COLUMNS} columns), {rounds} interleaved rounds, median seconds:")
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, median in medians.items():
        peak_label = "peak resident (whole process)" if name == "folharo-bench" else "peak beyond the frame"
        print(f"  {name:26} {median:8.3f} s  (min {min(times[name]):.3f}, max {max(times[name]):.3f})  "
              f"{peak_label} {max(peaks[name]) / 1024:.1f} MiB  file {sizes[name]:,} bytes")
    print(f"  xlwt / write_frame:        {medians['to_excel(engine=' + repr('xlwt') + ')'] / medians['folharo.write_frame']:.1f}x")
    print(f"  write_frame / folharo-bench: {medians['folharo.write_frame'] / medians['folharo-bench']:.2f}x")


if __name__ == "__main__":
    main()
