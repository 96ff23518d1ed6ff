#!/usr/bin/env python3
"""The cost of a store on GlusterFS: `zeb write` and `zeb read` of a gray
bitmap of 64 MiB (8192 x 8192) on a one-brick volume mounted from a
glusterd of the bench's own (in a network namespace it makes, as the
GlusterFS test does), against the same on the local disk the brick is on,
in one run, the two sides alternating; min/median/max of RUNS (wall clock).

Usage: shared_store_bench.py ZEB WORK [--side=8192] [--runs=3]
As root where /dev/fuse and network namespaces are; otherwise it says why
and exits 77. WORK is removed at the end.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "shared_store"))
import glusterfs_store_test  # noqa: E402  (the volume of the test)
import shared_mounts  # noqa: E402


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    arguments = [arg for arg in sys.argv[1:] if not arg.startswith("--")]
    options = dict(arg[2:].split("=", 1) for arg in sys.argv[1:] if arg.startswith("--"))
    unknown = set(options) - {"side", "runs"}
    if len(arguments) != 2 or unknown:
        print(__doc__)
        return 2
    zeb, work = (os.path.abspath(arg) for arg in arguments)
    side, runs = int(options.get("side", "8192")), int(options.get("runs", "3"))
    shared_mounts.require_fuse_root("mounting GlusterFS and running a glusterd of its own")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    data = os.path.join(work, "data.bin")
    with open(data, "wb") as out:
        out.write(bytes(range(256)) * (side * side // 256))
    volume = shared_mounts.Daemons(work)
    times = {}
    try:
        volume = glusterfs_store_test.Volume(work)
        stores = {"local disk": os.path.join(work, "local"),
                  "GlusterFS": os.path.join(volume.client("A"), "store")}
        for store in stores.values():
            subprocess.run([zeb, "--store", store, "-q", "new", "1", "gray",
                            "%dx%d" % (side, side)], check=True)
        for run in range(runs):
            order = list(stores) if run % 2 == 0 else list(reversed(stores))
            for name in order:
                store = stores[name]
                times.setdefault((name, "write"), []).append(
                    timed([zeb, "--store", store, "-q", "write", "1", data]))
                times.setdefault((name, "read"), []).append(
                    timed([zeb, "--store", store, "read", "1", os.devnull]))
    finally:
        volume.close()
        shutil.rmtree(work, ignore_errors=True)
    mib = side * side / (1 << 20)
    print("# zeb write and read of a %g MiB gray bitmap: %d runs, alternating, seconds"
          % (mib, runs))
    print("| Command | Store | min | median | max | MiB/s (median) |")
    print("|---|---|---|---|---|---|")
    for command in ("write", "read"):
        for name in ("local disk", "GlusterFS"):
            values = times[(name, command)]
            median = statistics.median(values)
            print("| zeb %s | %s | %.3f | %.3f | %.3f | %.0f |" % (
                command, name, min(values), median, max(values), mib / median))
    return 0


if __name__ == "__main__":
    sys.exit(main())
