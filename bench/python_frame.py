"""Writes a 1,000,000-cell mixed frame (62,500 rows x 16 columns: ints,
floats, short strings and dates, four columns of each) with
df.to_excel(engine="folharo"), folharo.write_frame and pandas' xlwt engine,
and 1,000,000 cells with folharo-bench, in interleaved rounds; and times
pandas' formatter alone yielding the cells to_excel writes (ExcelFormatter's
get_formatted_cells, consumed and dropped): the floor of any pandas engine.
Prints each one's median seconds with min-max and the peak memory each
Python writer needs beyond the frame, and the ratios between them.

    python3 bench/python_frame.py FOLHARO_BENCH [ROUNDS]

Run it with the Python that has folharo installed (the venv of
scripts/test.sh, or your own). On pandas 2, which has no xlwt engine, xlwt
is left out. Each writer runs in a process of its own; the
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
    import pandas as pd

    if writer == "write_frame":
        import folharo

        def write():
            folharo.write_frame(frame, out, index=False)
    elif writer == "formatter":
        from pandas.io.formats.excel import ExcelFormatter

        def write():
            for _ in ExcelFormatter(frame, index=False).get_formatted_cells():
                pass
            open(out, "wb").close()
    else:
        if writer == "folharo":
            import folharo  # noqa: F401  (registers the engine)

        def write():
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", FutureWarning)
                frame.to_excel(out, engine=writer, index=False)
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")  # resets VmHWM to the current resident size
    before = memory_kib("VmRSS")
    start = time.perf_counter()
    write()
    seconds = time.perf_counter() - start
    print(f"{seconds:.4f} {memory_kib('VmHWM') - before} {os.path.getsize(out)} {pd.__version__}")


def run_python(writer, out):
    result = subprocess.run([sys.executable, __file__, "--child", writer, out], check=True, capture_output=True,
                            text=True)
    seconds, peak, size, version = result.stdout.split()
    return float(seconds), int(peak), int(size), version


def run_bench(bench, out):
    result = subprocess.run([bench, str(ROWS), str(COLUMNS), out, "--format", "biff8", "--by-columns"], check=True,
                            capture_output=True, text=True)
    figures = dict(line.split() for line in result.stdout.splitlines())
    return float(figures["seconds"]), int(figures["peak_memory_kib"]), int(figures["bytes"]), ""


# Name shown -> what the child runs ("bench": folharo-bench).
WRITERS = {
    "to_excel(engine='folharo')": "folharo",
    "pandas' formatter alone": "formatter",
    "folharo.write_frame": "write_frame",
    "folharo-bench (C++)": "bench",
    "to_excel(engine='xlwt')": "xlwt",
}


def main():
    if sys.argv[1:2] == ["--child"]:
        child(sys.argv[2], sys.argv[3])
        return
    bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    import pandas

    writers = dict(WRITERS)
    if int(pandas.__version__.split(".")[0]) >= 2:  # pandas 2 dropped its xlwt engine
        del writers["to_excel(engine='xlwt')"]
    times = {name: [] for name in writers}
    peaks = {name: [] for name in writers}
    sizes = {}
    version = ""
    with tempfile.TemporaryDirectory() as folder:
        for round_number in range(rounds):
            for name, writer in writers.items():
                out = os.path.join(folder, f"{round_number}-{writer}.xls")
                if writer == "bench":
                    seconds, peak, size, _ = run_bench(bench, out)
                else:
                    seconds, peak, size, version = run_python(writer, out)
                os.unlink(out)
                times[name].append(seconds)
                peaks[name].append(peak)
                sizes[name] = size
    print(f"{ROWS * COLUMNS:,} cells ({ROWS:,} rows x {COLUMNS} columns, index=False), pandas {version}, "
          f"{rounds} interleaved rounds, median seconds (min-max):")
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, median in medians.items():
        peak_label = "peak resident (whole process)" if writers[name] == "bench" else "peak beyond the frame"
        size = f"  file {sizes[name]:,} bytes" if writers[name] != "formatter" else ""
        print(f"  {name:28} {median:7.3f} s  ({min(times[name]):.3f}-{max(times[name]):.3f})  "
              f"{peak_label} {max(peaks[name]) / 1024:.1f} MiB{size}")
    engine, floor = medians["to_excel(engine='folharo')"], medians["pandas' formatter alone"]
    frame = medians["folharo.write_frame"]
    print(f"  engine / formatter alone:    {engine / floor:.2f}x  (the engine's own share: {engine - floor:.3f} s)")
    if "to_excel(engine='xlwt')" in medians:
        xlwt = medians["to_excel(engine='xlwt')"]
        print(f"  xlwt / engine:               {xlwt / engine:.1f}x")
        print(f"  xlwt / write_frame:          {xlwt / frame:.1f}x")
    else:
        print(f"  (pandas {pandas.__version__} has no xlwt engine)")
    print(f"  write_frame / folharo-bench: {frame / medians['folharo-bench (C++)']:.2f}x")


if __name__ == "__main__":
    main()
