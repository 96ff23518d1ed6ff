"""Reads and writes one big bitmap through zeb_storage, against numpy's and
Python's own file calls doing the same work, and measures the peak memory
of each.

    arrays_bench.py [--size=256M] [--runs=5] [--dir=DIR]

Speed, four pairs of like with like:

    first write  Store.write of a bitmap just made (its file empty), against
                 ndarray.tofile to a file that does not exist;
    write        Store.write over the bitmap's complete pixels, against
                 ndarray.tofile into an open(..., "r+b") of a complete file
                 (in place, as the package writes);
    read         Store.read (a new array), against numpy.fromfile of the
                 bitmap's own file;
    read into    Store.read(out=) into an array made once, against
                 readinto of the bitmap's own file into another.

Each pair runs its --runs rounds after one untimed pass of each side, A-B
in even rounds and B-A in odd ones, before the next pair starts; what makes
a file new or complete again runs outside the time. The reads go first, so
that the writes' writeback to the disk falls on no read. A round's ratio is the baseline's time over the
package's; the table gives min, median and max of the rounds' ratios and
times. The goal is a median ratio of at least 0.9.

Memory: read and write once more, each in a process of its own, its peak
resident memory (VmHWM) above what the process held before; the goal is at
most the array plus 16 MiB. Prints markdown tables under "# " headings.
Needs zeb_storage importable (PYTHONPATH, and ZEB_STORAGE_C_LIBRARY where
the library is not installed).
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Callable

import numpy

import zeb_storage

MIB = 1 << 20
GOAL_SPEED = 0.9
GOAL_MEMORY_EXTRA = 16 * MIB


def size_argument(text: str) -> int:
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:].upper() in units:
        return int(text[:-1]) * units[text[-1:].upper()]
    return int(text)


def geometry(size: int) -> tuple[int, int]:
    """A gray bitmap of about `size` bytes: width and height."""
    width = min(16384, size)
    return width, max(1, size // width)


def memory_kib(field: str) -> int:
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} in /proc/self/status")


def measure_memory(folder: str, operation: str, width: int, height: int) -> None:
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


class Side:
    """One side of a pair: what is timed, and what readies it untimed."""

    def __init__(self, name: str, run: Callable[[], object],
                 ready: Callable[[], object] = lambda: None) -> None:
        self.name, self.run, self.ready = name, run, ready
        self.times: list[float] = []

    def timed(self) -> float:
        self.ready()
        start = time.perf_counter()
        self.run()
        took = time.perf_counter() - start
        self.times.append(took)
        return took


def remove_if_there(path: str) -> None:
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def read_into(path: str, out: numpy.ndarray) -> None:
    with open(path, "rb", buffering=0) as file:
        view = memoryview(out).cast("B")
        done = 0
        while done < len(view):
            got = file.readinto(view[done:])
            if not got:
                raise RuntimeError(f"{path} ended after {done} bytes")
            done += got


def write_in_place(path: str, array: numpy.ndarray) -> None:
    with open(path, "r+b") as file:
        array.tofile(file)


def pairs(store: zeb_storage.Store, folder: str, array: numpy.ndarray,
          bitmap_path: str) -> list[tuple[str, Side, Side]]:
    height, width = array.shape
    new_path = os.path.join(folder, "new.bin")
    complete_path = os.path.join(folder, "complete.bin")
    array.tofile(complete_path)
    ours_out = numpy.empty_like(array)
    theirs_out = numpy.empty_like(array)

    def new_bitmap() -> None:
        if 2 in store:
            store.remove(2)
        store.new(2, "gray", width, height)

    return [
        ("read",
         Side("Store.read", lambda: store.read(1)),
         Side("numpy.fromfile", lambda: numpy.fromfile(bitmap_path, dtype=numpy.uint8))),
        ("read into",
         Side("Store.read(out=)", lambda: store.read(1, out=ours_out)),
         Side("readinto", lambda: read_into(bitmap_path, theirs_out))),
        ("first write",
         Side("Store.write, new bitmap", lambda: store.write(2, array), new_bitmap),
         Side("tofile, new file", lambda: array.tofile(new_path),
              lambda: remove_if_there(new_path))),
        ("write",
         Side("Store.write, over", lambda: store.write(1, array)),
         Side("tofile into r+b", lambda: write_in_place(complete_path, array))),
    ]


def spread(values: list[float], scale: float = 1.0, digits: int = 2) -> str:
    return " / ".join(f"{value * scale:.{digits}f}" for value in
                      (min(values), statistics.median(values), max(values)))


def main() -> int:
    parser = argparse.ArgumentParser(description=(__doc__ or "").split("\n\n")[0])
    parser.add_argument("--size", type=size_argument, default=256 * MIB)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--measure-memory", default=None, help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    width, height = geometry(arguments.size)
    if arguments.measure_memory:
        measure_memory(arguments.dir, arguments.measure_memory, width, height)
        return 0

    with tempfile.TemporaryDirectory(dir=arguments.dir) as folder:
        array = numpy.random.default_rng(1).integers(0, 256, size=(height, width),
                                                     dtype=numpy.uint8)
        nbytes = array.nbytes
        with zeb_storage.open_store(folder) as store:
            store.new(1, "gray", width, height)
            store.write(1, array)
            array.tofile(os.path.join(folder, "baseline.bin"))
            [bitmap_path] = [os.path.join(folder, name) for name in os.listdir(folder)
                             if name.startswith("zeb_") and "_1_0_0_0." in name]
            rows = pairs(store, folder, array, bitmap_path)
            ratios: dict[str, list[float]] = {name: [] for name, _, _ in rows}
            for name, ours, theirs in rows:
                ours.timed()  # once untimed: the page cache holds the files
                theirs.timed()
                ours.times.clear()
                theirs.times.clear()
                for run in range(arguments.runs):
                    # A-B, then B-A: what runs first pays for no more than
                    # what runs second.
                    if run % 2 == 0:
                        mine, other = ours.timed(), theirs.timed()
                    else:
                        other, mine = theirs.timed(), ours.timed()
                    ratios[name].append(other / mine)
            for path in (bitmap_path, os.path.join(folder, "complete.bin")):
                if not numpy.array_equal(numpy.fromfile(path, dtype=numpy.uint8),
                                         array.reshape(-1)):
                    raise RuntimeError(f"{path} differs from the array written")
            if not numpy.array_equal(store.read(2), array):
                raise RuntimeError("the new bitmap read back differs from the array")
        peaks = {}
        for operation in ("read", "write", "fromfile", "tofile"):
            done = subprocess.run(
                [sys.executable, __file__, f"--size={arguments.size}",
                 f"--dir={folder}", f"--measure-memory={operation}"],
                capture_output=True, text=True, check=True)
            peaks[operation] = int(done.stdout)

    print(f"# Python arrays: one gray bitmap of {nbytes / MIB:.0f} MiB "
          f"({width} x {height}), {arguments.runs} rounds")
    print()
    print("| Operation | zeb_storage ms (min / median / max) | baseline ms (min / median / max) "
          "| Speed vs baseline (min / median / max) | Goal |")
    print("|---|---|---|---|---|")
    for name, ours, theirs in rows:
        verdict = "met" if statistics.median(ratios[name]) >= GOAL_SPEED else "missed"
        print(f"| {name}: {ours.name} / {theirs.name} | {spread(ours.times, 1000, 1)} "
              f"| {spread(theirs.times, 1000, 1)} | {spread(ratios[name])} "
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
