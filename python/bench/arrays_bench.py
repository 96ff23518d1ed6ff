"""Reads and writes one big bitmap through zeb_storage, against numpy's own
file calls on the same data, and measures the peak memory of each.

    arrays_bench.py [--size=256M] [--runs=7] [--dir=DIR]

Speed: Store.read against numpy.fromfile of the bitmap's own file, and
Store.write against ndarray.tofile of the same array to a file beside it,
each pair in --runs rounds, A-B then B-A, after one untimed pass of each;
the ratio is the median of the rounds' ratios, since the two passes of a
round run milliseconds apart and load elsewhere moves both. The goal is at
least 0.9 times the baseline's speed. Memory: each operation once more in a process of its own, its peak
resident memory (VmHWM) above what the process held before the array was
made; the goal is at most the array plus 16 MiB. Prints markdown tables
under "# " headings. Needs zeb_storage importable (PYTHONPATH, and
ZEB_STORAGE_C_LIBRARY where the library is not installed).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

import zeb_storage

MIB = 1 << 20
GOAL_SPEED = 0.9
GOAL_MEMORY_EXTRA = 16 * MIB
PAIRS = (("read", "fromfile"), ("write", "tofile"))


def size_argument(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:].upper() in units:
        return int(text[:-1]) * units[text[-1:].upper()]
    return int(text)


def geometry(size):
    """A gray bitmap of about `size` bytes: width and height."""
    width = min(16384, size)
    return width, max(1, size // width)


def memory_kib(field):
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/self/status")


def measure_memory(folder, operation, width, height):
    """In this process, which does nothing else: the peak above the start."""
    path = os.path.join(folder, "baseline.bin")
    with zeb_storage.open_store(folder) as store:
        start = memory_kib("VmRSS")
        if operation == "read":
            store.read(1)
        elif operation == "fromfile":
            numpy.fromfile(path, dtype=numpy.uint8)
        else:
            array = numpy.full((height, width), 7, dtype=numpy.uint8)
            if operation == "write":
                store.write(1, array)
            else:
                array.tofile(path)
        peak = memory_kib("VmHWM")
    print((peak - start) * 1024)


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--size", type=size_argument, default=256 * MIB)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--measure-memory", default=None, help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    width, height = geometry(arguments.size)
    if arguments.measure_memory:
        measure_memory(arguments.dir, arguments.measure_memory, width, height)
        return 0

    with tempfile.TemporaryDirectory(dir=arguments.dir) as folder:
        baseline_path = os.path.join(folder, "baseline.bin")
        array = numpy.random.default_rng(1).integers(0, 256, size=(height, width),
                                                     dtype=numpy.uint8)
        nbytes = array.nbytes
        with zeb_storage.open_store(folder) as store:
            store.new(1, "gray", width, height)
            store.write(1, array)
            array.tofile(baseline_path)
            bitmap_path = os.path.join(folder, next(
                name for name in os.listdir(folder) if name.startswith("zeb_")))
            actions = {
                "read": lambda: store.read(1),
                "fromfile": lambda: numpy.fromfile(bitmap_path, dtype=numpy.uint8),
                "write": lambda: store.write(1, array),
                "tofile": lambda: array.tofile(baseline_path),
            }
            for action in actions.values():
                action()  # once untimed: the page cache holds both files
            times = {name: [] for name in actions}
            ratios = {"read": [], "write": []}
            for run in range(arguments.runs):
                for ours, theirs in PAIRS:
                    # A-B, then B-A: what runs first pays for no more than
                    # what runs second.
                    order = (ours, theirs) if run % 2 == 0 else (theirs, ours)
                    took = {name: timed(actions[name]) for name in order}
                    for name in order:
                        times[name].append(took[name])
                    ratios[ours].append(took[theirs] / took[ours])
            if not numpy.array_equal(store.read(1), array):
                raise RuntimeError("the bitmap read back differs from the array written")
        peaks = {}
        for operation in times:
            done = subprocess.run(
                [sys.executable, __file__, f"--size={arguments.size}",
                 f"--dir={folder}", f"--measure-memory={operation}"],
                capture_output=True, text=True, check=True)
            peaks[operation] = int(done.stdout)

    median = {name: statistics.median(values) for name, values in times.items()}
    rate = {name: nbytes / seconds / (1 << 30) for name, seconds in median.items()}
    print(f"# Python arrays: one gray bitmap of {nbytes / MIB:.0f} MiB "
          f"({width} x {height}), median of {arguments.runs}")
    print()
    print("| Operation | zeb_storage | numpy baseline | Speed vs baseline (median of rounds) | Goal |")
    print("|---|---|---|---|---|")
    for ours, theirs in PAIRS:
        ratio = statistics.median(ratios[ours])
        verdict = "met" if ratio >= GOAL_SPEED else "missed"
        print(f"| {ours} / {theirs} | {median[ours] * 1000:.1f} ms ({rate[ours]:.2f} GiB/s) "
              f"| {median[theirs] * 1000:.1f} ms ({rate[theirs]:.2f} GiB/s) "
              f"| {ratio:.2f} (rounds {min(ratios[ours]):.2f} to {max(ratios[ours]):.2f}) "
              f"| >= {GOAL_SPEED} ({verdict}) |")
    print()
    print("# Python arrays: peak memory above the start, one process an operation")
    print()
    print("| Operation | Peak above start | Array | Goal: at most array + 16 MiB |")
    print("|---|---|---|---|")
    for operation in ("read", "write", "fromfile", "tofile"):
        extra = peaks[operation] - nbytes
        verdict = "met" if extra <= GOAL_MEMORY_EXTRA else "missed"
        goal = f"{extra / MIB:+.1f} MiB ({verdict})" if operation in ("read", "write") \
            else f"{extra / MIB:+.1f} MiB (baseline)"
        print(f"| {operation} | {peaks[operation] / MIB:.1f} MiB | {nbytes / MIB:.1f} MiB "
              f"| {goal} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
