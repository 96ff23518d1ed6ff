"""What the shared-store tests share: daemons of their own, started and
stopped by pid, FUSE mounts unmounted on close, and the runs of the tool
and of a Python host (the package over the C interface) through a mount."""

import os
import subprocess
import sys
import time

SKIP = 77
# Bounded polls for a daemon's state: how many looks, and the pause between.
LOOKS, PAUSE = 400, 0.05


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


def require_fuse_root(what):
    if os.geteuid() != 0:
        skip(what + " needs root")
    if not os.path.exists("/dev/fuse"):
        skip("this machine has no /dev/fuse, so no FUSE file system can be mounted")


def poll(what, ready, process=None):
    for _ in range(LOOKS):
        if ready():
            return
        if process is not None and process.poll() is not None:
            raise RuntimeError(what + " ended with status %d" % process.returncode)
        time.sleep(PAUSE)
    raise RuntimeError(what + " was not ready after %d looks" % LOOKS)


class Daemons:
    """Processes and mounts of one test, undone in reverse on close."""

    def __init__(self, work):
        self.work = work
        self.processes = []
        self.mounts = []
        self.undo = []  # callables run on close, last first

    def start(self, name, command, ready):
        log = open(os.path.join(self.work, name + ".log"), "w")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        poll(name, ready, process)
        return process

    def mount(self, name, command_for):
        point = os.path.join(self.work, name)
        os.makedirs(point)
        self.mounts.append(point)
        self.start("mount-" + name, command_for(point), lambda: os.path.ismount(point))
        return point

    def close(self):
        for point in reversed(self.mounts):
            if os.path.ismount(point):
                subprocess.run(["fusermount", "-u", point], check=False)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
            process.wait()
        for undo in reversed(self.undo):
            undo()


def run_zeb(zeb, store, args, env=None, background=False):
    environment = dict(os.environ)
    environment.pop("ZEB_SINGLE_MACHINE", None)
    environment.update(env or {})
    command = [zeb, "--store", store] + args
    if background:
        return subprocess.Popen(command, env=environment, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
    return subprocess.run(command, env=environment, capture_output=True, text=True,
                          check=False)


def run_host(host, folder, option, env=None):
    """The directory file manager's host (file_manager_host.cc)."""
    environment = dict(os.environ)
    environment.pop("ZEB_SINGLE_MACHINE", None)
    environment.update(env or {})
    return subprocess.run([host, folder, option], env=environment, capture_output=True,
                          text=True, check=False)


PYTHON_HOST = r"""
import sys, zeb_storage
action, bitmap_id = sys.argv[2], int(sys.argv[3])
with zeb_storage.open_store(sys.argv[1]) as store:
    try:
        if action == "new":
            store.new(bitmap_id, "gray", 2, 1)
        elif action == "remove":
            store.remove(bitmap_id)
        elif action == "read":
            print(list(store.read(bitmap_id).reshape(-1)))
        elif action != "list":
            raise SystemExit("unknown action " + action)
        print("done")
    except zeb_storage.StorageError as error:
        print("refused: " + str(error))
    print(sorted(bitmap.id for bitmap in store.bitmaps()))
"""


class PythonHost:
    """The Python package, over the built C interface library."""

    def __init__(self, package, library, preload):
        self.environment = dict(os.environ, PYTHONPATH=package, ZEB_STORAGE_C_LIBRARY=library,
                                PYTHONDONTWRITEBYTECODE="1")
        self.environment.pop("ZEB_SINGLE_MACHINE", None)
        if preload:
            self.environment.update(LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")

    def run(self, store, action, bitmap_id, env=None):
        return subprocess.run(
            ["/usr/bin/python3", "-c", PYTHON_HOST, store, action, str(bitmap_id)],
            env=dict(self.environment, **(env or {})), capture_output=True, text=True,
            check=False)
